// The main window on today's desktops: tray activations, minimising with the secondary windows, a
// status text that never widens the window, and Space leaving the focus on the player list.
#include "ElidedLabel.h"
#include "HerosForm.h"
#include "PlayerLadderSearchForm.h"
#include "TrayActivation.h"
#include "UiTestEnv.h"
#include "Wc3Main.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

// Qt Test runs each private slot as one test function; every test except trayActions builds its
// own uitest::Env and stops at QVERIFY(env.ok()) before any window is created.
class DesktopShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trayActions() {
        using R = QSystemTrayIcon;
        // The rows expect DoubleClick to restore in both modes, Trigger to restore only when a
        // StatusNotifierItem host is used, and Context, MiddleClick and Unknown to restore in no
        // listed case.
        const struct {
            QSystemTrayIcon::ActivationReason reason;
            bool statusNotifier;
            ui::TrayAction action;
        } cases[] = {
            {R::DoubleClick, false, ui::TrayAction::Restore}, {R::DoubleClick, true, ui::TrayAction::Restore},
            {R::Trigger, false, ui::TrayAction::None},        {R::Trigger, true, ui::TrayAction::Restore},
            {R::Context, false, ui::TrayAction::None},        {R::Context, true, ui::TrayAction::None},
            {R::MiddleClick, true, ui::TrayAction::None},     {R::Unknown, false, ui::TrayAction::None},
        };
        for (const auto& c : cases) {
            QCOMPARE(ui::trayAction(c.reason, c.statusNotifier), c.action);
        }
        // No session bus here: no StatusNotifierItem host.
        QVERIFY(!ui::trayUsesStatusNotifier());
    }

    void trayIconCarriesTheMenuAndRestoresOnDoubleClick() {
        uitest::Env env;
        QVERIFY(env.ok());
        TFormMain w;
        QCOMPARE(TFormMainTest::TrayIcon(w)->contextMenu(), TFormMainTest::PopupMenu1(w));
        // A freshly built window stays hidden in the tray, so each activation below is judged only
        // by whether it makes the window visible.
        QVERIFY(!w.isVisible());
        // Here double clicks are delivered: a single click leaves the window in the tray.
        w.YNCallBack(QSystemTrayIcon::Trigger);
        QVERIFY(!w.isVisible());
        w.YNCallBack(QSystemTrayIcon::Context);
        QVERIFY(!w.isVisible());
        QVERIFY(!TFormMainTest::PopupMenu1(w)->isVisible()); // the desktop shows the attached menu itself
        // DoubleClick restores whether or not a StatusNotifierItem host is used, so it shows the
        // window even without one.
        w.YNCallBack(QSystemTrayIcon::DoubleClick);
        QVERIFY(w.isVisible());
    }

    void minimiseTakesTheSecondaryWindowsAlong() {
        uitest::Env env;
        QVERIFY(env.ok());
        TFormMain w;
        // The secondary forms are built before the window is shown, so FormHeros and
        // FormPlayerLadderSearch return real windows that the test can show and query.
        w.createSecondaryWindows();
        w.show();
        TFormMainTest::FormHeros(w)->show();
        QVERIFY(!TFormMainTest::FormPlayerLadderSearch(w)->isVisible());
        // MyMinimize hides the main window together with the hero form that was shown; MyRestore
        // then brings back only the forms that were visible, so the ladder search form stays
        // hidden.
        w.MyMinimize();
        QVERIFY(!w.isVisible());
        QVERIFY(!TFormMainTest::FormHeros(w)->isVisible());
        w.MyRestore();
        QVERIFY(w.isVisible());
        QVERIFY(TFormMainTest::FormHeros(w)->isVisible());
        QVERIFY(!TFormMainTest::FormPlayerLadderSearch(w)->isVisible()); // only what was shown comes back
        // A second round with both shown; a window closed meanwhile stays closed.
        TFormMainTest::FormPlayerLadderSearch(w)->show();
        w.MyMinimize();
        QVERIFY(!TFormMainTest::FormPlayerLadderSearch(w)->isVisible());
        w.MyRestore();
        QVERIFY(TFormMainTest::FormHeros(w)->isVisible());
        QVERIFY(TFormMainTest::FormPlayerLadderSearch(w)->isVisible());
        // A second MyRestore with nothing minimised must leave the hero form visible, so restoring
        // twice does not toggle it off.
        w.MyRestore();
        QVERIFY(TFormMainTest::FormHeros(w)->isVisible());
    }

    void longStatusTextIsElided() {
        uitest::Env env;
        QVERIFY(env.ok());
        TFormMain w;
        w.resize(800, 580);
        w.show();
        // The width is read only after the window is exposed, so it is the real on-screen width
        // rather than a size before layout.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int width = w.width();
        // 400 'x' characters make the text far wider than 800 pixels, so the label must cut it
        // short.
        const QString longText =
            QStringLiteral(" Replay filed: ") + QString(400, u'x') + QStringLiteral(".w3g");
        w.setStatusText(longText);
        // Pending events are handled and a short wait follows, so any resize the new text could
        // request has already run when the width is compared.
        QApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(w.width(), width);
        QVERIFY(w.minimumSizeHint().width() < width);
        QCOMPARE(w.statusText(), longText);
        // The status panel is looked up by object name: its tooltip keeps the whole text, while
        // shownText is a shorter copy ending in U+2026, the horizontal ellipsis.
        auto* panel = w.findChild<ui::ElidedLabel*>(QStringLiteral("StatusBar1Panel0"));
        QVERIFY(panel);
        QCOMPARE(panel->toolTip(), longText);
        QVERIFY(panel->shownText().endsWith(QChar(0x2026)));
        QVERIFY(panel->shownText().size() < longText.size());
        // A short text shows whole.
        w.setStatusText(QStringLiteral(" 2 replays renamed."));
        QCOMPARE(panel->shownText(), QStringLiteral(" 2 replays renamed."));
    }

    void spaceKeepsTheFocusOnThePlayerList() {
        uitest::Env env;
        QVERIFY(env.ok());
        // The replay is placed in the test's replay folder, and waitForFiles waits until the
        // window lists that one file before it is selected.
        const QString replay = env.addCorpusReplay(QStringLiteral("deerchao__1.18-ladder.w3g"));
        TFormMain w;
        w.createSecondaryWindows();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(uitest::waitForFiles(w, 1));
        QVERIFY(uitest::selectFiles(w, {replay}));
        QVERIFY(TFormMainTest::PlayerView(w)->rowCount() > 0);
        TFormMainTest::PlayerView(w)->setFocus();
        TFormMainTest::PlayerView(w)->selectRow(0);
        // Space on the selected player row shows the hero form; WA_ShowWithoutActivating lets it
        // appear without taking activation, and QTRY_COMPARE retries until focus has settled back
        // on the player list.
        QTest::keyClick(TFormMainTest::PlayerView(w), Qt::Key_Space);
        QVERIFY(TFormMainTest::FormHeros(w)->isVisible());
        QVERIFY(TFormMainTest::FormHeros(w)->testAttribute(Qt::WA_ShowWithoutActivating));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(TFormMainTest::PlayerView(w)));
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));
    }
};

// QTEST_MAIN supplies main, which creates the QApplication and runs each private slot in order.
QTEST_MAIN(DesktopShellTest)
#include "DesktopShellTest.moc"
