// The replay list's companions: the search bar above it (the query, a scope switch between the
// selected folder and the whole library, "Hide duplicates"), the column menu of its header with the
// columns' placement remembered, and the scan's progress for the status bar.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QTreeView;

namespace library {
class BackgroundScan;
class ReplayListModel;
} // namespace library

class LibraryBar : public QWidget {
    Q_OBJECT
public:
    // The bar drives model: every keystroke narrows the list at once.
    explicit LibraryBar(library::ReplayListModel* model, QWidget* parent = nullptr);
    // The folder the "This folder" scope shows (the tree's selection).
    void setFolder(const QString& folder);

    QLineEdit* search() const { return m_search; }
    QComboBox* scope() const { return m_scope; }
    QCheckBox* hideDuplicates() const { return m_hideDuplicates; }

private:
    void applyScope();
    library::ReplayListModel* m_model;
    QString m_folder;
    QLineEdit* m_search;
    QComboBox* m_scope;
    QCheckBox* m_hideDuplicates;
};

// Makes the view's header sortable by every column, its sections movable, and gives it a context menu
// that shows and hides columns ("Name" always stays). The order, widths, hidden columns and sort are
// restored from and saved to the window's group in the program's store (windowName/ListColumns).
void installReplayColumns(QTreeView* view, const QString& windowName);

// The scan's progress in the status bar: "Reading replays N/M", a bar and Cancel; hidden when idle.
class LibraryProgress : public QWidget {
    Q_OBJECT
public:
    explicit LibraryProgress(library::BackgroundScan* scan, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label;
    QProgressBar* m_bar;
    QToolButton* m_cancel;
};
