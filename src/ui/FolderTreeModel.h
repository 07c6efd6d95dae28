// The folder tree's model: the folders below one root folder, the root as the single top item.
//
// A folder's subfolders are read when the view first asks for them, by name only (a folder of
// thousands of replays costs one pass over its names, no look at any file). Every folder read is
// watched; a change is read again shortly after, and only the subfolders that came or went change
// rows, so the view keeps its expanded folders and its current item.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTimer;

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The full path of an item (the same role number as a file system model's).
    static constexpr int FilePathRole = Qt::UserRole + 1;

    explicit FolderTreeModel(const QString& root, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QString rootPath() const;
    // The item of a folder at or below the root (its parents read on the way), or an invalid index.
    QModelIndex index(const QString& path);
    QString filePath(const QModelIndex& index) const;

    // With read-only off, a folder's name (the root's excepted) can be edited: the folder is renamed.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A folder was renamed through the model: its parent's path, the old and the new name.
    void fileRenamed(const QString& path, const QString& oldName, const QString& newName);

private:
    struct Node {
        QString name; // the root's is its full path
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool listed = false; // children read
    };

    QString pathOf(const Node* node) const;
    QModelIndex indexOf(Node* node) const;
    static Node* nodeOf(const QModelIndex& index);
    static Node* childNamed(const Node* node, const QString& name);
    int rowOf(const Node* node) const;
    // Reads a folder's subfolders for the first time, or again: rows come and go to match.
    void list(Node* node);
    // The node of a folder at or below the root, or null; with read, its parents are read on the way.
    Node* find(const QString& path, bool read);
    // The watch of a folder read and of every folder read below it, on or off.
    void setWatched(Node* node, bool watched);
    // The changed folders' subfolders are read again.
    void relistChanged();
    std::vector<std::unique_ptr<Node>>::iterator insertionPoint(Node* parent, const QString& name);

    std::unique_ptr<Node> m_root;
    QFileSystemWatcher* m_watcher;
    QTimer* m_changed;
    QSet<QString> m_changedFolders;
    QIcon m_folderIcon;
    bool m_readOnly = true;
};
