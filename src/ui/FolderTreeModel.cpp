/*
 * A lazily read model of the folders under one root path, shown as a single top row for the root.
 * Each Node owns its children through unique_ptr and points back to its parent; model indexes
 * carry the Node pointer, and a full path is rebuilt by walking up the parents. A folder is read
 * by list when a view fetches it or find needs a child, its children kept in natural order, and
 * then watched; watcher reports are gathered and the changed folders already read are reread, rows
 * being removed and inserted one at a time. Renames through setData move the folder on disk, move
 * its row and watch it again under the new paths.
 */
#include "FolderTreeModel.h"

#include "EntryName.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace {

// Folder names in the order people count: digits by their number ("2" before "10"), the rest without
// regard to case, whatever the locale.
int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // A run of digits on both sides is compared as a whole number: "file2" against "file10"
        // reaches "2" and "10", and the shorter run, 1 digit against 2, sorts first.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit()) {
                ++ie;
            }
            while (je < b.size() && b[je].isDigit()) {
                ++je;
            }
            // Compared as numbers by their digits without leading zeros: any length.
            QStringView x = QStringView(a).mid(i, ie - i), y = QStringView(b).mid(j, je - j);
            // At least one digit is kept, so "000" becomes "0", and "007" ties with "7" and moves
            // past both runs.
            while (x.size() > 1 && x.front() == u'0') {
                x = x.mid(1);
            }
            while (y.size() > 1 && y.front() == u'0') {
                y = y.mid(1);
            }
            if (x.size() != y.size()) {
                return x.size() < y.size() ? -1 : 1;
            }
            if (const int c = x.compare(y); c != 0) {
                return c;
            }
            i = ie;
            j = je;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One name ran out first, so it is a prefix of the other and sorts first: "ab" before "abc".
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return a.compare(b); // names that differ only in case or zeros: a fixed order all the same
}

bool naturalLess(const QString& a, const QString& b) {
    return naturalCompare(a, b) < 0;
}

// A burst of changes in a watched folder (filing moving thousands of files out of it) is read once
// this long after its first change.
constexpr int kChangeDelayMs = 200;

} // namespace

FolderTreeModel::FolderTreeModel(const QString& root, QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()), m_watcher(new QFileSystemWatcher(this)),
      m_changed(new QTimer(this)), m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon)) {
    // Only the root's name holds a full, cleaned, absolute path; every other node holds a single
    // folder name.
    m_root->name = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    m_changed->setSingleShot(true);
    m_changed->setInterval(kChangeDelayMs);
    connect(m_changed, &QTimer::timeout, this, [this] { relistChanged(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // The paths go into a set, so a folder reported many times within one burst is read only
        // once.
        m_changedFolders.insert(path);
        if (!m_changed->isActive()) {
            m_changed->start();
        }
    });
}

FolderTreeModel::~FolderTreeModel() = default;

QString FolderTreeModel::rootPath() const {
    return m_root->name;
}

QString FolderTreeModel::pathOf(const Node* node) const {
    // The root's name may already end with '/' (a root such as "/"), which is why no second slash
    // is added: root "/" and child "home" give "/home".
    if (!node->parent) {
        return node->name;
    }
    const QString parent = pathOf(node->parent);
    return parent.endsWith(u'/') ? parent + node->name : parent + u'/' + node->name;
}

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) {
    return static_cast<Node*>(index.internalPointer());
}

// A linear search of the siblings; the node must be among its parent's children.
int FolderTreeModel::rowOf(const Node* node) const {
    if (!node->parent) {
        return 0;
    }
    const auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<Node>& n) { return n.get() == node; });
    return static_cast<int>(it - siblings.begin());
}

QModelIndex FolderTreeModel::indexOf(Node* node) const {
    return createIndex(rowOf(node), 0, node);
}

FolderTreeModel::Node* FolderTreeModel::find(const QString& path, bool read) {
    // The path is cleaned the same way as the root, so "/data/a/../b" under root "/data" walks
    // just "b"; a path outside the root gives nullptr.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString& root = m_root->name;
    if (clean == root) {
        return m_root.get();
    }
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (!clean.startsWith(prefix)) {
        return nullptr;
    }
    Node* node = m_root.get();
    for (const QString& name : clean.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts)) {
        Node* child = childNamed(node, name);
        // With read set, a missing child triggers a listing if the folder was never read, or if
        // the disk has a folder of that name that the last reading did not see. With read unset,
        // only nodes already known are found.
        if (!child && read && (!node->listed || QFileInfo(pathOf(node) + u'/' + name).isDir())) {
            // Not read yet, or made since the folder was read and before its change is reported.
            list(node);
            child = childNamed(node, name);
        }
        if (!child) {
            return nullptr;
        }
        node = child;
    }
    return node;
}

QModelIndex FolderTreeModel::index(const QString& path) {
    Node* node = find(path, true);
    return node ? indexOf(node) : QModelIndex();
}

FolderTreeModel::Node* FolderTreeModel::childNamed(const Node* node, const QString& name) {
    const auto it = std::find_if(node->children.begin(), node->children.end(),
                                 [&name](const std::unique_ptr<Node>& n) { return n->name == name; });
    return it == node->children.end() ? nullptr : it->get();
}

QString FolderTreeModel::filePath(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? pathOf(nodeOf(index)) : QString();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The top level has exactly one row, the root node; under any other parent, row indexes into
    // that node's children.
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 ? createIndex(0, 0, m_root.get()) : QModelIndex();
    }
    const Node* node = nodeOf(parent);
    return row < static_cast<int>(node->children.size()) ? createIndex(row, 0, node->children[row].get())
                                                         : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    Node* up = nodeOf(child)->parent;
    // The root item has no parent, so its parent index is invalid.
    return up ? indexOf(up) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        // The invisible top holds just the root row; a column other than 0 has no rows.
        return 1;
    }
    return parent.column() == 0 ? static_cast<int>(nodeOf(parent)->children.size()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return true;
    }
    const Node* node = nodeOf(parent);
    // A folder not read yet may have subfolders: it can be opened, and is read then.
    return !node->listed || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    // list sets listed, so each folder is fetched this way at most once.
    return parent.isValid() && !nodeOf(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        list(nodeOf(parent));
    }
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!node->parent) {
            // The root is shown by its last component; for a root like "/" that component is
            // empty, so the whole path is shown.
            const QString name = QFileInfo(node->name).fileName();
            return name.isEmpty() ? node->name : name;
        }
        return node->name;
    case Qt::DecorationRole:
        return m_folderIcon;
    case FilePathRole:
        return pathOf(node);
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The root row is never editable, and no row is while m_readOnly is set.
    if (!m_readOnly && nodeOf(index)->parent) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    Node* node = nodeOf(index);
    const QString oldName = node->name;
    // Surrounding spaces are trimmed; the unchanged name succeeds without touching the disk.
    const QString newName = value.toString().trimmed();
    if (newName == oldName) {
        return true;
    }
    const QString folder = pathOf(node->parent);
    if (!ui::isFreeEntryName(QDir(folder), newName)) {
        return false;
    }
    // Watches are registered by path, so those of the folder and all its read subfolders are taken
    // off before the paths change, and restored if the rename fails.
    setWatched(node, false); // by the old paths; watched again by the new ones
    if (!QDir(folder).rename(oldName, newName)) {
        setWatched(node, true);
        return false;
    }
    Node* up = node->parent;
    const QModelIndex parentIndex = indexOf(up);
    const int from = rowOf(node);
    std::unique_ptr<Node> moving = std::move(up->children[from]);
    up->children.erase(up->children.begin() + from);
    moving->name = newName;
    const int to = static_cast<int>(insertionPoint(up, newName) - up->children.begin());
    const bool moves = to != from;
    if (moves) {
        // Put back first so that the view sees the row where it was until the move is announced.
        up->children.insert(up->children.begin() + from, std::move(moving));
        // beginMoveRows counts the destination in the list as it was before the move, while to
        // counts it without the row: from 1 to 3 becomes destination 4, from 3 to 1 stays 1.
        beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
        // Taken out again so the insertion below places it at to, the same as when the row does
        // not move.
        moving = std::move(up->children[from]);
        up->children.erase(up->children.begin() + from);
    }
    up->children.insert(up->children.begin() + to, std::move(moving));
    if (moves) {
        endMoveRows();
    }
    // The name changed even when the row stayed put, so the row is reported as changed either way.
    const QModelIndex renamed = createIndex(to, 0, node);
    Q_EMIT dataChanged(renamed, renamed);
    setWatched(node, true);
    Q_EMIT fileRenamed(folder, oldName, newName);
    return true;
}

std::vector<std::unique_ptr<FolderTreeModel::Node>>::iterator
FolderTreeModel::insertionPoint(Node* parent, const QString& name) {
    // lower_bound needs the children sorted by naturalLess, which list and setData keep.
    return std::lower_bound(
        parent->children.begin(), parent->children.end(), name,
        [](const std::unique_ptr<Node>& n, const QString& key) { return naturalLess(n->name, key); });
}

void FolderTreeModel::list(Node* node) {
    const QString path = pathOf(node);
    QStringList names;
    // Names and types come from the folder's entries: no file is looked at.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        names << it.nextFileInfo().fileName();
    }
    const QModelIndex parentIndex = indexOf(node);
    const QSet<QString> present(names.begin(), names.end());
    // Gone: rows removed from the last.
    for (int row = static_cast<int>(node->children.size()) - 1; row >= 0; --row) {
        Node* child = node->children[row].get();
        if (!present.contains(child->name)) {
            // A removed folder and its read subfolders stop being watched before their nodes are
            // destroyed.
            setWatched(child, false);
            beginRemoveRows(parentIndex, row, row);
            node->children.erase(node->children.begin() + row);
            endRemoveRows();
        }
    }
    QSet<QString> known;
    for (const auto& child : node->children) {
        known.insert(child->name);
    }
    // What remains are only the names not yet among the children.
    names.erase(
        std::remove_if(names.begin(), names.end(), [&known](const QString& n) { return known.contains(n); }),
        names.end());
    std::sort(names.begin(), names.end(), naturalLess);
    const auto newChild = [node](const QString& name) {
        auto child = std::make_unique<Node>();
        child->name = name;
        child->parent = node;
        return child;
    };
    // On the first reading the sorted names become the children as they are; later new names are
    // each inserted at their sorted place with their own row signal.
    if (node->children.empty() && !names.isEmpty()) {
        // The first reading: all rows at once.
        beginInsertRows(parentIndex, 0, static_cast<int>(names.size()) - 1);
        for (const QString& name : names) {
            node->children.push_back(newChild(name));
        }
        endInsertRows();
    } else {
        for (const QString& name : names) {
            const int row = static_cast<int>(insertionPoint(node, name) - node->children.begin());
            beginInsertRows(parentIndex, row, row);
            node->children.insert(node->children.begin() + row, newChild(name));
            endInsertRows();
        }
    }
    // The folder is watched on its first reading only. A folder that does not exist is still
    // marked listed, with no children, and is not watched.
    if (!node->listed && QFileInfo(path).isDir()) {
        m_watcher->addPath(path);
    }
    node->listed = true;
}

void FolderTreeModel::setWatched(Node* node, bool watched) {
    // Only listed folders were given to the watcher, so recursion stops at folders never read.
    if (!node->listed) {
        return;
    }
    if (watched) {
        m_watcher->addPath(pathOf(node));
    } else {
        m_watcher->removePath(pathOf(node));
    }
    for (const auto& child : node->children) {
        setWatched(child.get(), watched);
    }
}

void FolderTreeModel::relistChanged() {
    // The set is emptied before rereading, so paths reported meanwhile start a new batch.
    const QSet<QString> changed = std::exchange(m_changedFolders, {});
    for (const QString& path : changed) {
        // Only folders already read are read again; a folder that went is dropped by its parent's.
        Node* node = find(path, false);
        if (node && node->listed) {
            list(node);
        }
    }
}
