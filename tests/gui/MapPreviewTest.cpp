// The map preview in the main window's picture, and kesta-cli minimap writing the same picture.
#include "MapPreview.h"
#include "MapFixtures.h"
#include "MapPreviewImage.h"
#include "SettingsStore.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using mapfix::Bytes;

namespace {

QApplication& app() {
    // No display in CI: the offscreen platform, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "map_preview_test";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

// Each test runs in its own temporary home and Wine prefix (the documents folders are looked up in it).
class MapPreview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        qputenv("WINEPREFIX", (m_home.path() + "/wine").toUtf8());
        app();
        m_install = m_home.path() + "/wine/drive_c/Program Files/Warcraft III";
        QDir().mkpath(m_install);
    }

    // A replay file whose map path is mapPath.
    std::string writeReplay(const std::string& mapPath) {
        fixtures::ReplaySpec game = fixtures::oneVersusOne();
        game.mapPath = mapPath;
        std::string path = (m_home.path() + "/replay" + QString::number(++m_replays) + ".w3g").toStdString();
        mapfix::writeFile(path, fixtures::buildReplay(game));
        return path;
    }

    // An archive holding `preview` as its war3mapMap.blp at rel below folder.
    void writeMap(const QString& folder, const QString& rel, const Bytes& preview) {
        const QString path = folder + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(mapfix::makeArchive(path.toStdString(), {{"war3mapMap.blp", preview}}));
    }

    static QImage expectedImage(const Bytes& blp) {
        const Bytes buffer = mapfix::previewBuffer(blp);
        const auto bitmap = map::decodeBlp(buffer.data(), buffer.size());
        return bitmap ? view::mapPreviewImage(*bitmap) : QImage();
    }

    static QImage shown(const QLabel& label) {
        return label.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_home;
    QString m_install;
    int m_replays = 0;
};

Bytes corpusBlp(const char* name) {
    return mapfix::readFile(mapfix::corpusDir() + "/blp/" + name);
}

} // namespace

// The replay's map below the install folder (found whatever the letter case on disk) is shown, and a
// replay whose map is missing then clears the picture.
TEST_F(MapPreview, ShowsMapAndClearsForMissingMap) {
    const Bytes blp = corpusBlp("MPQ-Test__war3mapMap.blp");
    writeMap(m_install, "maps/frozenthrone/(2)echoisles.w3x", blp);
    const Wc3Info present(writeReplay("Maps\\FrozenThrone\\(2)EchoIsles.w3x"));
    ASSERT_TRUE(present.valid);

    QLabel image2;
    image2.resize(256, 256);
    EXPECT_EQ(ui::showMapPreview(&image2, present, m_install), 0);
    ASSERT_FALSE(image2.pixmap().isNull());
    EXPECT_EQ(image2.pixmap().size(), QSize(256, 256));
    const QImage expected = expectedImage(blp);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown(image2), expected);

    const Wc3Info missing(writeReplay("Maps\\FrozenThrone\\(4)NotInstalled.w3x"));
    ASSERT_TRUE(missing.valid);
    EXPECT_EQ(ui::showMapPreview(&image2, missing, m_install), -1);
    EXPECT_TRUE(image2.pixmap().isNull());

    // No install folder known: no preview either.
    image2.setPixmap(QPixmap::fromImage(expected));
    EXPECT_EQ(ui::showMapPreview(&image2, present, QString()), -1);
    EXPECT_TRUE(image2.pixmap().isNull());
}

// Each failure leaves the picture empty: a map path leaving the install folder, an archive without
// a preview, a preview that is no picture (read, so 0).
TEST_F(MapPreview, FailuresLeaveNoPicture) {
    const Bytes blp = corpusBlp("war3test__war3mapMap.blp");
    writeMap(m_home.path(), "outside.w3x", blp);
    const QString noPreview = m_install + "/Maps/nopreview.w3x";
    QDir().mkpath(m_install + "/Maps");
    ASSERT_TRUE(mapfix::makeArchive(noPreview.toStdString(), {{"war3map.j", Bytes(10, 'j')}}));
    writeMap(m_install, "Maps/broken.w3x", Bytes(500, 'x'));
    struct Case {
        const char* mapPath;
        int result;
    };
    const Case cases[] = {
        {"..\\..\\..\\..\\outside.w3x", -1},
        {"Maps\\nopreview.w3x", -1},
        {"Maps\\broken.w3x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapPath);
        const Wc3Info info(writeReplay(c.mapPath));
        ASSERT_TRUE(info.valid);
        QLabel image2;
        image2.setPixmap(QPixmap::fromImage(expectedImage(blp)));
        EXPECT_EQ(ui::showMapPreview(&image2, info, m_install), c.result);
        EXPECT_TRUE(image2.pixmap().isNull());
    }
}

// A map downloaded by a later client lives in the documents folder, next to its replay folders.
TEST_F(MapPreview, FindsMapInDocumentsFolder) {
    const QString documents = m_home.path() + "/wine/drive_c/users/me/Documents/Warcraft III";
    QDir().mkpath(documents + "/BattleNet/12345/Replays");
    const Bytes blp = corpusBlp("squid-game__war3mapMap.blp");
    writeMap(documents, "Maps/Download/Squid Game.w3x", blp);
    const Wc3Info info(writeReplay("Maps/Download/Squid Game.w3x"));
    ASSERT_TRUE(info.valid);
    QLabel image2;
    EXPECT_EQ(ui::showMapPreview(&image2, info, m_install), 0);
    EXPECT_EQ(shown(image2), expectedImage(blp));
}

// The shown colours are the bytes as they are, the alpha byte not applied; small pictures are
// stretched to 256 x 256.
TEST_F(MapPreview, ImageFromBitmap) {
    struct Case {
        int bits;
        Bytes pixel;
        QRgb colour;
    };
    const Case cases[] = {
        {32, {10, 20, 30, 0}, qRgb(30, 20, 10)},
        {32, {10, 20, 30, 255}, qRgb(30, 20, 10)},
        {24, {10, 20, 30}, qRgb(10, 20, 30)},
        {8, {99}, qRgb(99, 99, 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        map::Bitmap bitmap;
        bitmap.width = 256;
        bitmap.height = 256;
        bitmap.bitsPerPixel = c.bits;
        for (int i = 0; i < 256 * 256; ++i) {
            bitmap.pixels.insert(bitmap.pixels.end(), c.pixel.begin(), c.pixel.end());
        }
        const QImage image = view::mapPreviewImage(bitmap);
        ASSERT_EQ(image.size(), QSize(256, 256));
        EXPECT_EQ(image.pixel(0, 0), c.colour);
        EXPECT_EQ(image.pixel(255, 255), c.colour);
    }

    // 2 x 2 stretched: each quarter of the picture is one source pixel.
    map::Bitmap small;
    small.width = 2;
    small.height = 2;
    small.bitsPerPixel = 32;
    small.pixels = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9, 0};
    const QImage image = view::mapPreviewImage(small);
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(200, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(10, 200), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(255, 255), qRgb(9, 9, 9));
}

namespace {

struct CliRun {
    int exitCode = -1;
    QString err;
};

CliRun runCli(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("WINEPREFIX", home + "/wine");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTA_BINARY_DIR "/src/cli/kesta-cli"), QStringList{"minimap"} + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

// kesta-cli minimap writes the picture the window shows, from a replay, a map archive or a BLP file.
TEST_F(MapPreview, CliWritesTheShownPicture) {
    const Bytes blp = corpusBlp("JMPQ3__war3mapMap.blp");
    writeMap(m_install, "Maps/FrozenThrone/(2)EchoIsles.w3x", blp);
    const std::string replay = writeReplay("Maps\\FrozenThrone\\(2)EchoIsles.w3x");
    const Wc3Info info(replay);
    QLabel image2;
    ASSERT_EQ(ui::showMapPreview(&image2, info, m_install), 0);
    const QImage windowImage = shown(image2);

    const QString blpFile = m_home.path() + "/small.blp";
    const Bytes icon = corpusBlp("wc3lib__TeamColor00.blp");
    mapfix::writeFile(blpFile.toStdString(), icon);
    struct Case {
        QStringList args;
        QImage expected;
    };
    const Case cases[] = {
        {{QString::fromStdString(replay), "--install-path", m_install}, windowImage},
        {{m_install + "/Maps/FrozenThrone/(2)EchoIsles.w3x"}, windowImage},
        {{blpFile}, expectedImage(icon)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString out = m_home.path() + "/out.png";
        QFile::remove(out);
        const CliRun run = runCli(c.args + QStringList{"-o", out}, m_home.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage written(out);
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), c.expected);
    }
}

TEST_F(MapPreview, CliFailures) {
    const std::string replay = writeReplay("Maps\\FrozenThrone\\(4)NotInstalled.w3x");
    const QString text = m_home.path() + "/text.txt";
    mapfix::writeFile(text.toStdString(), Bytes(100, 'a'));
    const QString out = m_home.path() + "/out.png";
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{QString::fromStdString(replay), "--install-path", m_install, "-o", out}, 1, "map not found"},
        {{text, "-o", out}, 1, "is not a replay"},
        {{m_home.path() + "/absent.w3g", "-o", out}, 1, "cannot open"},
        {{text}, 2, "missing -o"},
        {{"-o", out}, 2, "missing FILE"},
        {{text, "--bogus", "-o", out}, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = runCli(c.args, m_home.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_FALSE(QFile::exists(out));
    }
}
