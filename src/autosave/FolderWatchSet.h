// Auto-saving beside the chosen replay folder: the later clients write LastReplay.w3g into a folder of
// each account (Documents/Warcraft III/BattleNet/<account>/Replays), in whichever Wine prefix the game
// runs. When the user asks for every account's replays, each of those folders is watched too, and
// each game is filed into its own folder's tree.
#pragma once

#include "Settings.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TDirChange;

namespace autosave {

// Whether s asks for every account's replays to be saved (genSaveAllAccounts exactly "1").
bool savesEveryAccount(const Settings& s);

// The replay folders of the later clients in every Wine prefix of the user whose home is home
// (Documents/Warcraft III/Replay of 1.28 to 1.31 and every Documents/Warcraft III/BattleNet/<account>/
// Replays of 1.32 and later, as settings::wine finds them), each once, without chosen (compared by
// the folder itself, so a link to it counts as it). Reads folder listings and the Lutris and Steam
// configuration files, never a prefix's registry.
QStringList laterClientFolders(const QString& home, const QString& chosen);

// A set of replay folders, each watched by a TDirChange of its own, so that one folder that vanishes
// or cannot be watched never holds up the others. Which folders belong to the set is asked of a
// finder, on a thread of the set's own: at start() and again every lookAgainMs. A folder found anew
// is watched from then on; a folder no longer found is let go. A folder that is found only after the
// first look gets one dirChanged at once, because the game may have written its first replay there
// before it was found (and would overwrite it with the next game).
//
//   FolderWatchSet others([=] { return laterClientFolders(QDir::homePath(), chosen); });
//   connect(&others, &FolderWatchSet::dirChanged, this, [&](const QString& folder) {
//       fileLastReplay(settings, folder, renameBusy, options);   // filed into folder's own tree
//   });
//   others.start();
//
// Signals are emitted on the thread that owns the set, which must run an event loop. dirChanged is
// emitted while the folder's watcher waits for it to return, as TDirChange's own.
class FolderWatchSet : public QObject {
    Q_OBJECT

public:
    using Finder = std::function<QStringList()>;

    // How often the finder is asked again by default.
    static constexpr int kLookAgainMs = 30'000;

    explicit FolderWatchSet(Finder finder, QObject* parent = nullptr);
    // Stops every watcher and the finder's thread (see stop()).
    ~FolderWatchSet() override;

    FolderWatchSet(const FolderWatchSet&) = delete;
    FolderWatchSet& operator=(const FolderWatchSet&) = delete;

    // Asks the finder at once (the folders are watched when its answer arrives) and again every
    // lookAgainMs. Does nothing when already started.
    void start(int lookAgainMs = kLookAgainMs);
    // Stops every watcher and the finder's thread; no signal is emitted afterwards. Safe to call more
    // than once.
    void stop();

    // The folders watched now, in the finder's order.
    QStringList folders() const { return m_order; }

    // A pass in folder that had to be skipped (another filing was running): remembered, and handed
    // over again by retrySkipped() once that filing is over.
    void passSkipped(const QString& folder);
    // One dirChanged for each folder remembered by passSkipped that is still watched.
    void retrySkipped();

Q_SIGNALS:
    // One batch of changes in folder (or a folder found after the first look, once).
    void dirChanged(const QString& folder);
    // folder is watched from now on; atStart is true for the folders of the first look.
    void folderAdded(const QString& folder, bool atStart);
    // folder is no longer found and no longer watched.
    void folderDropped(const QString& folder);
    // The watched folder was removed or moved away / is there again (before the finder lets it go).
    void folderGone(const QString& folder);
    void folderBack(const QString& folder);

private:
    void lookLoop(int lookAgainMs);
    void apply(const QStringList& found);
    void letGo(TDirChange* watcher);

    Finder m_finder;
    QMap<QString, TDirChange*> m_watchers; // by folder; owned (children)
    QStringList m_order;
    QSet<QString> m_skipped;
    bool m_firstLook = true;

    std::thread m_looker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false; // guarded by m_mutex
};

} // namespace autosave
