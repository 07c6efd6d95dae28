/*
 * Reads string values from a Wine prefix's text registry file and converts paths between the
 * Windows view inside a prefix and the host file system. readRegistryFile loads a file's bytes
 * after checking its type and size, and readStringValue scans those bytes line by line for one
 * key's value, decoding Wine's escapes through readEscaped. toUnixPath follows a drive letter
 * through the prefix's dosdevices links and matches each component with findEntry in any letter
 * case. toWindowsPath goes the other way by finding the deepest drive root above the path. No
 * function keeps state between calls.
 */
#include "WineRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings::wine {

// The cleaned $WINEPREFIX when it is set and non-empty, else ~/.wine under QDir::homePath();
// neither is checked for existence.
QString prefix() {
    const QString fromEnv = qEnvironmentVariable("WINEPREFIX");
    if (!fromEnv.isEmpty()) {
        return QDir::cleanPath(fromEnv);
    }
    return QDir::homePath() + QStringLiteral("/.wine");
}

namespace {

// Used to take octal escapes one digit at a time.
bool isOctal(QChar c) {
    return c >= u'0' && c <= u'7';
}

// The value of a hexadecimal digit in either case, or -1 so that callers stop at the first
// non-digit.
int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// Reads an escaped text from line at pos up to the unescaped character end, as Wine writes key names
// and string values. On success pos is just past end.
std::optional<QString> readEscaped(const QString& line, qsizetype& pos, QChar end) {
    QString out;
    // On nullopt, either because end never appears or because the line ends in a lone backslash,
    // pos is left at the line's end.
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (c == end) {
            return out;
        }
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        if (pos >= line.size()) {
            return std::nullopt;
        }
        const QChar e = line.at(pos++);
        switch (e.unicode()) {
        case u'a':
            out.append(QChar(0x07));
            break;
        case u'b':
            out.append(QChar(0x08));
            break;
        case u'e':
            out.append(QChar(0x1b));
            break;
        case u'f':
            out.append(QChar(0x0c));
            break;
        case u'n':
            out.append(QChar(0x0a));
            break;
        case u'r':
            out.append(QChar(0x0d));
            break;
        case u't':
            out.append(QChar(0x09));
            break;
        case u'v':
            out.append(QChar(0x0b));
            break;
        case u'x': {
            // Up to four hex digits: one UTF-16 code unit.
            char16_t unit = 0;
            int digits = 0;
            // At most four digits are read, so "\x00410" gives 'A' (0x0041) followed by a literal
            // '0'.
            while (digits < 4 && pos < line.size() && hexValue(line.at(pos)) >= 0) {
                unit = char16_t(unit * 16 + hexValue(line.at(pos)));
                ++pos;
                ++digits;
            }
            // "\x" with no hex digit after it yields a plain 'x'.
            if (digits == 0) {
                out.append(u'x');
            } else {
                out.append(QChar(unit));
            }
            break;
        }
        default:
            // At most three digits: "\101" is 1*64 + 0*8 + 1 = 65, 'A', and "\1011" gives 'A' then
            // '1'.
            if (isOctal(e)) {
                char16_t unit = char16_t(e.unicode() - u'0');
                int digits = 1;
                while (digits < 3 && pos < line.size() && isOctal(line.at(pos))) {
                    unit = char16_t(unit * 8 + (line.at(pos).unicode() - u'0'));
                    ++pos;
                    ++digits;
                }
                out.append(QChar(unit));
            } else {
                out.append(e); // "\\", "\"", "\]" and any other character stand for themselves
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readRegistryFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // With O_NONBLOCK the open returns at once even for a FIFO, and the regular-file and size
    // checks below run on this same descriptor rather than on a second lookup by name.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRegistryFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // From here on QFile owns the descriptor and closes it (AutoCloseHandle); the earlier failure
    // paths close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // The read is capped again, so a file that grew after fstat still yields at most
    // kMaxRegistryFileBytes.
    QByteArray contents = file.read(kMaxRegistryFileBytes);
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return contents;
}

std::optional<QString> readStringValue(const QByteArray& regFile, const QString& keyPath,
                                       const QString& valueName) {
    bool inKey = false;
    bool continued = false; // the previous line of a hex value ended in a backslash
    qsizetype start = 0;
    while (start < regFile.size()) {
        qsizetype end = regFile.indexOf('\n', start);
        if (end < 0) {
            end = regFile.size();
        }
        // Each line is decoded as UTF-8 on its own, and a trailing CR is dropped so that CRLF
        // files read the same.
        QString line = QString::fromUtf8(regFile.constData() + start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // A continuation line of a hex value is skipped whole, so text in it that starts with '['
        // or '"' is never taken as a key or a value.
        if (continued) {
            continued = line.endsWith(u'\\');
            continue;
        }
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) {
            continue;
        }
        // Only the name up to the first unescaped ']' is compared; the timestamp after it is
        // ignored, and a malformed header leaves inKey false.
        if (line.startsWith(u'[')) {
            // Only the first section with the wanted name is searched: the next header after it
            // means the value is absent.
            if (inKey) {
                return std::nullopt; // the key ended without the value
            }
            qsizetype pos = 1;
            const auto name = readEscaped(line, pos, u']');
            inKey = name && name->compare(keyPath, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Lines outside the key are still tracked for continuation, so a hex value's later lines
        // are not misread as a header.
        if (!inKey) {
            continued = line.endsWith(u'\\');
            continue;
        }
        qsizetype pos = 0;
        std::optional<QString> name;
        // '@' is the key's default value, which matches an empty valueName.
        if (line.startsWith(u'@')) {
            name = QString();
            pos = 1;
        } else if (line.startsWith(u'"')) {
            pos = 1;
            name = readEscaped(line, pos, u'"');
        }
        // Any line that is not a name directly followed by '=' is skipped.
        if (!name || pos >= line.size() || line.at(pos) != u'=') {
            continued = line.endsWith(u'\\');
            continue;
        }
        ++pos;
        const bool isString = pos < line.size() && line.at(pos) == u'"';
        if (!isString) {
            // Continuation is tracked before the name check, so that a non-matching hex value's
            // later lines are skipped too.
            continued = line.endsWith(u'\\'); // hex values go on over several lines
        }
        if (name->compare(valueName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // For example, "Flags"=dword:00000001 ends the search with nullopt instead of looking for
        // a later line with the same name.
        if (!isString) {
            return std::nullopt; // a value of another type
        }
        ++pos;
        // Text after the closing quote is ignored; an unterminated quote gives nullopt.
        return readEscaped(line, pos, u'"');
    }
    return std::nullopt;
}

QString findEntry(const QString& dir, const QString& name) {
    // An empty name would make exact "dir/", which exists whenever dir does.
    if (name.isEmpty()) {
        return QString();
    }
    QString exact = dir + u'/' + name;
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    // Hidden and system entries are listed too, so that an entry of any kind can match.
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return dir + u'/' + entry;
        }
    }
    return QString();
}

QString toUnixPath(const QString& prefixDir, const QString& windowsPath) {
    QString path = windowsPath;
    if (path.startsWith(QStringLiteral("\\??\\"))) {
        path.remove(0, 4);
    }
    // An ASCII letter and ':' are required, so "\\server\share", "a\b" and a non-ASCII letter all
    // give empty.
    if (path.size() < 2 || path.at(1) != u':' || !path.at(0).isLetter() || path.at(0).unicode() > 0x7f) {
        return QString(); // no drive letter: relative or a network path
    }
    // Wine names its drive links in lower case, such as "c:"; findEntry also accepts another case.
    const QString drive = findEntry(prefixDir + QStringLiteral("/dosdevices"), path.left(2).toLower());
    if (drive.isEmpty()) {
        return QString();
    }
    QStringList parts;
    // Both separators split the path, and doubled ones leave no empty part; ".." never climbs
    // above the drive root, so "C:\a\..\..\b" leaves just ["b"].
    for (const QString& part :
         path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == u'.') {
            continue;
        }
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
            continue;
        }
        parts.append(part);
    }
    // Once one component is missing, the ones after it cannot be looked up and are appended as
    // written: "C:\Games\New\replay" with no "New" gives <drive>/games/New/replay when "games"
    // exists.
    QString current = drive;
    bool found = true;
    for (const QString& part : parts) {
        const QString next = found ? findEntry(current, part) : QString();
        found = !next.isEmpty();
        current = found ? next : current + u'/' + part;
    }
    const QFileInfo info(current);
    // An existing result is canonical, with links such as dosdevices/c: resolved; otherwise it is
    // only cleaned and still runs through the drive link.
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(current);
}

QString toWindowsPath(const QString& prefixDir, const QString& unixPath) {
    if (!QDir::isAbsolutePath(unixPath)) {
        return QString();
    }
    // cleanPath removes ".", ".." and doubled slashes as text, without touching the file system.
    const QString path = QDir::cleanPath(unixPath);
    // The drives and the folders they map to, in name order.
    QList<std::pair<QString, QString>> drives;
    const QDir devices(prefixDir + QStringLiteral("/dosdevices"));
    const QStringList entries =
        devices.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    bool haveC = false;
    for (const QString& entry : entries) {
        // Only names made of an ASCII letter and ':' count as drives; longer device entries are
        // skipped.
        if (entry.size() != 2 || entry.at(1) != u':' || !entry.at(0).isLetter() ||
            entry.at(0).unicode() > 0x7f) {
            continue;
        }
        // A link whose target is gone has an empty canonical path and is dropped. Because entries
        // are taken in name order, the first drive wins when two drives share a root.
        const QString target = QFileInfo(devices.filePath(entry)).canonicalFilePath();
        if (!target.isEmpty()) {
            drives.append({entry.toUpper(), target});
            haveC = haveC || entry.compare(QLatin1String("c:"), Qt::CaseInsensitive) == 0;
        }
    }
    if (!haveC) {
        // A prefix that has not made its drive links yet still maps drive_c to C:.
        const QString driveC = QFileInfo(prefixDir + QStringLiteral("/drive_c")).canonicalFilePath();
        if (!driveC.isEmpty()) {
            drives.append({QStringLiteral("C:"), driveC});
        }
    }
    // As Wine does it: the deepest folder of the path as written that is the root of a drive (links
    // followed only to compare it with the roots), the rest of the path as written.
    QString ancestor = path;
    for (;;) {
        // An ancestor that does not exist has an empty canonical path and matches no drive, so the
        // search goes on upward.
        const QString real = QFileInfo(ancestor).canonicalFilePath();
        for (const auto& [drive, root] : drives) {
            if (!real.isEmpty() && real == root) {
                QString tail = ancestor == QStringLiteral("/") ? path : path.mid(ancestor.size());
                tail.replace(u'/', u'\\');
                // A path that is itself a drive root, such as drive_c, gives "C:\".
                return drive + (tail.isEmpty() ? QStringLiteral("\\") : tail);
            }
        }
        if (ancestor == QStringLiteral("/")) {
            break;
        }
        const qsizetype slash = ancestor.lastIndexOf(u'/');
        // A top-level path such as "/home" has its slash at index 0 and steps straight to "/",
        // which is the last ancestor checked.
        ancestor = slash > 0 ? ancestor.left(slash) : QStringLiteral("/");
    }
    // No drive holds it (none maps the root): Z:, which Wine maps to the root by default.
    QString tail = path;
    tail.replace(u'/', u'\\');
    return QStringLiteral("Z:") + tail;
}

} // namespace settings::wine
