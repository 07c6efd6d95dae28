/*
 * Builds the widgets around the replay list and forwards their input to library::ReplayListModel.
 * LibraryBar passes the search text, the scope and the duplicate switch straight to the model.
 * setFolder and the scope combo both end in applyScope, so a new folder and a scope switch reach
 * the model through the same call. installReplayColumns restores the header's state from QSettings
 * under "<windowName>/ListColumns", falling back to fixed defaults, and writes it back after every
 * move, resize, sort change or hide. LibraryProgress follows the BackgroundScan's progress and
 * finished signals and forwards Cancel to the scan.
 */
#include "LibraryBar.h"

#include "BackgroundScan.h"
#include "Placement.h"
#include "ReplayListModel.h"
#include "SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <memory>

LibraryBar::LibraryBar(library::ReplayListModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_search(new QLineEdit(this)), m_scope(new QComboBox(this)),
      m_hideDuplicates(new QCheckBox(QStringLiteral("Hide duplicates"), this)) {
    setObjectName(QStringLiteral("LibraryBar"));
    m_search->setObjectName(QStringLiteral("LibrarySearch"));
    m_search->setPlaceholderText(QStringLiteral("Search: words, player:, vs:, race:, map:, hero:, type:, "
                                                "matchup:, version:, after:, before:, length:"));
    m_search->setClearButtonEnabled(true);
    m_scope->setObjectName(QStringLiteral("LibraryScope"));
    m_scope->addItems({QStringLiteral("This folder"), QStringLiteral("Whole library")});
    m_hideDuplicates->setObjectName(QStringLiteral("HideDuplicates"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search, 1);
    layout->addWidget(m_scope);
    layout->addWidget(m_hideDuplicates);
    // Each change of the text goes to the model at once, with no delay or batching, so the list
    // narrows per keystroke.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->setQuery(text); });
    // Index 1 of the combo is "Whole library", which applyScope turns into the model's
    // whole-library flag.
    connect(m_scope, &QComboBox::currentIndexChanged, this, [this] { applyScope(); });
    connect(m_hideDuplicates, &QCheckBox::toggled, this, [this](bool on) { m_model->setHideDuplicates(on); });
}

void LibraryBar::setFolder(const QString& folder) {
    m_folder = folder;
    // The scope is re-applied on each folder change, so "This folder" follows the tree's selection
    // immediately.
    applyScope();
}

void LibraryBar::applyScope() {
    // The folder is passed even for the whole library, so switching back to "This folder" needs no
    // new setFolder call.
    m_model->setScope(m_folder, m_scope->currentIndex() == 1);
}

namespace {

QSettings* columnStore() {
    // A new QSettings on each call, owned by the caller; restoring and saving open the same
    // native, per-user store under the program's title.
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, settings::placementCompanyName(),
                         QString::fromLatin1(settings::kProgramTitle));
}

void saveColumns(QHeaderView* header, const QString& windowName) {
    std::unique_ptr<QSettings> store(columnStore());
    // The header state is binary, so it is kept as Base64 text under the window's group.
    store->setValue(windowName + QStringLiteral("/ListColumns"), header->saveState().toBase64());
}

} // namespace

void installReplayColumns(QTreeView* view, const QString& windowName) {
    QHeaderView* header = view->header();
    view->setSortingEnabled(true);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true); // no per-row size queries over thousands of rows
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    {
        std::unique_ptr<QSettings> store(columnStore());
        const QByteArray state =
            QByteArray::fromBase64(store->value(windowName + QStringLiteral("/ListColumns")).toByteArray());
        // An empty or rejected saved state gives the defaults: newest first, Name 160 px wide, and
        // Date as wide as "0000-00-00 00:00" plus 16 px.
        if (state.isEmpty() || !header->restoreState(state)) {
            view->sortByColumn(library::ReplayListModel::Date, Qt::DescendingOrder);
            header->resizeSection(library::ReplayListModel::Name, 160);
            header->resizeSection(library::ReplayListModel::Date,
                                  view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) +
                                      16);
        }
    }
    // Captures the header pointer and a copy of windowName, so the lambda does not depend on the
    // caller's string.
    const auto save = [header, windowName] { saveColumns(header, windowName); };
    // Every change writes the store at once; a drag of a section edge emits sectionResized
    // repeatedly, and each emission writes.
    QObject::connect(header, &QHeaderView::sectionMoved, header, save);
    QObject::connect(header, &QHeaderView::sectionResized, header, save);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, header, save);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is rebuilt on each request, so it always shows the current order and the current
    // hidden columns.
    QObject::connect(header, &QWidget::customContextMenuRequested, header, [header, save](const QPoint& at) {
        QMenu menu(header);
        menu.setObjectName(QStringLiteral("ColumnMenu"));
        QAbstractItemModel* model = header->model();
        // In the order the columns stand.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            QAction* action = menu.addAction(model->headerData(logical, Qt::Horizontal).toString());
            action->setCheckable(true);
            action->setChecked(!header->isSectionHidden(logical));
            // Name is listed checked but disabled, so it can never be hidden from this menu.
            action->setEnabled(logical != library::ReplayListModel::Name);
            QObject::connect(action, &QAction::toggled, header, [header, logical, save](bool on) {
                // Hides or shows the column, then saves right away, because hiding a section emits
                // none of the three signals connected above.
                header->setSectionHidden(logical, !on);
                save();
            });
        }
        // exec blocks until the menu closes; the menu lives on the stack and is destroyed
        // afterwards.
        menu.exec(header->mapToGlobal(at));
    });
}

LibraryProgress::LibraryProgress(library::BackgroundScan* scan, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QToolButton(this)) {
    setObjectName(QStringLiteral("LibraryProgress"));
    // Room for the largest counts, so that the text neither jumps nor is cut while the scan runs.
    m_label->setMinimumWidth(
        m_label->fontMetrics().horizontalAdvance(QStringLiteral("Reading replays 000000/000000")));
    m_bar->setObjectName(QStringLiteral("LibraryProgressBar"));
    m_bar->setMaximumWidth(160);
    m_bar->setTextVisible(false);
    m_cancel->setObjectName(QStringLiteral("LibraryCancel"));
    m_cancel->setText(QStringLiteral("Cancel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    // Hidden until the first progress signal reports outstanding work.
    hide();
    connect(scan, &library::BackgroundScan::progress, this, [this](int done, int total) {
        m_label->setText(QStringLiteral("Reading replays %1/%2").arg(done).arg(total));
        // A total of 0 gives a range of 0..1 instead of 0..0, which QProgressBar would draw as a
        // busy indicator.
        m_bar->setRange(0, std::max(total, 1));
        m_bar->setValue(done);
        // Shown only while work remains: 5/10 shows, 10/10 hides, and 0/0 hides.
        setVisible(total > 0 && done < total);
    });
    connect(scan, &library::BackgroundScan::finished, this, [this] { hide(); });
    // Cancel calls the scan's slot directly; the widget hides once finished or a final progress
    // arrives.
    connect(m_cancel, &QToolButton::clicked, scan, &library::BackgroundScan::cancel);
}

QString LibraryProgress::text() const {
    return m_label->text();
}
