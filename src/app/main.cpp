// KESTA: browse, file and forward Warcraft III replays.
#include "SingleInstance.h"
#include "Wc3Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The settings store's key is built from these two names.
    QApplication::setApplicationName(QStringLiteral("KESTA"));
    QApplication::setOrganizationName(QStringLiteral("Marvek"));

    // One program per user: a later start hands its file to the running one (which comes to the
    // front) and ends; a later start for the tray (autostart) just ends.
    const StartRequest request = parseStartArguments(QApplication::arguments().mid(1));
    if (request.minimised ? SingleInstance::running() : SingleInstance::handOver(request.files)) {
        return 0;
    }
    SingleInstance instance;
    instance.listen();

    TFormMain FormMain;
    FormMain.acceptHandOvers(instance);
    // The ladder dialog and the hero usage window, created hidden after the main window.
    FormMain.createSecondaryWindows();
    // An argument that is not a file (the start-up entry passes --minimized) starts it in the tray.
    FormMain.showAtStart(request.minimised);
    if (!request.files.isEmpty()) {
        FormMain.openReplayFile(request.files.first());
    }
    return app.exec();
}
