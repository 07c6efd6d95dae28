// The main window: its parts, the folder tree and file list, and the summary of the selected replay.
#include "Wc3Main.h"

#include "AboutForm.h"
#include "ActionsForm.h"
#include "AutoSave.h"
#include "AutoSaveText.h"
#include "ChatForm.h"
#include "DirChange.h"
#include "ElidedLabel.h"
#include "FolderTreeModel.h"
#include "GameCommand.h"
#include "HerosForm.h"
#include "ImageLists.h"
#include "LibraryBar.h"
#include "MailQueue.h"
#include "MapPreview.h"
#include "Naming.h"
#include "PlayerLadderSearchForm.h"
#include "ReplayListModel.h"
#include "ReplayText.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "TAZLocationStore.h"
#include "TrayActivation.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Replay texts are byte strings: valid UTF-8 shows as UTF-8, anything else byte by byte as Latin-1.
// Role of the image index a PlayerView cell shows (colour square or race mark), for the views' users.
constexpr int kImageIndexRole = Qt::UserRole + 1;

QTableWidget* makeReportList(QWidget* parent, const char* name, const QStringList& columns,
                             const QList<int>& widths) {
    // A read-only table whose rows are selected one whole row at a time. Widths are applied only
    // for as many columns as widths has; other columns keep the default width.
    auto* view = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setHorizontalHeaderLabels(columns);
    // Lets the header's first column be as narrow as the 25 pixels the player list gives it.
    view->horizontalHeader()->setMinimumSectionSize(16);
    for (int i = 0; i < widths.size(); ++i) {
        view->setColumnWidth(i, widths[i]);
    }
    view->setShowGrid(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    // Row height is the font's line height plus 4 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setIconSize(QSize(16, 16));
    view->setWordWrap(false);
    return view;
}

// The table takes ownership of the item once it is set into a cell.
QTableWidgetItem* textItem(const QString& text) {
    return new QTableWidgetItem(text);
}

} // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
    // Must be set before the placement store is made below: the store reads the window's
    // objectName to pick its stored group.
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("KESTA By Marvek"));
    setWindowIcon(ui::appIcon());
    // Designed bounds; the placement store below overrides them.
    setGeometry(313, 253, 800, 580);

    m_images = ui::ImageList2();
    buildToolBar();
    buildViews();
    buildMenus();
    // RegSaver restores the placement of group "FormMain" now and saves it when the window goes.
    auto* regSaver = new TAZLocationStore(this);
    regSaver->setObjectName(QStringLiteral("RegSaver"));
    // Replaces the company name the store set in its constructor with the program's constant; this
    // value is shared by every placement store.
    regSaver->setCompanyName(QString::fromLatin1(settings::kCompanyName));
    // Runs after the store, so the settings are loaded and the tree is rooted at a window that
    // already has its restored size.
    FormCreate();
    buildContextMenus();
}

TFormMain::~TFormMain() {
    // FormDestroy returns at once when it has already run, so an earlier call elsewhere leaves
    // nothing to repeat here.
    FormDestroy();
}

void TFormMain::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    // Keeps the toolbar from being hidden through the main window's context menu.
    ToolBar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    const QList<QPixmap> images = ui::ImageList1();
    auto button = [&](const char* name, const QString& hint, int image) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        // value() gives an empty pixmap for an index past the end of the image list, so a missing
        // image shows as an empty icon.
        b->setIcon(QIcon(images.value(image)));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton3 = button("ToolButton3", QStringLiteral("Rename all selected replays"), 0);
    ToolBar1->addSeparator();
    ToolButton6 = button("ToolButton6", QStringLiteral("Settings"), 2);
    ToolBar1->addSeparator();
    ToolButton12 = button("ToolButton12", QStringLiteral("Refresh directory tree"), 6);
    ToolBar1->addSeparator();
    ToolButton4 = button("ToolButton4", QStringLiteral("About"), 1);
    // The wide gap sets the three buttons that work on the shown replay apart.
    auto* gap = new QWidget(ToolBar1);
    // Only a fixed-width spacer, not a button, despite its name.
    gap->setObjectName(QStringLiteral("ToolButton7"));
    gap->setFixedWidth(128);
    ToolBar1->addWidget(gap);
    ToolButton5 = button("ToolButton5", QStringLiteral("Player Actions"), 3);
    ToolButton5->setText(QStringLiteral("Actions"));
    ToolBar1->addSeparator();
    ToolButton9 = button("ToolButton9", QStringLiteral("In game chat"), 4);
    ToolBar1->addSeparator();
    ToolButton11 = button("ToolButton11", QStringLiteral("Player ladder lookup"), 5);

    // Buttons and slots are paired by object, not by name: ToolButton3 runs ToolButton1Click and
    // ToolButton4 runs ToolButton3Click.
    connect(ToolButton3, &QToolButton::clicked, this, &TFormMain::ToolButton1Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TFormMain::ToolButton6Click);
    connect(ToolButton12, &QToolButton::clicked, this, &TFormMain::ToolButton12Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFormMain::ToolButton3Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TFormMain::ToolButton5Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TFormMain::ToolButton9Click);
    connect(ToolButton11, &QToolButton::clicked, this, &TFormMain::ToolButton11Click);
}

void TFormMain::buildViews() {
    // Made without a parent; the splitter below takes it over.
    VirtualExplorerTreeview1 = new QTreeView;
    VirtualExplorerTreeview1->setObjectName(QStringLiteral("VirtualExplorerTreeview1"));
    VirtualExplorerTreeview1->setHeaderHidden(true);
    VirtualExplorerTreeview1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VirtualExplorerTreeview1->setUniformRowHeights(true);

    VirtualExplorerListview1 = new QTreeView;
    VirtualExplorerListview1->setObjectName(QStringLiteral("VirtualExplorerListview1"));
    VirtualExplorerListview1->setRootIsDecorated(false);
    VirtualExplorerListview1->setItemsExpandable(false);
    VirtualExplorerListview1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VirtualExplorerListview1->setSelectionBehavior(QAbstractItemView::SelectRows);
    VirtualExplorerListview1->setUniformRowHeights(true);
    VirtualExplorerListview1->setAllColumnsShowFocus(true);
    // The search bar above the list, the library's model and scan behind it.
    QWidget* listPanel = buildLibrary();

    auto* left = new QSplitter(Qt::Vertical);
    left->setObjectName(QStringLiteral("Splitter1"));
    left->addWidget(VirtualExplorerTreeview1);
    left->addWidget(listPanel);
    left->setSizes({192, 300});
    // Only the list panel grows when the left column gets taller; the folder tree keeps its
    // height.
    left->setStretchFactor(1, 1);

    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // 258 pixels is the 256-pixel map image plus the 1-pixel margin on each side set below.
    Panel1->setFixedSize(258, 258);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(256, 256);
    Image2->setScaledContents(true);
    Image2->setAlignment(Qt::AlignCenter);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(Image2, 0, Qt::AlignCenter);

    MainView =
        makeReportList(nullptr, "MainView", {QStringLiteral("Key"), QStringLiteral("Value")}, {100, 150});

    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("Panel2"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(2);
    topLayout->addWidget(Panel1, 0, Qt::AlignTop);
    topLayout->addWidget(MainView, 1);
    // Tall enough for the 258-pixel map panel plus a little room.
    top->setMinimumHeight(260);

    PlayerView =
        makeReportList(nullptr, "PlayerView",
                       {QString(), QStringLiteral("Name"), QStringLiteral("Race"), QStringLiteral("Team"),
                        QStringLiteral("HCap"), QStringLiteral("Type"), QStringLiteral("Result")},
                       {25, 200, 60, 45, 45, 65, 60});
    PlayerView->setToolTip(
        QStringLiteral("Double click or right click name for ladder info. Space bar for hero usage."));
    PlayerView->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* right = new QSplitter(Qt::Vertical);
    right->setObjectName(QStringLiteral("Splitter3"));
    right->addWidget(top);
    right->addWidget(PlayerView);
    right->setSizes({260, 200});
    right->setStretchFactor(1, 1);
    // The summary pane cannot be dragged shut; only the player list below it can shrink.
    right->setCollapsible(0, false);

    auto* columns = new QSplitter(Qt::Horizontal, this);
    columns->setObjectName(QStringLiteral("Splitter2"));
    columns->addWidget(left);
    columns->addWidget(right);
    // 255 + 545 = 800, the window's designed width.
    columns->setSizes({255, 545});
    columns->setStretchFactor(1, 1);
    setCentralWidget(columns);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusPanel = new ui::ElidedLabel(StatusBar1); // a long message never widens the window
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusBar1->addWidget(m_statusPanel, 1);
    // m_libraryProgress is not made in this function; it has to exist by the time buildLibrary
    // above has run.
    StatusBar1->addPermanentWidget(m_libraryProgress); // a scan's count, bar and Cancel
    setStatusBar(StatusBar1);

    // Focus follows the mouse over the four views; the mouse moves arrive at their viewports.
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{
             VirtualExplorerTreeview1, VirtualExplorerListview1, MainView, PlayerView}) {
        view->viewport()->setMouseTracking(true);
        // Mouse moves arrive at a view's viewport, not at the view, so each viewport is filtered;
        // eventFilter then gives focus to the view that owns it.
        view->viewport()->installEventFilter(this);
    }
    // Key presses arrive at the views themselves, so these two are filtered as well, for the keys
    // that eventFilter forwards.
    VirtualExplorerListview1->installEventFilter(this);
    PlayerView->installEventFilter(this);

    connect(VirtualExplorerListview1, &QTreeView::doubleClicked, this,
            &TFormMain::VirtualExplorerListview1DblClick);
    // Tied to the list's selection model as it is now; a model that replaces it later brings a new
    // selection model without this connection.
    connect(VirtualExplorerListview1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormMain::VirtualExplorerListview1Change);
    connect(PlayerView, &QTableWidget::cellDoubleClicked, this, &TFormMain::PlayerViewDblClick);
    connect(PlayerView, &QTableWidget::itemSelectionChanged, this, &TFormMain::PlayerViewSelectItem);
    connect(PlayerView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(PlayerView->viewport()->mapToGlobal(pos)); });
}

void TFormMain::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Open1 = PopupMenu1->addAction(QStringLiteral("&Open"));
    Open1->setObjectName(QStringLiteral("Open1"));
    Exit1 = PopupMenu1->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Open1, &QAction::triggered, this, &TFormMain::Open1Click);
    connect(Exit1, &QAction::triggered, this, &TFormMain::Exit1Click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    QAction** items[] = {&Lordaeron, &Azeroth, &Northrend, &Kalimdor};
    const QStringList& names = settings::gatewayNames();
    // One action per gateway name, at most four. With fewer names, the remaining action pointers
    // are not filled in here.
    for (int i = 0; i < 4 && i < names.size(); ++i) {
        *items[i] = PopupMenu2->addAction(QLatin1Char('&') + names[i]);
        (*items[i])->setObjectName(names[i]);
    }
    // The default action marks the current gateway; gateway() reads it back.
    PopupMenu2->setDefaultAction(Lordaeron);
    // Connected to the whole menu, so choosing any of its actions, W3Champions included, reaches
    // LordaeronClick.
    connect(PopupMenu2, &QMenu::triggered, this, &TFormMain::LordaeronClick);
    PopupMenu2->addSeparator();
    W3Champions = PopupMenu2->addAction(QStringLiteral("W3Champions"));
    W3Champions->setObjectName(QStringLiteral("W3Champions"));
    connect(W3Champions, &QAction::triggered, this, &TFormMain::W3ChampionsClick);
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] {
        const SlotEntry* entry = selectedSlotEntry();
        // Re-evaluated each time the menu opens. It needs a selected slot with a player that is
        // human, and a link that can be built from the player's name.
        W3Champions->setEnabled(
            entry && entry->player && entry->isHuman() &&
            TFormPlayerLadderSearch::w3championsUrl(naming::replayText(entry->player->name)).isValid());
    });
}

void TFormMain::FormCreate() {
    // Must come first: it sets the gateway and m_replayFolder, which rootTree reads next.
    LoadSettings();
    // The system's message font: the application's default font here.
    setFont(QApplication::font());
    rootTree();

    TrayIcon = new QSystemTrayIcon(ui::appIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("KESTA By Marvek"));
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TFormMain::YNCallBack);
    // The desktop shows the attached menu itself (a StatusNotifierItem tray only ever shows this one).
    TrayIcon->setContextMenu(PopupMenu1);
    // Worked out once here; YNCallBack can then tell whether single clicks must restore the
    // window.
    m_trayStatusNotifier = ui::trayUsesStatusNotifier();
    if (trayAvailable()) {
        TrayIcon->show();
    }
    // Minimise and restore: changeEvent sends a minimised window to the tray; MyRestore brings it back.

    // The network library (mail forwarding), and the queue that mails filed replays in the background.
    if (!autosave::startMailLibrary()) {
        QMessageBox::critical(this, QApplication::applicationName(),
                              QStringLiteral("Couldn't initialize WinSock!"), QMessageBox::Ok);
    }
    // The queue is made and started even when the mail library failed to start; the message box
    // only reports the failure.
    m_mail = std::make_unique<autosave::MailQueue>();
    m_mail->setSettings(settings);
    // Connected before start, so a failure reported as soon as the queue starts is not lost.
    connect(m_mail.get(), &autosave::MailQueue::mailFailed, this,
            [this](const QString& path, const QString& error, int tries, bool dropped) {
                // Every failed try in the status bar; the tray only when the mail is given up.
                const QString text = view::mailFailureText(path, error, tries, dropped);
                if (dropped) {
                    showAutoSaveProblem(text);
                } else {
                    setStatusText(text);
                }
            });
    m_mail->start();
    // The replay-folder watcher, last: an unwatchable folder means no auto-save and no message.
    startWatcher();
}

void TFormMain::createSecondaryWindows() {
    FormPlayerLadderSearch = new TFormPlayerLadderSearch(this);
    FormPlayerLadderSearch->setLadderHost(settings.genLadderHost);
    // The dialog starts on the gateway that is current when it is made.
    FormPlayerLadderSearch->setGateway(gateway());
    // The gateway chosen in the dialog becomes the current gateway once the dialog hides.
    connect(FormPlayerLadderSearch, &TFormPlayerLadderSearch::gatewayChanged, this, &TFormMain::setGateway);
    FormHeros = new TFormHeros(this);
    FormHeros->setAttribute(Qt::WA_ShowWithoutActivating); // Space shows it, the list keeps the keys
}

void TFormMain::FormDestroy() {
    if (m_destroyed) {
        return;
    }
    // Set first, so that a call made while shutting down returns at once.
    m_destroyed = true;
    stopWatcher();
    // Frees the parsed replay before the tray icon and settings are dealt with.
    currentReplay.reset();
    if (TrayIcon) {
        TrayIcon->hide();
    }
    // Only the current gateway is written here; the other settings are written by SaveSettings.
    SaveGateway();
    if (m_mail) {
        m_mail->stop(); // a mail in progress stays queued for the next start
    }
}

void TFormMain::LoadSettings() {
    QString gw;
    QStringList notices; // a store that cannot be read, a password to enter again
    settings::readStore(settings, gw, &notices);
    if (!notices.isEmpty()) {
        // All notices share one status line, joined by spaces.
        setStatusText(notices.join(QLatin1Char(' ')));
    }
    // An empty gateway, or "0", leaves the default gateway chosen in buildMenus.
    setGateway(gw);
    m_replayFolder = settings::replayFolder(settings);
}

void TFormMain::SaveSettings() {
    settings::writeStore(settings, gateway());
}

void TFormMain::SaveGateway() {
    settings::writeGateway(gateway());
}

QString TFormMain::gateway() const {
    const QAction* item = PopupMenu2 ? PopupMenu2->defaultAction() : nullptr;
    // Empty when the menu is not built yet or has no default action.
    return item ? item->objectName() : QString();
}

void TFormMain::setGateway(const QString& name) {
    // "0" counts as no gateway. A name that matches no action also leaves the current gateway as
    // it was.
    if (name.isEmpty() || name == QLatin1String("0")) {
        return;
    }
    for (QAction* item : PopupMenu2->actions()) {
        if (item->objectName() == name) {
            PopupMenu2->setDefaultAction(item);
            return;
        }
    }
}

void TFormMain::setReplayFolder(const QString& folder) {
    if (folder == m_replayFolder) {
        // The same replay folder rescans only when the further library folders differ from those
        // of the last scan.
        if (m_scanFolders != libraryFolders()) { // the further library folders changed
            scanLibrary();
        }
        return;
    }
    m_replayFolder = folder;
    rootTree();
    // TrayIcon is made in FormCreate, which starts the watcher itself; before that, only the tree
    // is re-rooted.
    if (TrayIcon) { // after FormCreate: the watcher follows the folder
        startWatcher();
    }
}

void TFormMain::rootTree() {
    m_treeRoot = QDir::homePath();
    // The home folder is used when no replay folder is set or it is not an existing folder; a
    // relative folder is made absolute.
    if (!m_replayFolder.isEmpty() && QFileInfo(m_replayFolder).isDir()) {
        m_treeRoot = QFileInfo(m_replayFolder).absoluteFilePath();
    }
    // The list goes back to the root whenever the tree is re-rooted.
    m_listFolder = m_treeRoot;
    buildModels();
}

void TFormMain::buildModels() {
    FolderTreeModel* oldDirs = m_dirModel;
    // The new model is made before the old one goes, so the view never shows a deleted model.
    m_dirModel = new FolderTreeModel(m_treeRoot, this);
    QItemSelectionModel* oldTreeSelection = VirtualExplorerTreeview1->selectionModel();
    VirtualExplorerTreeview1->setModel(m_dirModel);
    // Setting a model does not delete the view's previous selection model, so it is deleted here
    // once it is replaced.
    delete oldTreeSelection;
    connect(VirtualExplorerTreeview1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { treeCurrentChanged(current); });
    // Deleted only after the view has been moved to the new model.
    delete oldDirs;

    // Open the tree at the folder the list showed (the root at first).
    QString folder = m_listFolder;
    // The folder is kept only if it exists and is the root or lies under it. The prefix ends in
    // '/' so that the root "/r/Replays" does not take in "/r/ReplaysOld". A root of "/" already
    // ends in one.
    if (!QFileInfo(folder).isDir() ||
        !(folder == m_treeRoot ||
          folder.startsWith(m_treeRoot.endsWith(QLatin1Char('/')) ? m_treeRoot
                                                                  : m_treeRoot + QLatin1Char('/')))) {
        folder = m_treeRoot;
    }
    const QModelIndex rootItem = m_dirModel->index(m_treeRoot);
    m_dirModel->fetchMore(rootItem); // the root's folders show at once, even before the window does
    VirtualExplorerTreeview1->expand(rootItem);
    const QModelIndex current = m_dirModel->index(folder);
    // A folder the model has no index for leaves the root current, while the list still shows that
    // folder.
    VirtualExplorerTreeview1->setCurrentIndex(current.isValid() ? current : rootItem);
    showFolder(folder);
    // The list is read again too: the catalogue's rows, then whatever changed on disk.
    scanLibrary(true);
}

void TFormMain::treeCurrentChanged(const QModelIndex& current) {
    if (!current.isValid()) {
        return;
    }
    // Indexes without a path are ignored, so the list keeps its folder.
    const QString path = m_dirModel->filePath(current);
    if (!path.isEmpty()) {
        showFolder(path);
    }
}

QStringList TFormMain::GetSelectedPaths() const {
    QModelIndexList rows = VirtualExplorerListview1->selectionModel()->selectedRows(0);
    // selectedRows comes in the order rows were selected; sorting by row gives the paths in list
    // order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : rows) {
        const QString path = m_listModel->filePath(index.row());
        if (!path.isEmpty()) {
            // Rows the list model has no path for are left out.
            paths << path;
        }
    }
    return paths;
}

const SlotEntry* TFormMain::playerRowEntry(int row) const {
    const QTableWidgetItem* item = PlayerView->item(row, 0);
    // Reads back the pointer addPlayerRow stored in column 0; null when the row has no item.
    // showSummary clears all rows before a new replay's rows are added.
    return item ? reinterpret_cast<const SlotEntry*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

const SlotEntry* TFormMain::selectedSlotEntry() const {
    const QList<QTableWidgetItem*> items = PlayerView->selectedItems();
    // The first selected cell's row; the player list selects one whole row at most.
    return items.isEmpty() ? nullptr : playerRowEntry(items.first()->row());
}

QString TFormMain::statusText() const {
    return m_statusPanel->text();
}

void TFormMain::setStatusText(const QString& text) {
    m_statusPanel->setText(text);
}

void TFormMain::VirtualExplorerListview1Change() {
    const QStringList paths = GetSelectedPaths();
    if (paths.isEmpty()) {
        return;
    }
    // Only the first selected replay, in list order, is summarised.
    const QString& path = paths.first();
    // A file that has gone, or the replay already shown, is not read again.
    if (!QFileInfo::exists(path) || path == currentReplayPath) {
        return;
    }
    // The old replay is freed before the new one is parsed, so two are never held at once.
    currentReplay.reset();
    currentReplayPath = path;
    // The path is converted to the local file-name encoding for the parser.
    currentReplay = std::make_unique<Wc3Info>(QFile::encodeName(path).toStdString());
    showSummary(*currentReplay);
    // showSummary has already left the views empty for a replay that was refused; the reason goes
    // to the status bar.
    if (currentReplay->refusal != Refusal::None) {
        setStatusText(QStringLiteral(" Not read: ") + QString::fromStdString(currentReplay->refusalText()));
    }
}

void TFormMain::PlayerViewSelectItem() {
    if (FormHeros) {
        // Does nothing until createSecondaryWindows has made the hero window.
        herosPlayerViewSelectItem(*FormHeros, currentReplay.get(), selectedSlotEntry());
    }
}

void TFormMain::showSummary(const Wc3Info& info) {
    MainView->setRowCount(0);
    PlayerView->setRowCount(0);
    // Both lists are emptied first, so an invalid or empty replay leaves them blank.
    if (!info.valid || info.data.empty()) {
        return;
    }
    ui::showMapPreview(Image2, info, settings::InstallPath());
    Image2->setToolTip(naming::replayText(replay::mapName(info)));
    for (const view::InfoRow& row : view::mainViewRows(info)) {
        addInfoRow(naming::replayText(row.key), naming::replayText(row.value));
    }
    for (const view::PlayerRow& row : view::playerViewRows(info)) {
        addPlayerRow(row);
    }
}

void TFormMain::addInfoRow(const QString& key, const QString& value) {
    const int row = MainView->rowCount();
    // Rows are appended in the order mainViewRows gives them.
    MainView->insertRow(row);
    MainView->setItem(row, 0, textItem(key));
    MainView->setItem(row, 1, textItem(value));
}

void TFormMain::addPlayerRow(const view::PlayerRow& row) {
    const int r = PlayerView->rowCount();
    PlayerView->insertRow(r);
    auto* mark = textItem(QString());
    // Column 0 carries the slot's pointer as an integer (read back by playerRowEntry) and the
    // colour image index.
    mark->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(row.entry)));
    mark->setData(kImageIndexRole, row.colorImage);
    // An index outside the image list, such as -1, leaves the cell without an icon but still
    // stores the index.
    if (row.colorImage >= 0 && row.colorImage < m_images.size()) {
        mark->setIcon(QIcon(m_images[row.colorImage]));
    }
    PlayerView->setItem(r, 0, mark);
    auto* name = textItem(naming::replayText(row.name));
    // The name cell keeps the race image index and shows it as its icon when the index is in
    // range.
    name->setData(kImageIndexRole, row.raceImage);
    if (row.raceImage >= 0 && row.raceImage < m_images.size()) {
        name->setIcon(QIcon(m_images[row.raceImage]));
    }
    PlayerView->setItem(r, 1, name);
    PlayerView->setItem(r, 2, textItem(naming::replayText(row.race)));
    PlayerView->setItem(r, 3, textItem(naming::replayText(row.team)));
    PlayerView->setItem(r, 4, textItem(naming::replayText(row.hcap)));
    PlayerView->setItem(r, 5, textItem(naming::replayText(row.type)));
    PlayerView->setItem(r, 6, textItem(naming::replayText(row.result)));
}

void TFormMain::ControlMouseMove(QWidget* sender) {
    // Focus moves only when it is elsewhere, so moves within a view that already has focus cause
    // no focus changes.
    if (sender && focusWidget() != sender) {
        sender->setFocus(Qt::MouseFocusReason);
    }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{
                 VirtualExplorerTreeview1, VirtualExplorerListview1, MainView, PlayerView}) {
            // Finds the view whose viewport got the move; views not in the list are ignored.
            if (watched == view->viewport()) {
                ControlMouseMove(view);
                break;
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter, Space and Escape are passed on as their character codes; any other key
        // gives 0 and is not forwarded.
        int code = 0;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            code = 13;
        } else if (key == Qt::Key_Space) {
            code = 32;
        } else if (key == Qt::Key_Escape) {
            code = 27;
        }
        // Enter that ends an in-place rename is passed on from the editor to the list as well; it
        // belongs to the editor, so it starts no game.
        const bool editing = VirtualExplorerListview1->indexWidget(VirtualExplorerListview1->currentIndex());
        // List keys are forwarded only while no editor is open on the list's current index;
        // player-list keys are always forwarded.
        if (code != 0 && watched == VirtualExplorerListview1 && !editing) {
            VirtualExplorerListview1KeyPress(code);
        } else if (code != 0 && watched == PlayerView) {
            PlayerViewKeyPress(code);
        }
    }
    // The base class decides the return value, so the filter does not itself hold back the event,
    // and the views still get their keys and moves.
    return QMainWindow::eventFilter(watched, event);
}
