// Shared pieces of the filing tests: the default templates, DOS times, and parsed fixture replays.
#pragma once

#include "Naming.h"
#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace namingtest {

// The template settings a new user starts with.
inline Settings defaultTemplates() {
    Settings s;
    s.playerTemplate = "$Name($RaceShort$ASeperator$ARaceShort)";
    s.playerSeperator = ",";
    s.teamSeperator = " vs ";
    s.actualSeperator = "~";
    s.globalTemplate = "[$Date]$Teams";
    s.teamOrder = "WF";
    s.dateFormat = "Y-M-D";
    return s;
}

// A local time packed the DOS way (date << 16 | time, seconds in two-second units).
inline uint32_t dosTime(int year, int month, int day, int hour, int minute, int second) {
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
}

// Bob (human, team 0) beats Alice (random, detected night elf, team 1): the custom 1v1 the default
// templates are shown with.
inline fixtures::ReplaySpec bobBeatsAlice() {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.slots[1].race = 0x20;
    game.records.timeSlot(250, {{2, fixtures::Actions().ability(0x0002, "ewsp")}}).leave(12, 1, 8);
    return game;
}

inline std::unique_ptr<Wc3Info> parse(const fixtures::ReplaySpec& game) {
    const fixtures::Bytes bytes = fixtures::buildReplay(game);
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}

// Writes the replay to path with the given modification time (local).
inline bool writeReplay(const QString& path, const fixtures::ReplaySpec& game,
                        const QDateTime& modified = QDateTime(QDate(2004, 5, 12), QTime(13, 45, 8))) {
    if (!fixtures::writeFile(QFile::encodeName(path).toStdString(), fixtures::buildReplay(game))) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A replay folder and a separate folder the replays come from.
class FilingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("replay"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("downloads"));
        m_replayFolder = m_dir.filePath("replay");
    }

    // Writes a replay into the downloads folder; gameName makes the bytes of otherwise equal replays differ.
    QString source(const QString& name, fixtures::ReplaySpec game = bobBeatsAlice(),
                   const std::string& gameName = "g") {
        game.gameName = gameName;
        QString path = m_dir.filePath("downloads/" + name);
        EXPECT_TRUE(writeReplay(path, game));
        return path;
    }

    QTemporaryDir m_dir;
    QString m_replayFolder;
};

} // namespace namingtest
