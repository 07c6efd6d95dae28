// The main window with the windows it opens and the auto-save it runs: a replay dropped as
// "LastReplay.w3g" is filed, the gateway travels between the menu and the ladder dialog, Space on a
// player row shows the hero window, and the toolbar opens the replay's windows.
#include "ActionsForm.h"
#include "ChatForm.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"
#include "fixtures/ReplayWriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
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
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class MainWindowWiringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lastReplayIsFiledByTheRunningWindow();
    void gatewayTravelsBetweenMenuAndDialog();
    void spaceOnAPlayerShowsTheHeroWindow();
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

QTEST_MAIN(MainWindowWiringTest)
#include "MainWindowWiringTest.moc"
