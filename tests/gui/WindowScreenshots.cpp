// Writes pictures of the replay's windows for a real replay into the folder given as argument:
// the actions window with its graph and with its Build view, the chat window (and searching it),
// the hero usage window with the heroes' levels and skills, and the sheet of all hero portraits. Run with
// QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "ActionsForm.h"
#include "ChatForm.h"
#include "FormTestAccess.h"
#include "HerosForm.h"
#include "ReplayText.h"
#include "Wc3Info.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

QString corpusDir() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return env.isEmpty() ? QString::fromUtf8(KESTA_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

bool save(QWidget& widget, const QString& path) {
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        std::fprintf(stderr, "window not shown: %s\n", qPrintable(path));
    }
    QApplication::processEvents();
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    widget.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // The windows save their placement when they close: keep that out of the user's own settings.
    QTemporaryDir config;
    if (config.isValid()) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesta_window_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // A 2 against 2 with chat and heroes; the next ones stand in if it is missing.
    const QStringList candidates = {"w3gjs__standard.w3g", "deerchao__1.20.w3g", "deerchao__1.21-ffa.w3g"};
    std::unique_ptr<Wc3Info> replay;
    QString used;
    for (const QString& name : candidates) {
        const QString path = corpusDir() + "/replays/" + name;
        if (!QFile::exists(path)) {
            continue;
        }
        auto candidate = std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString());
        if (candidate->valid && !candidate->chat.empty()) {
            replay = std::move(candidate);
            used = name;
            break;
        }
    }
    if (!replay) {
        std::fprintf(stderr, "no readable corpus replay with chat in %s\n", qPrintable(corpusDir()));
        return 1;
    }
    std::printf("replay %s\n", qPrintable(used));

    bool ok = true;
    {
        TFormActions actions(*replay);
        ok &= save(actions, out + "/actions.png");
        TFormActionsTest::ViewTabs(actions)->setCurrentWidget(TFormActionsTest::BuildView(actions));
        ok &= save(actions, out + "/actions_build.png");
    }
    {
        TFormChat chat(*replay);
        ok &= save(chat, out + "/chat.png");
        TFormChatTest::SearchEdit(chat)->setText(QStringLiteral("g"));
        chat.FindNextClick();
        ok &= save(chat, out + "/chat_search.png");
    }
    {
        TFormHeros heros;
        // The player with the most heroes, for a full list under the portraits.
        const replay::GameDetails details(*replay);
        const SlotEntry* chosen = nullptr;
        size_t most = 0;
        for (int s = 0; s < replay->slotCount; ++s) {
            const SlotEntry& entry = replay->slots[s];
            if (isListedPlayer(*replay, entry) && entry.player->heroCount > 0 &&
                details.player(entry.player->playerId).heroes.size() > most) {
                chosen = &entry;
                most = details.player(entry.player->playerId).heroes.size();
            }
        }
        if (chosen) {
            showHeros(heros, replay.get(), chosen);
        } else {
            heros.setHeroes(6, 10, 14);
        }
        ok &= save(heros, out + "/heros.png");
    }
    {
        // Every portrait the hero window can show, six to a row.
        const int columns = 6;
        const int rows = (replay::kHeroCount + columns - 1) / columns;
        QImage sheet(columns * 164 + 4, rows * 167 + 4, QImage::Format_RGB32);
        sheet.fill(Qt::darkGray);
        QPainter painter(&sheet);
        for (int i = 0; i < replay::kHeroCount; ++i) {
            painter.drawPixmap(4 + (i % columns) * 164, 4 + (i / columns) * 167, heroPortrait(i));
        }
        painter.end();
        const QString path = out + "/hero_portraits.png";
        const bool saved = sheet.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok &= saved;
    }
    return ok ? 0 : 1;
}
