// Writes PNG pictures of the settings dialog's tabs into the folder given as the argument, with the
// name preview computed for a real replay of the corpus (or the example game when there is none).
#include "DialogTestEnv.h"
#include "FormTestAccess.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "Wc3Info.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdio>
#include <memory>

namespace {

// Walks the corpus replays in name order and returns the first one that parses as valid with
// exactly two players; it returns nullptr when the folder is missing, empty or has no such replay.
std::unique_ptr<Wc3Info> firstCorpusReplay() {
    const QDir replays(corpusDir() + QStringLiteral("/replays"));
    const QStringList names = replays.entryList({QStringLiteral("*.w3g")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        auto replay = std::make_unique<Wc3Info>(QFile::encodeName(replays.filePath(name)).toStdString());
        if (replay->valid && replay->playerCount == 2)
            return replay;
    }
    return nullptr;
}

// Handles pending events so the dialog is laid out and painted before grab renders it; on success
// it prints the path, and on failure it reports on stderr.
bool save(QWidget& window, const QDir& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QApplication exists, so no display is needed; a
    // platform the caller already chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // DialogTestEnv is built before QApplication and readStore, so the settings are read from and
    // written to a private temporary home.
    DialogTestEnv env;
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kesta_dialog_screenshots <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;

    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    // Fixed SMTP values make the e-mail forwarding tab show filled fields in its picture.
    s.smtpHost = QStringLiteral("mail.example.org");
    s.smtpFromName = QStringLiteral("Marvek");
    s.smtpRecipients = QStringLiteral("friend@example.org,team@example.org");
    const std::unique_ptr<Wc3Info> replay = firstCorpusReplay();

    TFormSettings dialog(s, gateway, replay.get());
    dialog.show();
    bool ok = save(dialog, folder, QStringLiteral("settings-1-rename-template.png"));
    dialog.rtGlobalTemplateEnter();
    // Because save is called before && ok, every picture is still attempted after a failure, and a
    // single failure turns the exit code into 1.
    ok = save(dialog, folder, QStringLiteral("settings-1-rename-template-global.png")) && ok;
    // Tab index 1 is pictured as the e-mail forwarding page and index 2 as the general page,
    // matching the file names.
    TFormSettingsTest::PageControl1(dialog)->setCurrentIndex(1);
    ok = save(dialog, folder, QStringLiteral("settings-2-email-forwarding.png")) && ok;
    TFormSettingsTest::PageControl1(dialog)->setCurrentIndex(2);
    ok = save(dialog, folder, QStringLiteral("settings-3-general.png")) && ok;
    return ok ? 0 : 1;
}
