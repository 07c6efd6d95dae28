// TAZLocationStore on real widgets (offscreen).
#include "Placement.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

class LocationStoreTest : public ::testing::Test {
protected:
    // Runs once before any test; the static directory lives for the whole process, so every store
    // path points inside it.
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        // Before anything opens the store.
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
        qputenv("WINEPREFIX", QFile::encodeName(dir.path() + "/wine"));
        // An explicitly chosen platform is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "settings_ui_tests";
        static char* argv[] = {name, nullptr};
        // Static and never deleted, so the application outlives all the tests in the suite.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }

    void SetUp() override {
        // Every test starts from an empty store, written out before the test runs.
        auto store = settings::openStore();
        store->clear();
        store->sync();
    }

    // A window as a window class builds it: name, designed bounds, then its placement store.
    static QWidget* makeWindow(const QString& name, QWidget* parent = nullptr) {
        // With a parent the widget gets Qt::Window and becomes an owned top-level window instead
        // of a child widget.
        auto* window = new QWidget(parent, parent != nullptr ? Qt::Window : Qt::WindowFlags());
        window->setObjectName(name);
        window->move(5, 6);
        window->resize(120, 80);
        // Created last, as the child that restores the placement over the designed bounds just
        // set; it is deleted with the window.
        new TAZLocationStore(window);
        return window;
    }
};

// Runs the event loop until pred is true or 5 s have passed.
bool waitFor(const std::function<bool()>& pred) {
    QElapsedTimer clock;
    clock.start();
    // Pumps events for up to 20 ms and sleeps 5 ms per round, then returns pred's final result, so
    // a timeout gives false.
    while (!pred() && clock.elapsed() < 5'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return pred();
}

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST_F(LocationStoreTest, RestoresAllFourValues) {
    settings::savePlacement("FormChat", {40, 50, 300, 200});
    QWidget* window = makeWindow("FormChat");
    EXPECT_EQ(window->x(), 40);
    EXPECT_EQ(window->y(), 50);
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(window->height(), 200);
    delete window;
}

TEST_F(LocationStoreTest, KeepsDesignedBoundsWhenAValueIsMissingOrWrong) {
    // Each case breaks one value of a complete placement, by removing it or storing text, bytes, a
    // zero width or a negative height.
    const std::pair<const char*, QVariant> cases[] = {
        {"Left", QVariant()}, {"Top", QVariant()},        {"Width", QVariant()}, {"Height", QVariant()},
        {"Left", "ten"},      {"Width", QByteArray("1")}, {"Width", 0},          {"Height", -5},
    };
    for (const auto& [name, value] : cases) {
        settings::savePlacement("FormChat", {40, 50, 300, 200});
        {
            auto store = settings::openStore();
            store->beginGroup("FormChat");
            if (value.isValid()) {
                store->setValue(name, value);
            } else {
                store->remove(name);
            }
            store->endGroup();
            store->sync();
        }
        QWidget* window = makeWindow("FormChat");
        // One bad value makes all four designed bounds, (5, 6) and 120 by 80, stay, not just the
        // broken one.
        EXPECT_EQ(window->pos(), QPoint(5, 6)) << name;
        EXPECT_EQ(window->size(), QSize(120, 80)) << name;
        delete window;
    }
}

TEST_F(LocationStoreTest, SavesWhenTheWindowIsDestroyed) {
    QWidget* window = makeWindow("FormActions");
    window->move(70, 90);
    window->resize(640, 480);
    // Deleting the window saves its placement; nothing is written by move or resize alone.
    delete window;
    const auto placement = settings::loadPlacement("FormActions");
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(*placement, (settings::WindowPlacement{70, 90, 640, 480}));
    // In the program's store, the group named after the window.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Marvek", "KESTA");
    EXPECT_EQ(store.value("FormActions/Width").toInt(), 640);
}

TEST_F(LocationStoreTest, MainWindowSavedWhenAWindowItOwnsCloses) {
    QWidget* main = makeWindow("FormMain");
    auto* dialog = new QDialog(main);
    dialog->setObjectName("FormAbout");
    new TAZLocationStore(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    main->move(11, 22);
    main->resize(800, 600);
    // Nothing for the main window has been written yet.
    EXPECT_FALSE(settings::loadPlacement("FormMain").has_value());
    QPointer<QDialog> watch(dialog);
    dialog->close();
    // Runs the deferred deletion from WA_DeleteOnClose now; without it the dialog would live until
    // the next pass of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watch.isNull());
    const auto placement = settings::loadPlacement("FormMain");
    ASSERT_TRUE(placement.has_value());
    // Closing the owned dialog saved the main window, still alive, as well as the dialog itself.
    EXPECT_EQ(*placement, (settings::WindowPlacement{11, 22, 800, 600}));
    EXPECT_TRUE(settings::loadPlacement("FormAbout").has_value());
    delete main;
}

TEST_F(LocationStoreTest, CompanyNameIsSharedAndNamesTheKey) {
    QWidget* a = makeWindow("FormHeros");
    QWidget* b = makeWindow("FormChat");
    auto* storeA = a->findChild<TAZLocationStore*>();
    auto* storeB = b->findChild<TAZLocationStore*>();
    ASSERT_NE(storeA, nullptr);
    ASSERT_NE(storeB, nullptr);
    EXPECT_EQ(storeB->CompanyName(), "Marvek");
    QString path;
    storeA->GetKeyPath(path);
    EXPECT_EQ(path, "Marvek/KESTA/");
    // Set through the property on one store and read from the other, so the company name is shared
    // by every instance and is part of the key path.
    storeA->setProperty("CompanyName", "Other");
    EXPECT_EQ(storeB->property("CompanyName").toString(), "Other");
    storeB->GetKeyPath(path);
    EXPECT_EQ(path, "Other/KESTA/");
    storeB->setCompanyName("Marvek");
    EXPECT_EQ(storeA->CompanyName(), "Marvek");
    delete a;
    delete b;
}

// The area with the largest overlap is chosen and the frame moved fully inside it. Past the edges:
// (900, 700) on 1000 by 800 gives 1000 - 300 = 700 and 800 - 200 = 600. Across both: 200 by 200
// overlaps the left area against 100 by 200 on the right, so x goes to 700.
TEST(PlaceOnScreen, MovesAWindowFullyOntoTheAreaItOverlapsMost) {
    const QRect left(0, 0, 1000, 800);
    const QRect right(1000, 100, 800, 600); // a second screen, lower and smaller
    const struct {
        const char* what;
        QRect frame;
        QList<QRect> areas;
        QPoint expected;
    } cases[] = {
        {"inside stays", {100, 50, 300, 200}, {left}, {100, 50}},
        {"title bar above the top", {100, -5, 300, 200}, {left}, {100, 0}},
        {"off the left edge", {-40, 50, 300, 200}, {left}, {0, 50}},
        {"past the right and bottom edges", {900, 700, 300, 200}, {left}, {700, 600}},
        {"on a screen that is gone", {2500, 1500, 300, 200}, {left}, {700, 600}},
        {"far off to the left and above", {-3000, -3000, 300, 200}, {left}, {0, 0}},
        {"larger than the screen: its corner on it", {-50, -50, 1200, 900}, {left}, {0, 0}},
        {"on the second screen", {1200, 200, 300, 200}, {left, right}, {1200, 200}},
        {"mostly on the second screen, below it", {1100, 600, 300, 200}, {left, right}, {1100, 500}},
        {"across both, mostly on the first", {800, 300, 300, 200}, {left, right}, {700, 300}},
        {"no screen at all", {-40, 50, 300, 200}, {}, {-40, 50}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TAZLocationStore::placeOnScreen(c.frame, c.areas), c.expected) << c.what;
    }
}

// A placement stored on a screen that is no longer there (or with its title bar above the top edge)
// opens fully on the available area: before it is shown, and with its frame once it is.
TEST_F(LocationStoreTest, AStoredPlacementOffTheScreenIsBroughtFullyOnIt) {
    const QRect area = available();
    // Past the bottom-right, far to the left, and one pixel above the top.
    const settings::WindowPlacement stored[] = {
        {area.right() + 500, area.bottom() + 400, 300, 200},
        {-800, 40, 300, 200},
        {60, area.top() - 1, 300, 200},
    };
    for (const settings::WindowPlacement& placement : stored) {
        SCOPED_TRACE(testing::Message() << placement.left << "," << placement.top);
        settings::savePlacement("FormChat", placement);
        QDialog dialog;
        dialog.setObjectName("FormChat");
        new TAZLocationStore(&dialog);
        // Before show the restored geometry already lies inside the available area.
        EXPECT_TRUE(area.contains(dialog.geometry())) << dialog.x() << "," << dialog.y();
        EXPECT_EQ(dialog.size(), QSize(300, 200));
        dialog.show();
        // Shown with its frame (which a window manager adds a little later), all of it on the area.
        EXPECT_TRUE(waitFor([&] {
            return dialog.frameGeometry().height() > dialog.height() && area.contains(dialog.frameGeometry());
        })) << dialog.frameGeometry().x()
            << "," << dialog.frameGeometry().y();
        // Rejecting hides the dialog before the next case reuses the name.
        dialog.reject();
    }
}

// A dialog owned by a window, opened and closed again and again as the settings dialog is, opens
// where it was each time.
TEST_F(LocationStoreTest, ADialogOpenedAndClosedManyTimesStaysWhereItWas) {
    QWidget* main = makeWindow("FormMain");
    main->show();
    settings::savePlacement("FormSettings", {150, 120, 320, 240});
    QRect firstFrame;
    for (int opening = 0; opening < 6; ++opening) {
        SCOPED_TRACE(opening);
        // A new dialog each time, with a fixed size so only its position can vary between
        // openings.
        QDialog dialog(main);
        dialog.setObjectName("FormSettings");
        dialog.setFixedSize(320, 240);
        new TAZLocationStore(&dialog);
        // Queued before exec, so it runs inside the dialog's modal loop, waits for the frame,
        // compares it with the first opening's and ends the loop.
        QTimer::singleShot(0, &dialog, [&] {
            waitFor([&] { return dialog.frameGeometry() != dialog.geometry(); });
            if (opening == 0) {
                firstFrame = dialog.frameGeometry();
            }
            EXPECT_EQ(dialog.frameGeometry(), firstFrame);
            dialog.reject();
        });
        dialog.exec();
        const auto placement = settings::loadPlacement("FormSettings");
        ASSERT_TRUE(placement.has_value());
        // Each close stores the same placement, so reopening never drifts.
        EXPECT_EQ(*placement, (settings::WindowPlacement{150, 120, 320, 240}));
    }
    // The stored left and top are the frame's top-left corner, the same as pos() of a top-level
    // window.
    EXPECT_EQ(firstFrame.topLeft(), QPoint(150, 120));
    delete main;
}

// Once a window is hidden its window manager takes the frame away and may put the window where the
// frame was, a title bar higher than it was shown: what is saved is where it was shown.
TEST_F(LocationStoreTest, SavesWhereTheWindowWasShownNotWhereItIsOnceHidden) {
    settings::savePlacement("FormHeros", {200, 150, 300, 200});
    QWidget* window = makeWindow("FormHeros");
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->frameGeometry() != window->geometry(); }));
    window->move(220, 170); // moved by the user while shown
    ASSERT_TRUE(waitFor([&] { return window->pos() == QPoint(220, 170); }));
    window->hide();
    // geometry().y() - frameGeometry().y() is the title bar's height, so the hidden window is
    // lifted by that plus 20 pixels.
    window->move(window->x(), window->y() - (window->geometry().y() - window->frameGeometry().y()) - 20);
    delete window;
    const auto placement = settings::loadPlacement("FormHeros");
    ASSERT_TRUE(placement.has_value());
    // The stored values are where the window was last shown, (220, 170), not the hidden position.
    EXPECT_EQ(*placement, (settings::WindowPlacement{220, 170, 300, 200}));
}

TEST_F(LocationStoreTest, AMaximisedWindowSavesItsNormalPlacement) {
    settings::savePlacement("FormMain", {30, 40, 500, 300});
    QWidget* window = makeWindow("FormMain");
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->frameGeometry() != window->geometry(); }));
    // One more pass lets a pending placement settle before the position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pos(), QPoint(30, 40));
    window->showMaximized();
    ASSERT_TRUE(waitFor([&] { return window->isMaximized() && window->width() > 500; }));
    delete window;
    const auto placement = settings::loadPlacement("FormMain");
    ASSERT_TRUE(placement.has_value());
    // Deleted while maximised, the window still stores its normal bounds, not the maximised ones.
    EXPECT_EQ(*placement, (settings::WindowPlacement{30, 40, 500, 300}));
}

} // namespace
