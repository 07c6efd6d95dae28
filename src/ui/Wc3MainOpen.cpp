// The main window opening a replay handed to the program from outside: a file named on the command
// line (what the file manager runs) or handed over by a later start.
#include "SingleInstance.h"
#include "Wc3Main.h"

#include <QFileInfo>
#include <QTreeView>

void TFormMain::openReplayFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return;
    }
    const QString folder = file.absolutePath();
    const QString root = m_treeRoot.endsWith(u'/') ? m_treeRoot : m_treeRoot + u'/';
    // A folder outside the tree becomes the tree's root until the next refresh.
    if (folder != m_treeRoot && !folder.startsWith(root)) {
        m_treeRoot = folder;
    }
    m_listFolder = folder;
    buildModels();                           // the tree opened at the folder, the list showing it
    showListedFile(file.absoluteFilePath()); // selecting shows the summary
    MyRestore();
}

void TFormMain::acceptHandOvers(SingleInstance& instance) {
    connect(&instance, &SingleInstance::filesReceived, this, [this](const QStringList& paths) {
        if (paths.isEmpty()) {
            MyRestore();
        } else {
            openReplayFile(paths.first());
        }
    });
}
