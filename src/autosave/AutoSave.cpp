#include "AutoSave.h"

#include "Naming.h"
#include "Wc3Info.h"

#include <QDir>
#include <QFile>

namespace autosave {

PassResult DirChanged(const Settings& s, const QString& replayFolder, bool& renameBusy,
                      const MailOptions& mail) {
    PassResult result;
    if (renameBusy || replayFolder.isEmpty()) {
        return result;
    }
    renameBusy = true;
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{renameBusy};

    const QString lastReplay = QDir(replayFolder).filePath(QLatin1String(kLastReplayName));
    const std::string nativePath = QFile::encodeName(lastReplay).toStdString();
    if (ReadFileTime(nativePath) == 0) {
        return result;
    }
    result.updateTree = true;

    // The game may still be writing it: file only a replay whose every block is there.
    {
        const Wc3Info replay(nativePath);
        if (!replay.valid || !replay.complete) {
            return result;
        }
    }
    const QString filed = naming::fileReplay(lastReplay, s, replayFolder);
    if (filed.isEmpty() || filed == naming::notFiled()) {
        return result;
    }
    result.filed = filed;
    result.filedPath = QDir(replayFolder).filePath(filed);
    result.status = QStringLiteral(" Saved LastReplay.w3g to ") + filed;

    const MailResult sent = ForwardReplay(result.filedPath, s, mail);
    if (!sent.error.isEmpty()) {
        result.mailError = sent.error;
        result.status += QStringLiteral(" \u2014 mail not sent: ") + sent.error;
    }
    return result;
}

} // namespace autosave
