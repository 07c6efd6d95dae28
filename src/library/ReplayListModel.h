// The file list as a model over the catalogue's rows: one row per replay file, the replay's facts as
// columns, sortable by every column, narrowed by a folder scope, a query and "Hide duplicates".
// Widget-free (Qt Core item model): the window's list view shows it.
#pragma once

#include "ReplayFacts.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace library {

class ReplayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Date, Length, Map, Type, Players, Matchup, Winner, Version, Size, ColumnCount };
    // Each row's absolute path.
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit ReplayListModel(QObject* parent = nullptr);

    // Every row of the catalogue; what is shown follows the scope, the query and the sort order.
    void setRows(QVector<ReplayFacts> rows);
    const QVector<ReplayFacts>& rows() const { return m_rows; }
    // The scope: the files directly in folder, or (wholeLibrary) every row.
    void setScope(const QString& folder, bool wholeLibrary);
    void setQuery(const QString& query);
    void setHideDuplicates(bool hide);
    QString folder() const { return m_folder; }
    bool wholeLibrary() const { return m_wholeLibrary; }
    QString query() const { return m_query; }
    bool hideDuplicates() const { return m_hideDuplicates; }

    QString filePath(int row) const;
    // The shown row of path, or -1.
    int rowOf(const QString& path) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text of a cell (what the list shows).
    static QString text(const ReplayFacts& f, int column);

private:
    void refilter();
    void sortShown();
    QVector<ReplayFacts> m_rows;
    QVector<int> m_shown; // indices into m_rows
    QString m_folder;
    bool m_wholeLibrary = false;
    QString m_query;
    bool m_hideDuplicates = false;
    int m_sortColumn = Name;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace library
