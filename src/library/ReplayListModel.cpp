#include "ReplayListModel.h"

#include "Query.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace library {

ReplayListModel::ReplayListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReplayListModel::setRows(QVector<ReplayFacts> rows) {
    m_rows = std::move(rows);
    refilter();
}

void ReplayListModel::setScope(const QString& folder, bool wholeLibrary) {
    m_folder = QDir::cleanPath(folder);
    m_wholeLibrary = wholeLibrary;
    refilter();
}

void ReplayListModel::setQuery(const QString& query) {
    m_query = query;
    refilter();
}

void ReplayListModel::setHideDuplicates(bool hide) {
    m_hideDuplicates = hide;
    refilter();
}

QString ReplayListModel::filePath(int row) const {
    return row >= 0 && row < m_shown.size() ? m_rows[m_shown[row]].path : QString();
}

int ReplayListModel::rowOf(const QString& path) const {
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
    case Qt::ToolTipRole:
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
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<QString> paths;
    for (const QModelIndex& i : before) {
        paths << filePath(i.row());
    }
    sortShown();
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k) {
        const int row = rowOf(paths[k]);
        after << (row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReplayListModel::sortShown() {
    const int c = m_sortColumn;
    const auto less = [&](int a, int b) {
        const ReplayFacts& x = m_rows[a];
        const ReplayFacts& y = m_rows[b];
        int cmp = 0;
        switch (c) {
        case Date:
            cmp = x.date() < y.date() ? -1 : y.date() < x.date() ? 1 : 0;
            break;
        case Length:
            cmp = x.length < y.length ? -1 : y.length < x.length ? 1 : 0;
            break;
        case Size:
            cmp = x.size < y.size ? -1 : y.size < x.size ? 1 : 0;
            break;
        case Version:
            cmp = x.versionNumber < y.versionNumber   ? -1
                  : y.versionNumber < x.versionNumber ? 1
                  : x.buildNumber < y.buildNumber     ? -1
                  : y.buildNumber < x.buildNumber     ? 1
                                                      : 0;
            break;
        default:
            cmp = QString::compare(text(x, c), text(y, c), Qt::CaseInsensitive);
        }
        if (cmp == 0) {
            cmp = QString::compare(x.path, y.path);
        }
        return m_sortOrder == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    };
    std::stable_sort(m_shown.begin(), m_shown.end(), less);
}

void ReplayListModel::refilter() {
    beginResetModel();
    m_shown.clear();
    const Query q(m_query);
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
        m_shown = withoutDuplicates(m_rows, m_shown);
    }
    sortShown();
    endResetModel();
}

} // namespace library
