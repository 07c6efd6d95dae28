/*
 * Keeps every catalogue row in m_rows, with m_index mapping each path to its position, and builds
 * the visible list m_shown from them by filtering on folder scope, query and duplicate hiding,
 * then sorting. Every change to the rows or the view settings goes through relayout. relayout
 * records the path under each persistent index, applies the change, filters and sorts again, and
 * puts each index back on its path's new row. Erasing or replacing rows requires reindex
 * afterwards; plain appends update m_index directly. Rows pinned by addFile survive setRows until
 * a scan's rows name their path.
 */
#include "ReplayListModel.h"

#include "Query.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace library {

ReplayListModel::ReplayListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReplayListModel::setRows(QVector<ReplayFacts> rows) {
    relayout([&] {
        QVector<ReplayFacts> kept;
        // The pinned rows are copied while m_index still maps the old rows, which is why this
        // happens before m_rows is replaced and reindexed.
        for (const QString& path : std::as_const(m_pinned)) {
            const auto it = m_index.constFind(path);
            if (it != m_index.constEnd()) {
                kept.append(m_rows[*it]);
            }
        }
        m_rows = std::move(rows);
        reindex();
        // A kept row whose path is also in the scan's rows takes the scan's facts and loses its
        // pin. Otherwise it is appended again and stays pinned; for example, a pinned "/r/x.w3g"
        // missing from rows ends up last.
        for (const ReplayFacts& f : kept) {
            if (m_index.contains(f.path)) {
                m_pinned.remove(f.path);
            } else {
                m_index.insert(f.path, static_cast<int>(m_rows.size()));
                m_rows.append(f);
            }
        }
    });
}

void ReplayListModel::updateRows(const QVector<ReplayFacts>& rows) {
    relayout([&] {
        for (const ReplayFacts& f : rows) {
            // Any row a scan writes unpins its path, whether it replaces a row or adds one.
            m_pinned.remove(f.path);
            const auto it = m_index.constFind(f.path);
            if (it != m_index.constEnd()) {
                m_rows[*it] = f;
            } else {
                // Appending leaves every existing index valid, so no reindex is needed here.
                m_index.insert(f.path, static_cast<int>(m_rows.size()));
                m_rows.append(f);
            }
        }
    });
}

void ReplayListModel::removePaths(const QStringList& paths) {
    relayout([&] {
        const QSet<QString> gone(paths.begin(), paths.end());
        for (const QString& p : paths) {
            // Pins are dropped for every listed path, even ones that have no row.
            m_pinned.remove(p);
        }
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [&](const ReplayFacts& f) { return gone.contains(f.path); }),
                     m_rows.end());
        // Erasing shifts the positions of later rows, so the whole index is rebuilt.
        reindex();
    });
}

void ReplayListModel::addFile(const ReplayFacts& facts) {
    // A path that already has a row keeps its facts, is not pinned, and causes no layout change.
    if (m_index.contains(facts.path)) {
        return;
    }
    relayout([&] {
        m_pinned.insert(facts.path);
        m_index.insert(facts.path, static_cast<int>(m_rows.size()));
        m_rows.append(facts);
    });
}

void ReplayListModel::renamePath(const QString& from, const QString& to) {
    movePaths({{from, to}});
}

void ReplayListModel::movePaths(const QVector<QPair<QString, QString>>& moves) {
    QHash<QString, QString> moved;
    for (const auto& [from, to] : moves) {
        // Moves onto the same path and moves of unknown paths are skipped; if none remain, nothing
        // is emitted.
        if (from != to && m_index.contains(from)) {
            moved.insert(from, to);
        }
    }
    if (moved.isEmpty()) {
        return;
    }
    relayout([&] {
        // Another row of a target path is replaced by the file moved there.
        QSet<QString> replaced;
        for (const QString& to : std::as_const(moved)) {
            // A target that is itself moved away in the same batch is kept. For example, a swap
            // a→b, b→a removes nothing, and the two rows exchange paths.
            if (m_index.contains(to) && !moved.contains(to)) {
                replaced.insert(to);
            }
        }
        if (!replaced.isEmpty()) {
            m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                        [&](const ReplayFacts& f) { return replaced.contains(f.path); }),
                         m_rows.end());
        }
        for (ReplayFacts& f : m_rows) {
            if (const auto it = moved.constFind(f.path); it != moved.constEnd()) {
                // A pin follows its file to the new path.
                if (m_pinned.remove(f.path)) {
                    m_pinned.insert(*it);
                }
                f.path = *it;
            }
        }
        // relayout reads m_moved after the change to remap the paths it recorded, then clears it.
        m_moved = moved;
        reindex();
    });
}

const ReplayFacts* ReplayListModel::facts(const QString& path) const {
    const auto it = m_index.constFind(path);
    // The pointer refers into m_rows, so any later change to the rows can leave it dangling.
    return it == m_index.constEnd() ? nullptr : &m_rows[*it];
}

void ReplayListModel::setScope(const QString& folder, bool wholeLibrary) {
    // cleanPath drops a trailing slash, for example "/r/maps/" becomes "/r/maps"; filterShown adds
    // one back to build its prefix.
    m_folder = QDir::cleanPath(folder);
    m_wholeLibrary = wholeLibrary;
    relayout();
}

void ReplayListModel::setQuery(const QString& query) {
    m_query = query;
    relayout();
}

void ReplayListModel::setHideDuplicates(bool hide) {
    m_hideDuplicates = hide;
    relayout();
}

void ReplayListModel::reindex() {
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        m_index.insert(m_rows[i].path, i);
    }
}

QString ReplayListModel::filePath(int row) const {
    // row is a position in the shown list, which m_shown maps to a position in m_rows.
    return row >= 0 && row < m_shown.size() ? m_rows[m_shown[row]].path : QString();
}

int ReplayListModel::rowOf(const QString& path) const {
    // This is a linear search over the shown rows only; a row outside the scope or the query gives
    // -1.
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_rows[m_shown[i]].path == path) {
            return i;
        }
    }
    return -1;
}

int ReplayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int ReplayListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ReplayListModel::text(const ReplayFacts& f, int column) {
    if (column == Name) {
        return f.fileName();
    }
    if (column == Size) {
        // Zero decimals, in traditional (1024-based) units.
        return QLocale::system().formattedDataSize(f.size, 0, QLocale::DataSizeTraditionalFormat);
    }
    if (!f.valid) {
        // An invalid file shows why, where the players would be.
        return column == Players ? f.reason : QString();
    }
    switch (column) {
    case Date:
        return f.date().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    case Length:
        return f.lengthText();
    case Map:
        return f.mapName;
    case Type:
        // For example, "2v2 bnet".
        return f.matchup + QLatin1Char(' ') + f.category;
    case Players:
        return f.playersText();
    case Matchup:
        return f.raceMatchup();
    case Winner:
        return f.winnerText();
    case Version:
        return f.versionText();
    default:
        return QString();
    }
}

QVariant ReplayListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size()) {
        return {};
    }
    const ReplayFacts& f = m_rows[m_shown[index.row()]];
    switch (role) {
    case Qt::DisplayRole:
        return text(f, index.column());
    case Qt::EditRole:
        // The editor starts from the bare file name, which setData compares against.
        return index.column() == Name ? QVariant(f.fileName()) : QVariant();
    case Qt::ToolTipRole:
        // An invalid row shows its reason as the tooltip of every column.
        return f.valid ? (index.column() == Players ? f.playersText() : QVariant()) : QVariant(f.reason);
    case Qt::TextAlignmentRole:
        return index.column() == Length || index.column() == Size
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    case PathRole:
        return f.path;
    default:
        return {};
    }
}

QVariant ReplayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order of these headers must match the Column enum.
    static const char* const kHeaders[ColumnCount] = {"Name",    "Date",    "Length", "Map",     "Type",
                                                      "Players", "Matchup", "Winner", "Version", "Size"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromLatin1(kHeaders[section]);
}

void ReplayListModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    relayout();
}

Qt::ItemFlags ReplayListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid() && index.column() == Name) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool ReplayListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.column() != Name) {
        return false;
    }
    const QString path = filePath(index.row());
    const QString name = value.toString();
    // A rename is requested only when the name changed. The method returns false because the model
    // itself changes nothing until renamePath is called.
    if (!path.isEmpty() && name != m_rows[m_shown[index.row()]].fileName()) {
        Q_EMIT renameRequested(path, name);
    }
    return false;
}

void ReplayListModel::relayout(const std::function<void()>& change) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are taken after layoutAboutToBeChanged, as the layout-change protocol
    // requires.
    const QModelIndexList before = persistentIndexList();
    QStringList paths;
    paths.reserve(before.size());
    for (const QModelIndex& i : before) {
        // Paths are read through the old m_shown before change, filterShown or sortShown alter it.
        paths << filePath(i.row());
    }
    if (change) {
        change();
    }
    if (!m_moved.isEmpty()) {
        // Indexes on a moved file stay on it.
        for (QString& path : paths) {
            if (const auto it = m_moved.constFind(path); it != m_moved.constEnd()) {
                path = *it;
            }
        }
        m_moved.clear();
    }
    filterShown();
    sortShown();
    QHash<QString, int> shownRow;
    if (!before.isEmpty()) {
        shownRow.reserve(m_shown.size());
        for (int r = 0; r < m_shown.size(); ++r) {
            shownRow.insert(m_rows[m_shown[r]].path, r);
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        const int row = shownRow.value(paths[k], -1);
        // An index whose path is no longer shown becomes invalid, so it drops out of the
        // selection.
        after << (row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReplayListModel::sortShown() {
    const int c = m_sortColumn;
    // Texts are made once per row, not once per comparison.
    QVector<QString> keys;
    // Date, Length, Size and Version compare fields; every other column compares its display text,
    // case-insensitively.
    const bool byText = c != Date && c != Length && c != Size && c != Version;
    if (byText) {
        // keys is sized to m_rows and indexed by row position, so the comparator can use the same
        // indices as m_shown.
        keys.resize(m_rows.size());
        for (int i : std::as_const(m_shown)) {
            keys[i] = text(m_rows[i], c);
        }
    }
    const auto three = [](auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; };
    const auto less = [&](int a, int b) {
        const ReplayFacts& x = m_rows[a];
        const ReplayFacts& y = m_rows[b];
        int cmp = 0;
        switch (c) {
        case Date:
            // The packed date orders as the date does.
            cmp = three(x.fileTime, y.fileTime);
            break;
        case Length:
            cmp = three(x.length, y.length);
            break;
        case Size:
            cmp = three(x.size, y.size);
            break;
        case Version:
            cmp = x.versionNumber != y.versionNumber ? three(x.versionNumber, y.versionNumber)
                                                     : three(x.buildNumber, y.buildNumber);
            break;
        default:
            cmp = QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
        }
        if (cmp != 0) {
            // Descending order flips only the column comparison.
            return m_sortOrder == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
        }
        // Rows that tie stand in path order either way.
        return QString::compare(x.path, y.path) < 0;
    };
    // stable_sort keeps ties in their existing order, but the path tie-break already makes the
    // order total.
    std::stable_sort(m_shown.begin(), m_shown.end(), less);
}

void ReplayListModel::filterShown() {
    m_shown.clear();
    const Query q(m_query);
    // The prefix ends in exactly one slash, so "/r/maps" does not also match "/r/maps2/...".
    const QString prefix = m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString& path = m_rows[i].path;
        if (!m_wholeLibrary &&
            !(path.startsWith(prefix) && path.indexOf(QLatin1Char('/'), prefix.size()) < 0)) {
            continue;
        }
        if (q.matches(m_rows[i])) {
            m_shown.append(i);
        }
    }
    if (m_hideDuplicates) {
        // Duplicate hiding works only on rows that are already in scope and match the query.
        m_shown = withoutDuplicates(m_rows, m_shown);
    }
}

} // namespace library
