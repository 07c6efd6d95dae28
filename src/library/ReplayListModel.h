// The file list as a model over the catalogue's rows: one row per replay file, the replay's facts as
// columns, sortable by every column, narrowed by a folder scope, a query and "Hide duplicates".
// Widget-free (Qt Core item model): the window's list view shows it.
#pragma once

#include "ReplayFacts.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace library {

class ReplayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Date, Length, Map, Type, Players, Matchup, Winner, Version, Size, ColumnCount };
    // Each row's absolute path.
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit ReplayListModel(QObject* parent = nullptr);

    // Every row of the catalogue; what is shown follows the scope, the query and the sort order.
    // Every change below keeps the views' selection and current row on their files (a layout change,
    // not a reset), so a scan can update the list under the user's selection.
    void setRows(QVector<ReplayFacts> rows);
    const QVector<ReplayFacts>& rows() const { return m_rows; }
    // Adds or replaces the rows of these paths (a scan's batch).
    void updateRows(const QVector<ReplayFacts>& rows);
    // Drops the rows of these paths.
    void removePaths(const QStringList& paths);
    // A file the list must show before any scan has read it (a file opened from outside): it stays
    // through setRows until a scan writes or drops its row.
    void addFile(const ReplayFacts& facts);
    // The row of a renamed file follows it, its facts unchanged.
    void renamePath(const QString& from, const QString& to);
    // The rows of moved files follow them (from, to), their facts unchanged, in one relayout.
    void movePaths(const QVector<QPair<QString, QString>>& moves);
    // The facts of path, or null.
    const ReplayFacts* facts(const QString& path) const;

    // With editable, the Name cell can be edited; an edit asks for the rename with renameRequested
    // and changes nothing itself (whoever renames the file calls renamePath).
    void setEditable(bool editable) { m_editable = editable; }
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
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The text of a cell (what the list shows).
    static QString text(const ReplayFacts& f, int column);

Q_SIGNALS:
    void renameRequested(const QString& path, const QString& newName);

private:
    // Changes the rows with change (may be empty), then filters and sorts again as a layout change
    // that keeps persistent indexes (selection, current row) on their paths.
    void relayout(const std::function<void()>& change = {});
    void reindex();
    void filterShown();
    void sortShown();
    QVector<ReplayFacts> m_rows;
    QHash<QString, int> m_index; // path -> index into m_rows
    QSet<QString> m_pinned;      // rows added by addFile, kept until a scan speaks of them
    QVector<int> m_shown;        // indices into m_rows
    QString m_folder;
    bool m_wholeLibrary = false;
    QString m_query;
    bool m_hideDuplicates = false;
    int m_sortColumn = Name;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_editable = false;
    QHash<QString, QString> m_moved; // the moves relayout is carrying out (from -> to)
};

} // namespace library
