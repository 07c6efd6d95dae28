/*
 * Builds a throwaway user world inside a temporary folder and gives window tests helpers that
 * drive the main window without a person at the keyboard. The Env constructor makes home, config,
 * data, cache and Wine prefix folders. It points the environment variables and the QSettings user
 * scope at them, and writes a Wine user registry that can name a game install folder with an empty
 * replay folder. addFile and addCorpusReplay then drop replays into that folder. waitForFiles and
 * waitForScan pump the event loop until the window's list model or background scan settles.
 * ModalAnswerer hands the first modal dialog it finds to a callback.
 */
#include "UiTestEnv.h"

#include "BackgroundScan.h"
#include "ReplayListModel.h"
#include "SettingsStore.h"
#include "Wc3Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTreeView>

namespace uitest {

namespace {

// WriteOnly truncates an existing file. The result is true only when the open succeeds and every
// byte is written. A short write returns false but leaves the partial file behind.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

QString corpusDir() {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    if (!env.isEmpty()) {
        return QString::fromLocal8Bit(env);
    }
#ifdef KESTA_CORPUS_DIR
    return QStringLiteral(KESTA_CORPUS_DIR);
#else
    return {};
#endif
}

Env::Env(bool withInstall) {
    // If the temporary folder could not be made, m_ok stays false and every path stays empty, so
    // callers must check ok().
    if (!m_dir.isValid()) {
        return;
    }
    const QString base = m_dir.path();
    // Only home, and later the replay folder, are canonical paths with symbolic links resolved.
    // config, data, cache and the prefix keep the raw temporary path.
    m_home = QFileInfo(base).canonicalFilePath() + QStringLiteral("/home");
    const QString config = base + QStringLiteral("/config");
    const QString data = base + QStringLiteral("/data");
    const QString cache = base + QStringLiteral("/cache");
    const QString prefix = base + QStringLiteral("/wine");
    for (const QString& d : {m_home, config, data, cache, prefix + QStringLiteral("/drive_c"),
                             prefix + QStringLiteral("/dosdevices")}) {
        QDir().mkpath(d);
    }
    qputenv("HOME", QFile::encodeName(m_home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache)); // the replay catalogue
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    // QSettings reads XDG_CONFIG_HOME once per process; point its user scope at this world too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // Wine resolves drive C: through this relative link, so the registry's C:\Program Files path
    // lands under the prefix's drive_c folder.
    QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));

    QByteArray reg =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\Current\n\n#arch=win64\n\n";
    if (withInstall) {
        reg += "[Software\\\\Blizzard Entertainment\\\\Warcraft III] 1700000000\n"
               "#time=1da00000000000\n"
               "\"InstallPath\"=\"C:\\\\Program Files\\\\Warcraft III\"\n\n";
        m_replayFolder = prefix + QStringLiteral("/drive_c/Program Files/Warcraft III/replay");
        QDir().mkpath(m_replayFolder);
        // This runs after mkpath because canonicalFilePath gives an empty string for a folder that
        // does not exist.
        m_replayFolder = QFileInfo(m_replayFolder).canonicalFilePath();
    }
    // A failed registry write leaves m_ok false even though the folders and environment are
    // already set.
    if (!writeBytes(prefix + QStringLiteral("/user.reg"), reg)) {
        return;
    }
    m_ok = true;
}

QString Env::addFile(const QString& name, const QByteArray& bytes, const QString& folder) const {
    // An empty folder argument falls back to the replay folder. On a failed write the result is an
    // empty string, not the path.
    const QString path = (folder.isEmpty() ? m_replayFolder : folder) + QLatin1Char('/') + name;
    return writeBytes(path, bytes) ? path : QString();
}

QString Env::addCorpusReplay(const QString& name) const {
    QFile source(corpusDir() + QStringLiteral("/replays/") + name);
    if (!source.open(QIODevice::ReadOnly)) {
        return {};
    }
    return addFile(name, source.readAll());
}

// The model is looked up on every pass and must be a ReplayListModel with exactly count rows. A
// list that briefly holds more rows does not count as success. The wait gives up after 10 s.
bool waitForFiles(TFormMain& w, int count) {
    QTreeView* list = TFormMainTest::VirtualExplorerListview1(w);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        auto* model = qobject_cast<library::ReplayListModel*>(list->model());
        if (model && model->rowCount() == count) {
            return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

bool waitForScan(TFormMain& w) {
    library::BackgroundScan* scan = TFormMainTest::scan(w);
    QElapsedTimer timer;
    timer.start();
    // A scan asked for starts once the window is back in its event loop.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (timer.elapsed() < 30000) {
        // The scan counts as done only when no scan runs and the pending-scan timer is idle. A
        // request waiting on that timer would otherwise be missed.
        if (!scan->isRunning() && !TFormMainTest::scanSoon(w)->isActive()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20); // its last rows
            return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

// This returns false when there is no model or when any path yields no valid index. In that case
// the paths before it are already selected.
bool selectFiles(TFormMain& w, const QStringList& paths) {
    QTreeView* list = TFormMainTest::VirtualExplorerListview1(w);
    auto* model = qobject_cast<library::ReplayListModel*>(list->model());
    if (!model) {
        return false;
    }
    list->selectionModel()->clearSelection();
    for (const QString& path : paths) {
        const QModelIndex index = model->index(model->rowOf(path), 0);
        if (!index.isValid()) {
            return false;
        }
        list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return true;
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(10);
    // The flag is set and the timer stopped before the callback runs. A timeout delivered while
    // the callback pumps events therefore cannot answer a second dialog.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_answered) {
            return;
        }
        m_answered = true;
        m_timer.stop();
        m_answer(modal);
    });
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() {
    m_timer.stop();
}

} // namespace uitest
