// Filing replays: the names built from the templates, and the move into the filed-replay tree.
#pragma once

#include "Settings.h"
#include "Wc3Info.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>

struct FileNameResult {
    QString category; // e.g. "bnet", "custom"
    QString matchup;  // e.g. "1v1"
    QString fileName; // without extension
};

// The category, matchup and file name the templates give for a parsed replay.
FileNameResult BuildFileName(const Wc3Info& info, const Settings& s);

namespace naming {

// Files the replay at path below replayFolder: category/matchup/fileName.w3g, or fileName~n.w3g at the
// first free n. Returns the path relative to replayFolder ("bnet/1v1/name.w3g"), or notFiled() when
// the file was not filed (not a regular file, not a replay, a name that is blank or would leave its
// folder, a folder that cannot be made or written, a failed move); reason (may be null) then says why.
// A file name too long for the file system is cut (fitFileName).
// With dryRun nothing is moved or created; taken (may be null) holds names that earlier dry-run
// filings of the same run would take, and receives this one's.
//
// The move never replaces a file: when another process takes the chosen name first, the next free
// "~n" is used. A move to another file system copies to a temporary name in the matchup folder and
// moves that into place, removing the source only once the copy is complete; the first filing into
// a folder in a run removes the temporaries an interrupted earlier run left there. An empty
// replayFolder files nothing.
QString fileReplay(const QString& path, const Settings& s, const QString& replayFolder, bool dryRun = false,
                   QStringList* taken = nullptr, QString* reason = nullptr);

// How many replays fileReplay (dry runs included) has parsed on the calling thread since it started:
// lets a front end's tests see that its own thread parsed none.
int parsesOnThisThread();

// The longest file name a folder entry may have, in bytes.
inline constexpr int kMaxNameBytes = 255;
// The most characters a template expansion produces; the text stops there.
inline constexpr qsizetype kMaxExpansion = 4096;

// fileName cut at a character boundary so that its UTF-8 form and reserveBytes more bytes (the "~n"
// and ".w3g" that follow it) fit in kMaxNameBytes. Unchanged when it fits.
QString fitFileName(const QString& fileName, int reserveBytes);

// Whether a file name is empty or holds only spaces and dots (a hidden or unreachable file).
bool isBlankName(const QString& fileName);

// Opens path without blocking and checks that it is a regular file: a FIFO, socket, device or
// folder is refused at once. False with reason (may be null) set when path cannot be read as one.
bool isReadableRegularFile(const QString& path, QString* reason = nullptr);

// The text a filing gives when the file was not filed.
inline QString notFiled() {
    return QStringLiteral("0");
}

// Replay texts are byte strings: valid UTF-8 is taken as UTF-8, anything else byte by byte as Latin-1.
QString replayText(const char* bytes);
QString replayText(const char* bytes, std::size_t length);
QString replayText(const std::string& bytes);

// One replace-all step: every occurrence of name in text, scanned from left to right, becomes value;
// inserted text is not scanned again. CaseInsensitive compares the ASCII letters in upper case.
// The result stops at kMaxExpansion characters.
QString replaceAll(const QString& text, const QString& name, const QString& value, Qt::CaseSensitivity cs);

// The date text of a DOS-packed local time: the letters Y M D h m s of format replaced, case-sensitive,
// by the year minus 2000, month, day, hour, minute and second, each printed with "%02d".
QString dateText(uint32_t fileTime, const QString& format);

// Actions per minute as the templates print them ("%.2f"): minutes and the rate held as 32-bit floats.
QString apmText(uint32_t replayLengthMs, std::size_t actionCount);

// Whether a file name built from the templates stays inside its folder: no "/" or "\", not "." or
// "..", no zero character.
bool isFileableName(const QString& fileName);

// The seven template settings by name ("playerTemplate", "playerSeperator", "teamSeperator",
// "actualSeperator", "globalTemplate", "teamOrder", "dateFormat").
const QStringList& templateSettingNames();
// Sets one of the seven template settings by name; false (and nothing changed) for any other name.
bool setTemplateSetting(Settings& s, const QString& name, const QString& value);

} // namespace naming
