// kesta-cli minimap: writes the map preview of a replay, a map archive or a BLP1 file as PNG, the
// picture the main window shows for it.
#include "CliParts.h"
#include "Command.h"
#include "MapArchive.h"
#include "MapPreviewImage.h"
#include "SFMpqApi.h"
#include "SettingsStore.h"
#include "Wc3Info.h"

#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Turns one input file into a PNG of its map preview. runMinimap parses the arguments, reads the
// first four bytes of FILE and takes one of three paths: a BLP1 picture is decoded directly, a
// replay parsed by Wc3Info has its map looked up below the search roots, and anything else is read
// as a map archive. Each path yields a map::PreviewResult whose bitmap, when present,
// view::mapPreviewImage turns into a QImage that is saved as PNG. Failures reach stderr through
// failed() and describe() and end with kExitFailed.
const char* const kHelp =
    "usage: kesta-cli minimap [--install-path DIR] FILE -o OUT.png\n"
    "Writes the map preview as PNG, 256 x 256 as the main window shows it. FILE is a replay\n"
    "(its map is looked for below the game's install folder, then in the documents folder of\n"
    "the later clients), a map archive, or a BLP1 picture. --install-path names the game's\n"
    "folder instead of the one the settings store finds.\n";

// Prints the reason on stderr in the local 8-bit encoding and returns kExitFailed, so callers can
// simply write return failed(...).
int failed(const QString& reason) {
    std::fprintf(stderr, "kesta-cli minimap: %s\n", reason.toLocal8Bit().constData());
    return cli::kExitFailed;
}

// Turns a result without a bitmap into a message, where what names the map or file that was looked
// for. For NotReadable the wording depends on whether the MPQ library loaded, because without it
// no archive can be read at all. Shown yields an empty string.
QString describe(const map::PreviewResult& result, const QString& what) {
    switch (result.status) {
    case map::PreviewStatus::NoArchive:
        return QStringLiteral("map not found: ") + what;
    case map::PreviewStatus::NotReadable:
        if (!map::mpqLibrary().loaded()) {
            return QStringLiteral("the MPQ library is not available, so map archives cannot be read");
        }
        return QStringLiteral("no war3mapMap.blp could be read from ") +
               QFile::decodeName(result.archivePath.c_str());
    case map::PreviewStatus::NotDecoded:
        return QStringLiteral("the map's war3mapMap.blp is not a picture that can be decoded");
    case map::PreviewStatus::Shown:
        break;
    }
    return {};
}

int runMinimap(const QStringList& args) {
    QString file;
    QString output;
    QString installPath;
    bool installPathGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return cli::kExitOk;
        }
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output") ||
            arg == QLatin1String("--install-path")) {
            // The value is the next argument, and ++i consumes it, so for -o out.png the loop
            // resumes after out.png. An option given last with nothing after it is a usage error.
            if (++i == args.size()) {
                return cli::usageError("minimap", arg + QStringLiteral(" needs a value"));
            }
            if (arg == QLatin1String("--install-path")) {
                installPath = args[i];
                installPathGiven = true;
            } else {
                output = args[i];
            }
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return cli::usageError("minimap", QStringLiteral("unknown option ") + arg);
        } else if (file.isEmpty()) {
            file = arg;
        } else {
            return cli::usageError("minimap", QStringLiteral("takes one FILE"));
        }
    }
    if (file.isEmpty()) {
        return cli::usageError("minimap", QStringLiteral("missing FILE"));
    }
    if (output.isEmpty()) {
        return cli::usageError("minimap", QStringLiteral("missing -o OUT.png"));
    }

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return failed(QStringLiteral("cannot open ") + file);
    }
    // Only four bytes decide the path, so a file shorter than four bytes never matches BLP1.
    const QByteArray head = in.read(4);
    in.close();
    // Wc3Info and the archive readers take native 8-bit paths, so the Qt path is encoded with the
    // file-name codec.
    const std::string nativePath = QFile::encodeName(file).toStdString();

    map::PreviewResult result;
    QString what = file;
    if (head == "BLP1") {
        // Read as the preview reads a map's file: its first 262144 bytes into a zero-filled buffer.
        if (!in.open(QIODevice::ReadOnly)) {
            return failed(QStringLiteral("cannot open ") + file);
        }
        // The buffer holds kPreviewBufferSize zero bytes and the read fills at most that many. A
        // shorter file therefore leaves zeros at the tail, and a longer one is cut off.
        std::vector<uint8_t> buffer(map::kPreviewBufferSize, 0);
        in.read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()));
        result.bitmap = map::decodeBlp(buffer.data(), buffer.size());
        if (!result.bitmap) {
            return failed(file + QStringLiteral(" is not a BLP1 picture that can be decoded"));
        }
    } else {
        const Wc3Info info(nativePath);
        if (info.valid) {
            // mapPath is a fixed char array that need not end in a null, so strnlen bounds the
            // length by the size of the array.
            const std::string mapPath(info.mapPath, strnlen(info.mapPath, sizeof info.mapPath));
            what = QFile::decodeName(mapPath.c_str());
            // --install-path wins whenever it was given, even as an empty string; only without it
            // does the settings store supply the root.
            const QString root = installPathGiven ? installPath : settings::InstallPath();
            result = map::readMapPreview(view::toNativePaths(view::mapSearchRoots(root)), mapPath);
        } else {
            result = map::readArchivePreview(nativePath);
            // With the MPQ library loaded, an unreadable archive means the file is none of the
            // three accepted kinds. Without the library, the code falls through so that describe()
            // can say the library is missing.
            if (result.status == map::PreviewStatus::NotReadable && map::mpqLibrary().loaded()) {
                return failed(file + QStringLiteral(" is not a replay, a map archive holding a preview, or a "
                                                    "BLP1 picture"));
            }
        }
    }
    if (!result.bitmap) {
        return failed(describe(result, what));
    }
    const QImage image = view::mapPreviewImage(*result.bitmap);
    // A null image from the conversion and a failed PNG save are reported with the same message.
    if (image.isNull() || !image.save(output, "PNG")) {
        return failed(QStringLiteral("cannot write ") + output);
    }
    return cli::kExitOk;
}

} // namespace

KESTA_CLI_COMMAND("minimap", cli::partSummary("minimap"), runMinimap);
