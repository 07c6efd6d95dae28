// Small helpers shared by the window tests: replays built from fixtures, corpus paths, and a private
// HOME for tests that may touch the settings.
#pragma once

#include "Wc3Info.h"
#include "fixtures/ReplayWriter.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace windows_test {

inline std::unique_ptr<Wc3Info> parse(const fixtures::ReplaySpec& game) {
    const fixtures::Bytes bytes = fixtures::buildReplay(game);
    return std::make_unique<Wc3Info>(bytes.data(), bytes.size());
}

inline QString corpusDir() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QString::fromUtf8(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

// Points HOME and the XDG folders and the Wine prefix into dir, before anything reads them.
inline void privateHome(const QTemporaryDir& dir) {
    const QByteArray root = QFile::encodeName(dir.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("WINEPREFIX", root + "/wine");
}

// n right clicks, each a counted action.
inline fixtures::Actions clicks(int n) {
    fixtures::Actions actions;
    for (int i = 0; i < n; ++i) {
        actions.rightClick();
    }
    return actions;
}

// Bob (id 1, team 0, colour 0) and Alice (id 2, team 1, colour 1) play; a computer (team 1, colour 2)
// and the observer Watcher (id 3, team 12, colour 12) are in the lobby as well.
inline fixtures::ReplaySpec teamGame() {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.others = {{2, "Alice", {0}}, {3, "Watcher", {0}}};
    game.slots = {
        {1, 2, 0, 0, 0, 0x01, 1, 100},
        {2, 2, 0, 1, 1, 0x02, 1, 100},
        {0, 2, 1, 1, 2, 0x08, 1, 100},
        {3, 2, 0, 12, 12, 0x01, 1, 100},
    };
    return game;
}

} // namespace windows_test
