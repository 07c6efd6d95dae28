// TAZLocationStore on real widgets (offscreen).
#include "Placement.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class LocationStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        // Before anything opens the store.
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
        qputenv("WINEPREFIX", QFile::encodeName(dir.path() + "/wine"));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "settings_ui_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }

    void SetUp() override {
        auto store = settings::openStore();
        store->clear();
        store->sync();
    }

    // A window as a window class builds it: name, designed bounds, then its placement store.
    static QWidget* makeWindow(const QString& name, QWidget* parent = nullptr) {
        auto* window = new QWidget(parent, parent != nullptr ? Qt::Window : Qt::WindowFlags());
        window->setObjectName(name);
        window->move(5, 6);
        window->resize(120, 80);
        new TAZLocationStore(window);
        return window;
    }
};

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
        EXPECT_EQ(window->pos(), QPoint(5, 6)) << name;
        EXPECT_EQ(window->size(), QSize(120, 80)) << name;
        delete window;
    }
}

TEST_F(LocationStoreTest, SavesWhenTheWindowIsDestroyed) {
    QWidget* window = makeWindow("FormActions");
    window->move(70, 90);
    window->resize(640, 480);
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
    EXPECT_FALSE(settings::loadPlacement("FormMain").has_value());
    QPointer<QDialog> watch(dialog);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watch.isNull());
    const auto placement = settings::loadPlacement("FormMain");
    ASSERT_TRUE(placement.has_value());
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
    storeA->setProperty("CompanyName", "Other");
    EXPECT_EQ(storeB->property("CompanyName").toString(), "Other");
    storeB->GetKeyPath(path);
    EXPECT_EQ(path, "Other/KESTA/");
    storeB->setCompanyName("Marvek");
    EXPECT_EQ(storeA->CompanyName(), "Marvek");
    delete a;
    delete b;
}

} // namespace
