/*
 * Discovers Wine prefixes in a user's home folder and the game's replay folders inside them.
 * findPrefixes gathers candidate folders from WINEPREFIX, ~/.wine and the configuration files and
 * folder layouts of four launchers. It keeps each folder that looks like a prefix once, by
 * canonical path, under the first source that names it. findReplayFolders walks those prefixes in
 * that order. It takes the install folder's replay from the registry's InstallPath, then the
 * Documents replay folders under drive C, again once per canonical path. Two small text parsers
 * read a launcher's YAML game file and a quoted key-value library list.
 */
#include "WinePrefixes.h"

#include "WineRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace settings::wine {

namespace {

// Registry key under which installPathIn looks for the InstallPath value in user.reg.
const char* const kGameKey = "Software\\Blizzard Entertainment\\Warcraft III";

// Configuration files are small; anything larger is not one of them.
constexpr qint64 kMaxConfigSize = 4 * 1024 * 1024;

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or is over the limit reads as empty. The read is also capped,
    // in case the file grows after the size check.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxConfigSize) {
        return {};
    }
    return file.read(kMaxConfigSize);
}

QStringList subfolders(const QString& dir) {
    QStringList out;
    if (dir.isEmpty()) {
        return out;
    }
    // Hidden folders are included and sorted by name ignoring case, so results come in a stable
    // order. An empty dir returns nothing instead of listing the current folder.
    const QStringList names =
        QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        out.append(dir + u'/' + name);
    }
    return out;
}

// The entry named name in dir in any letter case, when it is a folder.
QString folder(const QString& dir, const QString& name) {
    // Same guard as subfolders: it stops a folder(folder(...), ...) chain at the first missing
    // step instead of searching the current folder.
    if (dir.isEmpty()) {
        return QString();
    }
    const QString path = findEntry(dir, name);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

bool looksLikePrefix(const QString& dir) {
    // Either a drive_c folder or a user.reg file is enough, so a prefix that only has its registry
    // files still counts.
    return QFileInfo(dir + QStringLiteral("/drive_c")).isDir() ||
           QFileInfo::exists(dir + QStringLiteral("/user.reg"));
}

QString xdgHome(const char* variable, const QString& home, const char* fallback) {
    const QString fromEnv = qEnvironmentVariable(variable);
    // XDG base folders are absolute paths by definition; a relative one is ignored.
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv)) {
        return QDir::cleanPath(fromEnv);
    }
    // For example, an unset or relative XDG_DATA_HOME with fallback ".local/share" gives home +
    // "/.local/share".
    return home + u'/' + QString::fromLatin1(fallback);
}

QString expandHome(QString path, const QString& home) {
    // Only a bare ~ or a leading ~/ is expanded; forms such as ~name are left as written.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        path.replace(0, 1, home);
    }
    return path;
}

// The drive C: folder of a prefix: the target of dosdevices/c:, else drive_c.
QString driveC(const QString& prefix) {
    const QString link = findEntry(prefix + QStringLiteral("/dosdevices"), QStringLiteral("c:"));
    // The link's own path is returned unresolved; later lookups through it follow the link.
    return link.isEmpty() ? prefix + QStringLiteral("/drive_c") : link;
}

// Unquotes a YAML scalar written plainly, in single quotes ('' for ') or in double quotes (with
// backslash escapes of quote and backslash).
QString yamlScalar(QString value) {
    value = value.trimmed();
    // Single-quoted: each doubled quote becomes one, so 'it''s' gives it's; no other escapes
    // apply.
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
        QString out;
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == u'\\' && i + 1 < inner.size()) {
                ++i;
            }
            out.append(inner.at(i));
        }
        return out;
    }
    // A plain scalar ends before a comment.
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    if (comment >= 0) {
        value.truncate(comment);
    }
    return value.trimmed();
}

// The quoted strings and braces of a Valve KeyValues text, in order. A token of "{" or "}" is a
// brace; strings come back without their quotes, with \\ and \" unescaped.
struct VdfToken {
    bool brace;
    QString text;
};

QList<VdfToken> vdfTokens(const QString& text) {
    QList<VdfToken> tokens;
    qsizetype i = 0;
    // Anything outside quotes other than braces and // comments, such as whitespace or unquoted
    // words, is skipped.
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'{' || c == u'}') {
            tokens.append({true, QString(c)});
            ++i;
        } else if (c == u'"') {
            QString value;
            ++i;
            while (i < text.size() && text.at(i) != u'"') {
                // A backslash keeps the next character as it is, so an escaped quote does not end
                // the string.
                if (text.at(i) == u'\\' && i + 1 < text.size()) {
                    ++i;
                }
                value.append(text.at(i));
                ++i;
            }
            if (i >= text.size()) {
                break; // a string cut off by the end of the file
            }
            ++i;
            tokens.append({false, value});
        } else if (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'/') {
            while (i < text.size() && text.at(i) != u'\n') {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return tokens;
}

bool isNumber(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    // QChar::isDigit accepts any Unicode decimal digit, not only ASCII ones.
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

// Collects prefixes, each folder once by its canonical path.
class PrefixList {
public:
    void add(const QString& path, const char* source, const QString& name) {
        // Folders that do not look like prefixes are dropped before canonicalising. The first
        // source to name a folder keeps it, so WINEPREFIX keeps its label even when a launcher
        // lists the same folder.
        if (path.isEmpty() || !looksLikePrefix(path)) {
            return;
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || m_seen.contains(canonical)) {
            return;
        }
        m_seen.insert(canonical);
        // Stores the cleaned path as given; the canonical form serves only to spot duplicates.
        m_list.append({QDir::cleanPath(path), QString::fromLatin1(source), name});
    }
    // Moves the list out, leaving this object's list moved-from.
    QList<WinePrefix> take() { return std::move(m_list); }

private:
    QSet<QString> m_seen;
    QList<WinePrefix> m_list;
};

// Reads the prefix from each game file in both configuration locations and names it after the file
// without its extension. Every folder under ~/Games is offered too; add keeps only those that look
// like prefixes.
void addLutris(PrefixList& out, const QString& home) {
    const QString config = xdgHome("XDG_CONFIG_HOME", home, ".config");
    const QStringList gameDirs = {config + QStringLiteral("/lutris/games"),
                                  home + QStringLiteral("/.var/app/net.lutris.Lutris/config/lutris/games")};
    for (const QString& dir : gameDirs) {
        const QStringList files =
            QDir(dir).entryList({QStringLiteral("*.yml"), QStringLiteral("*.yaml")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            // A file without a game prefix gives an empty path, which add ignores.
            const QString prefix = lutrisPrefix(readSmallFile(dir + u'/' + file), home);
            out.add(prefix, "Lutris", QFileInfo(file).completeBaseName());
        }
    }
    for (const QString& game : subfolders(home + QStringLiteral("/Games"))) {
        out.add(game, "Lutris", QFileInfo(game).fileName());
    }
}

void addSteam(PrefixList& out, const QString& home) {
    const QString data = xdgHome("XDG_DATA_HOME", home, ".local/share");
    // Steam's own folder first: ~/.steam/steam and ~/.steam/root usually link to it.
    const QStringList roots = {data + QStringLiteral("/Steam"), home + QStringLiteral("/.steam/steam"),
                               home + QStringLiteral("/.steam/root"),
                               home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam")};
    QStringList libraries;
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir()) {
            continue;
        }
        // The Steam folder is a library of its own, listed or not.
        libraries.append(root);
        // Both library list locations are read. A missing or oversized file reads as empty and
        // yields no libraries.
        for (const char* vdf : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
            libraries.append(steamLibraries(readSmallFile(root + QString::fromLatin1(vdf))));
        }
    }
    // Roots that link to one another, and libraries listed in several files, are walked once each
    // by canonical path.
    QSet<QString> seen;
    for (const QString& library : libraries) {
        const QString canonical = QFileInfo(library).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical)) {
            continue;
        }
        seen.insert(canonical);
        const QString compat = library + QStringLiteral("/steamapps/compatdata");
        const QStringList apps = QDir(compat).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& app : apps) {
            // Each app folder's pfx subfolder is offered as a prefix named after that app folder.
            out.add(compat + u'/' + app + QStringLiteral("/pfx"), "Steam", app);
        }
    }
}

void addBottles(PrefixList& out, const QString& home) {
    const QString data = xdgHome("XDG_DATA_HOME", home, ".local/share");
    // The native data location and the per-app location under ~/.var/app.
    for (const QString& dir :
         {data + QStringLiteral("/bottles/bottles"),
          home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles")}) {
        for (const QString& bottle : subfolders(dir)) {
            out.add(bottle, "Bottles", QFileInfo(bottle).fileName());
        }
    }
}

void addPlayOnLinux(PrefixList& out, const QString& home) {
    for (const QString& prefix : subfolders(home + QStringLiteral("/.PlayOnLinux/wineprefix"))) {
        out.add(prefix, "PlayOnLinux", QFileInfo(prefix).fileName());
    }
}

} // namespace

// A line starting at column 0 opens a section, and inGame is true only inside "game:", so a prefix
// key in another section is ignored. The first indented "prefix:" entry there wins; its value is
// unquoted and a leading ~ is expanded. For example, "  prefix: '~/Games/x'" gives home +
// "/Games/x".
QString lutrisPrefix(const QByteArray& yml, const QString& home) {
    // Lutris writes a mapping per section at column 0 and its keys indented below it:
    //   game:
    //     exe: /home/ann/Games/battlenet/drive_c/.../Battle.net.exe
    //     prefix: /home/ann/Games/battlenet
    bool inGame = false;
    const QStringList lines = QString::fromUtf8(yml).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // Blank and comment lines are skipped before the column test, so a comment at column 0
        // does not end the game section.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) {
            continue;
        }
        if (!line.at(0).isSpace()) {
            inGame = line.trimmed() == QLatin1String("game:");
            continue;
        }
        if (!inGame) {
            continue;
        }
        const QString entry = line.trimmed();
        // mid(7) drops exactly the seven characters of "prefix:". Deeper-indented keys inside game
        // match too.
        if (entry.startsWith(QLatin1String("prefix:"))) {
            const QString value = yamlScalar(entry.mid(7));
            // An empty value returns empty at once instead of searching further.
            return value.isEmpty() ? QString() : QDir::cleanPath(expandHome(value, home));
        }
    }
    return QString();
}

// Tracks brace depth and pairs strings: the first is a key, the next its value. A brace after a
// key discards it as a section name. Only absolute paths are taken, from "path" keys at depth 2
// (new form) or numeric keys at depth 1 (old form). In the example, the path inside "0" sits at
// depth 2, and "1" "/old/form" sits at depth 1, so both are returned.
QStringList steamLibraries(const QByteArray& vdf) {
    // "libraryfolders" { "0" { "path" "/home/ann/.local/share/Steam" ... } "1" "/old/form" ... }
    const QList<VdfToken> tokens = vdfTokens(QString::fromUtf8(vdf));
    QStringList out;
    int depth = 0;
    QString pendingKey;
    bool haveKey = false;
    for (const VdfToken& token : tokens) {
        if (token.brace) {
            depth += token.text == QLatin1String("{") ? 1 : -1;
            haveKey = false;
            // An unmatched closing brace ends parsing; what was found before it is returned.
            if (depth < 0) {
                break;
            }
            continue;
        }
        if (!haveKey) {
            pendingKey = token.text;
            haveKey = true;
            continue;
        }
        // A key and its string value.
        haveKey = false;
        const bool newForm =
            depth == 2 && pendingKey.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0;
        const bool oldForm = depth == 1 && isNumber(pendingKey);
        if ((newForm || oldForm) && QDir::isAbsolutePath(token.text)) {
            out.append(QDir::cleanPath(token.text));
        }
    }
    return out;
}

QString installPathIn(const QString& prefix) {
    // The whole file: user.reg of a prefix in use runs to megabytes.
    QFile file(prefix + QStringLiteral("/user.reg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const auto value =
        readStringValue(file.readAll(), QString::fromLatin1(kGameKey), QStringLiteral("InstallPath"));
    // A missing key, a missing value or an empty value gives empty; otherwise toUnixPath maps the
    // stored path into this prefix.
    return value && !value->isEmpty() ? toUnixPath(prefix, *value) : QString();
}

QStringList documentsReplayFolders(const QString& prefix) {
    const QString users = folder(driveC(prefix), QStringLiteral("users"));
    if (users.isEmpty()) {
        return {};
    }
    QStringList classic;
    QStringList later;
    // Two lists, so every Documents Replay folder comes before any per-account Replays folder,
    // whatever the order of the users.
    for (const QString& user : subfolders(users)) {
        for (const char* documents : {"Documents", "My Documents"}) {
            const QString game =
                folder(folder(user, QString::fromLatin1(documents)), QStringLiteral("Warcraft III"));
            if (game.isEmpty()) {
                continue;
            }
            const QString replays = folder(game, QStringLiteral("Replay"));
            if (!replays.isEmpty()) {
                classic.append(replays);
            }
            for (const QString& account : subfolders(folder(game, QStringLiteral("BattleNet")))) {
                const QString accountReplays = folder(account, QStringLiteral("Replays"));
                if (!accountReplays.isEmpty()) {
                    later.append(accountReplays);
                }
            }
        }
    }
    // "My Documents" is often a link to "Documents": each folder once.
    QStringList out;
    QSet<QString> seen;
    // Duplicates are judged by canonical path, but the path as found is the one kept.
    for (const QString& path : classic + later) {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!seen.contains(real)) {
            seen.insert(real);
            out.append(path);
        }
    }
    return out;
}

QList<WinePrefix> findPrefixes(const QString& home) {
    PrefixList out;
    // A set WINEPREFIX is added first so it keeps its label when another source names the same
    // folder; ~/.wine comes next, then the launchers in a fixed order.
    const QString fromEnv = qEnvironmentVariable("WINEPREFIX");
    if (!fromEnv.isEmpty()) {
        out.add(QDir::cleanPath(fromEnv), "WINEPREFIX", QString());
    }
    out.add(home + QStringLiteral("/.wine"), "Wine", QString());
    addLutris(out, home);
    addSteam(out, home);
    addBottles(out, home);
    addPlayOnLinux(out, home);
    return out.take();
}

QList<ReplayFolderCandidate> findReplayFolders(const QString& home) {
    QList<ReplayFolderCandidate> out;
    QSet<QString> seen;
    const auto add = [&](const QString& path, const char* kind, const QString& installPath,
                         const WinePrefix& prefix) {
        // The canonical path removes duplicates across prefixes and kinds; a path that does not
        // resolve is dropped.
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real)) {
            return;
        }
        seen.insert(real);
        // For an account folder, the account is the name of the folder holding Replays:
        // .../<account>/Replays gives <account>.
        const QString account =
            qstrcmp(kind, "account") == 0 ? QFileInfo(QFileInfo(path).path()).fileName() : QString();
        out.append({path, QString::fromLatin1(kind), account, installPath, prefix});
    };
    for (const WinePrefix& prefix : findPrefixes(home)) {
        // InstallPath is read once per prefix and passed with each candidate of that prefix; it is
        // empty when unknown.
        const QString install = installPathIn(prefix.path);
        if (!install.isEmpty()) {
            // The install folder's replay is added before the Documents folders, so a folder
            // reached both ways is labelled install.
            const QString replay = folder(install, QStringLiteral("replay"));
            if (!replay.isEmpty()) {
                add(replay, "install", install, prefix);
            }
        }
        for (const QString& path : documentsReplayFolders(prefix.path)) {
            // A path counts as an account folder when its grandparent matches, in any case, the
            // folder name documentsReplayFolders looks under for accounts; the others are
            // Documents Replay folders.
            const bool isAccount = QFileInfo(QFileInfo(QFileInfo(path).path()).path())
                                       .fileName()
                                       .compare(QLatin1String("BattleNet"), Qt::CaseInsensitive) == 0;
            add(path, isAccount ? "account" : "documents", install, prefix);
        }
    }
    return out;
}

} // namespace settings::wine
