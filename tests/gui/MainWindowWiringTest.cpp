// The main window with the windows it opens and the auto-save it runs: a replay dropped as
// "LastReplay.w3g" is filed, the gateway travels between the menu and the ladder dialog, Space on a
// player row shows the hero window, and the toolbar opens the replay's windows.
#include "ActionsForm.h"
#include "ChatForm.h"
#include "FolderWatchSet.h"
#include "FormTestAccess.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"
#include "fixtures/ReplayWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

QByteArray heroGame() {
    fixtures::ReplaySpec game = fixtures::oneVersusOne();
    game.records.timeSlot(100, {{1, fixtures::Actions().ability(0x0004, "Hamg")}}).leave(1, 2, 7);
    const fixtures::Bytes bytes = fixtures::buildReplay(game);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Records the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class MainWindowWiringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lastReplayIsFiledByTheRunningWindow();
    void noAutoSaveWhileTheRenameQuestionIsOpen();
    void everyAccountsGameIsFiledWhenAsked();
    void gatewayTravelsBetweenMenuAndDialog();
    void spaceOnAPlayerShowsTheHeroWindow();
    void gatewayMenuOpensW3ChampionsProfile();
    void toolbarOpensTheReplayWindows();
};

void MainWindowWiringTest::lastReplayIsFiledByTheRunningWindow() {
    uitest::Env env;
    QVERIFY(env.ok());
    TFormMain w;
    QVERIFY(TFormMainTest::DirChangeThread(w));
    // Written under another name, then moved in whole, as a finished game's file appears.
    const QString staged = env.addFile(QStringLiteral("staged.tmp"), heroGame(), env.root());
    QVERIFY(QFile::rename(staged, env.replayFolder() + QStringLiteral("/LastReplay.w3g")));
    QTRY_VERIFY_WITH_TIMEOUT(
        w.statusText().startsWith(QStringLiteral(" Saved LastReplay.w3g to custom/1v1/")), 10000);
    QVERIFY(!QFile::exists(env.replayFolder() + QStringLiteral("/LastReplay.w3g")));
    const QString filed = w.statusText().mid(QStringLiteral(" Saved LastReplay.w3g to ").size());
    QVERIFY(QFile::exists(env.replayFolder() + QLatin1Char('/') + filed));
    QVERIFY(!TFormMainTest::RenameBusy(w));
}

void MainWindowWiringTest::noAutoSaveWhileTheRenameQuestionIsOpen() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString game = env.addFile(QStringLiteral("game.w3g"), heroGame());
    TFormMain w;
    QVERIFY(TFormMainTest::DirChangeThread(w));
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {game}));
    const QString lastReplay = env.replayFolder() + QStringLiteral("/LastReplay.w3g");
    bool busyWhileAsked = false;
    bool stayedWhileAsked = false;
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        busyWhileAsked = TFormMainTest::RenameBusy(w);
        // A game ends while the question is open: the question's own event loop runs the watcher's call.
        const QString staged = env.addFile(QStringLiteral("staged.tmp"), heroGame(), env.root());
        QVERIFY(QFile::rename(staged, lastReplay));
        QTest::qWait(1500);
        stayedWhileAsked = QFile::exists(lastReplay);
        box->button(QMessageBox::Cancel)->click();
    });
    w.ToolButton1Click();
    QVERIFY(answer.answered());
    QVERIFY(busyWhileAsked);
    QVERIFY(stayedWhileAsked);
    QVERIFY(!TFormMainTest::RenameBusy(w));
    // Once the question is closed, a pass files it.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(lastReplay), 10000);
    QVERIFY(w.statusText().startsWith(QStringLiteral(" Saved LastReplay.w3g to custom/1v1/")));
    QVERIFY(QFile::exists(game));
}

void MainWindowWiringTest::everyAccountsGameIsFiledWhenAsked() {
    uitest::Env env;
    QVERIFY(env.ok());
    // Two accounts of a later client in the Wine prefix, beside the classic client's replay folder.
    const QString battleNet = QString::fromLocal8Bit(qgetenv("WINEPREFIX")) +
                              QStringLiteral("/drive_c/users/ann/Documents/Warcraft III/BattleNet");
    const QString accounts[] = {battleNet + QStringLiteral("/111111/Replays"),
                                battleNet + QStringLiteral("/222222/Replays")};
    for (const QString& account : accounts)
        QVERIFY(QDir().mkpath(account));
    Settings s;
    QString gateway;
    settings::readStore(s, gateway);
    s.genSaveAllAccounts = QStringLiteral("1");
    QVERIFY(settings::writeStore(s, gateway));

    TFormMain w;
    QVERIFY(TFormMainTest::DirChangeThread(w));
    // Both accounts are followed (found through the prefix's drive C:, as the prefix names it).
    const auto followed = [&] {
        QStringList real;
        if (TFormMainTest::otherFolders(w)) {
            for (const QString& folder : TFormMainTest::otherFolders(w)->folders())
                real << QFileInfo(folder).canonicalFilePath();
        }
        return real;
    };
    const QStringList expected = {QFileInfo(accounts[0]).canonicalFilePath(),
                                  QFileInfo(accounts[1]).canonicalFilePath()};
    QTRY_COMPARE_WITH_TIMEOUT(followed(), expected, 10000);
    const QString second = TFormMainTest::otherFolders(w)->folders().at(1);
    // A game ends in the second account: filed into that account's own folder.
    const QString staged = env.addFile(QStringLiteral("staged.tmp"), heroGame(), env.root());
    QVERIFY(QFile::rename(staged, accounts[1] + QStringLiteral("/LastReplay.w3g")));
    const QString saved = QStringLiteral(" Saved %1/LastReplay.w3g to %1/custom/1v1/").arg(second);
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().startsWith(saved), 10000);
    QVERIFY(QFile::exists(w.statusText().section(QStringLiteral(" to "), 1, -1)));
    QVERIFY(!QFile::exists(accounts[1] + QStringLiteral("/LastReplay.w3g")));

    // Turned off in the settings dialog: the accounts' folders are no longer followed.
    uitest::ModalAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormSettings*>(modal);
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>(QStringLiteral("genSaveAllAccounts"))->setChecked(false);
        TFormSettingsTest::OkButton(*dialog)->click();
    });
    TFormMainTest::ToolButton6(w)->click();
    QVERIFY(answer.answered());
    QVERIFY(!TFormMainTest::otherFolders(w));
    const QString staged2 = env.addFile(QStringLiteral("staged2.tmp"), heroGame(), env.root());
    QVERIFY(QFile::rename(staged2, accounts[0] + QStringLiteral("/LastReplay.w3g")));
    // The chosen folder still files.
    const QString staged3 = env.addFile(QStringLiteral("staged3.tmp"), heroGame(), env.root());
    QVERIFY(QFile::rename(staged3, env.replayFolder() + QStringLiteral("/LastReplay.w3g")));
    QTRY_VERIFY_WITH_TIMEOUT(
        w.statusText().startsWith(QStringLiteral(" Saved LastReplay.w3g to custom/1v1/")), 10000);
    QTest::qWait(500);
    QVERIFY(QFile::exists(accounts[0] + QStringLiteral("/LastReplay.w3g")));
}

void MainWindowWiringTest::gatewayTravelsBetweenMenuAndDialog() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString game = env.addFile(QStringLiteral("game.w3g"), heroGame());
    TFormMain w;
    w.createSecondaryWindows();
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {game}));
    UrlCatcher catcher;

    // The right-click menu opens the page at once and makes its gateway the default.
    TFormMainTest::PlayerView(w)->selectRow(0);
    w.LordaeronClick(TFormMainTest::Northrend(w));
    QCOMPARE(w.gateway(), QStringLiteral("Northrend"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0].path(), QStringLiteral("/war3/ladder/W3XP-player-profile.aspx"));
    QCOMPARE(catcher.urls[0].query(QUrl::FullyDecoded), QStringLiteral("Gateway=Northrend&PlayerName=Bob"));

    // A double click and Enter then use it.
    w.PlayerViewKeyPress(13);
    QCOMPARE(catcher.urls.size(), 2);
    QVERIFY(catcher.urls[1].query(QUrl::FullyDecoded).contains(QStringLiteral("Gateway=Northrend")));

    // The dialog opens with it, and the gateway chosen there is the current one once it hides.
    w.ToolButton11Click();
    QVERIFY(TFormMainTest::FormPlayerLadderSearch(w)->isVisible());
    QCOMPARE(TFormMainTest::FormPlayerLadderSearch(w)->selectedGateway(), QStringLiteral("Northrend"));
    QRadioButton* kalimdor = nullptr;
    for (QRadioButton* b : TFormMainTest::FormPlayerLadderSearch(w)->findChildren<QRadioButton*>()) {
        kalimdor = b->text() == QStringLiteral("Kalimdor") ? b : kalimdor;
    }
    QVERIFY(kalimdor);
    QTest::mouseClick(kalimdor, Qt::LeftButton);
    TFormMainTest::FormPlayerLadderSearch(w)->hide();
    QCOMPARE(w.gateway(), QStringLiteral("Kalimdor"));
}

void MainWindowWiringTest::spaceOnAPlayerShowsTheHeroWindow() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString game = env.addFile(QStringLiteral("game.w3g"), heroGame());
    TFormMain w;
    w.createSecondaryWindows();
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {game}));
    TFormMainTest::PlayerView(w)->selectRow(0);
    w.PlayerViewKeyPress(32);
    QVERIFY(TFormMainTest::FormHeros(w)->isVisible());
    QCOMPARE(TFormMainTest::FormHeros(w)->shownHero(0), 6); // the Archmage
    w.PlayerViewKeyPress(27);
    QVERIFY(!TFormMainTest::FormHeros(w)->isVisible());
}

void MainWindowWiringTest::toolbarOpensTheReplayWindows() {
    uitest::Env env;
    QVERIFY(env.ok());
    const QString game = env.addFile(QStringLiteral("game.w3g"), heroGame());
    TFormMain w;
    QVERIFY(uitest::waitForFiles(w, 1));

    // Without a shown replay nothing opens (an opened modal window would block the test).
    w.ToolButton5Click();
    w.ToolButton9Click();

    QVERIFY(uitest::selectFiles(w, {game}));
    QString opened;
    {
        uitest::ModalAnswerer answer([&](QWidget* dialog) {
            opened = dialog->metaObject()->className();
            dialog->close();
        });
        w.ToolButton5Click();
    }
    QCOMPARE(opened, QStringLiteral("TFormActions"));
    {
        uitest::ModalAnswerer answer([&](QWidget* dialog) {
            opened = dialog->metaObject()->className();
            dialog->close();
        });
        w.ToolButton9Click();
    }
    QCOMPARE(opened, QStringLiteral("TFormChat"));
}

void MainWindowWiringTest::gatewayMenuOpensW3ChampionsProfile() {
    uitest::Env env;
    QVERIFY(env.ok());
    fixtures::ReplaySpec lobby = fixtures::oneVersusOne();
    lobby.host.name = "Bob#2417";
    const fixtures::Bytes bytes = fixtures::buildReplay(lobby);
    const QString game =
        env.addFile(QStringLiteral("tagged.w3g"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<qsizetype>(bytes.size())));
    TFormMain w;
    w.createSecondaryWindows();
    QVERIFY(uitest::waitForFiles(w, 1));
    QVERIFY(uitest::selectFiles(w, {game}));
    UrlCatcher catcher;
    auto* menu = w.findChild<QMenu*>(QStringLiteral("PopupMenu2"));
    auto* item = w.findChild<QAction*>(QStringLiteral("W3Champions"));
    QVERIFY(menu && item);
    QCOMPARE(item->text(), QStringLiteral("W3Champions"));
    QVERIFY(menu->actions().contains(item));
    const QString before = w.gateway();

    // Bob carries a BattleTag: the item is enabled and opens his profile.
    TFormMainTest::PlayerView(w)->selectRow(0);
    Q_EMIT menu->aboutToShow();
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(QString::fromLatin1(catcher.urls[0].toEncoded()),
             QStringLiteral("https://www.w3champions.com/player/Bob%232417"));
    // It is no gateway: the current gateway stays and no ladder page opens.
    QCOMPARE(w.gateway(), before);

    // Alice has no tag: the item is disabled for her row.
    TFormMainTest::PlayerView(w)->selectRow(1);
    Q_EMIT menu->aboutToShow();
    QVERIFY(!item->isEnabled());
}

QTEST_MAIN(MainWindowWiringTest)
#include "MainWindowWiringTest.moc"
