// Games ending close together: every filed replay carries the name of its own content.
#include "AutoSave.h"
#include "DirChange.h"
#include "Naming.h"
#include "ReplayFolderTest.h"
#include "SettingsStore.h"
#include "SmtpServer.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QString corpusDir() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QStringLiteral(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

// Real games, each read whole by the reader: their content gives their names.
const std::vector<fixtures::Bytes>& realGames() {
    static const std::vector<fixtures::Bytes> games = [] {
        std::vector<fixtures::Bytes> out;
        const QDir dir(corpusDir() + "/replays");
        for (const QString& name : dir.entryList({"*.w3g"}, QDir::Files, QDir::Name)) {
            const std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
            const Wc3Info info(path);
            if (info.valid && info.complete) {
                out.push_back(fixtures::readFile(path));
            }
            if (out.size() == 8) {
                break;
            }
        }
        return out;
    }();
    return games;
}

fixtures::Bytes game(int number) {
    const auto& games = realGames();
    return games[size_t(number) % games.size()];
}

struct Census {
    int filed = 0;     // replays below the replay folder
    int misfiled = 0;  // ... whose name is not the one their own content gives
    QStringList games; // the hosts of the filed replays
};

class AutoSaveRaceTest : public testing_autosave::ReplayFolderTest {
protected:
    QString lastReplay() const { return QDir(m_folder).filePath("LastReplay.w3g"); }

    // Ends a game as the game does: the finished file replaces LastReplay.w3g in one step. Every game
    // has the same finishing time, so only the content tells the names apart.
    bool endGame(int number) const {
        const QString written = m_tmp.filePath(QString("game%1.tmp").arg(number));
        if (!fixtures::writeFile(QFile::encodeName(written).toStdString(), game(number))) {
            return false;
        }
        QFile file(written);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime(QDate(2012, 5, 4), QTime(12, 30, 15)),
                              QFileDevice::FileModificationTime)) {
            return false;
        }
        file.close();
        return ::rename(QFile::encodeName(written).constData(),
                        QFile::encodeName(lastReplay()).constData()) == 0;
    }

    // Every replay filed below the replay folder, checked against the name its own content gives.
    Census census() const {
        Census c;
        QDirIterator it(m_folder, {"*.w3g"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(m_folder).relativeFilePath(path);
            if (!relative.contains('/')) {
                continue; // LastReplay.w3g itself, not filed yet
            }
            ++c.filed;
            const Wc3Info info(QFile::encodeName(path).toStdString());
            const FileNameResult name = BuildFileName(info, m_settings);
            const QString expected = name.category + "/" + name.matchup + "/" + name.fileName;
            // The name itself, or the name with "~n" when it was taken.
            const QString base = relative.chopped(4);
            if (base != expected &&
                !(base.startsWith(expected + "~") && base.mid(expected.size() + 1).toInt() > 0)) {
                ++c.misfiled;
            }
            c.games << relative;
        }
        return c;
    }
};

// 44 games ending 20 ms apart while the watcher runs the pass on every change.
TEST_F(AutoSaveRaceTest, GamesEndingCloseTogetherAreFiledUnderTheirOwnNames) {
    constexpr int kGames = 44;
    ASSERT_FALSE(realGames().empty()) << "no complete replay in " << corpusDir().toStdString();
    TDirChange watcher(m_folder);
    bool busy = false;
    QObject::connect(&watcher, &TDirChange::dirChanged,
                     [&] { autosave::fileLastReplay(m_settings, m_folder, busy); });
    ASSERT_TRUE(watcher.start());

    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (int i = 0; i < kGames; ++i) {
            endGame(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        written = true;
    });
    testing_autosave::waitUntil([&] { return written.load(); }, 20'000);
    writer.join();
    testing_autosave::waitUntil([&] { return !QFile::exists(lastReplay()); }, 10'000);
    testing_autosave::waitUntil([] { return false; }, 300);
    watcher.stop();

    const Census c = census();
    // Games the writer replaced before a pass took them are the writer's own loss, not a misfiling.
    std::printf("games %d, filed %d, misfiled %d\n", kGames, c.filed, c.misfiled);
    EXPECT_GT(c.filed, 0);
    EXPECT_EQ(c.misfiled, 0);
}

} // namespace
