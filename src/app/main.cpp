// KESTA: browse, file and forward Warcraft III replays.
#include "Wc3Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The settings store's key is built from these two names.
    QApplication::setApplicationName(QStringLiteral("KESTA"));
    QApplication::setOrganizationName(QStringLiteral("Marvek"));

    TFormMain FormMain;
    // The ladder dialog and the hero usage window, created hidden after the main window.
    FormMain.createSecondaryWindows();
    // Any command-line argument (the start-up entry passes "1") starts the program in the tray.
    FormMain.showAtStart(argc > 1);
    return app.exec();
}
