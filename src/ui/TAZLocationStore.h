// The placement store each window owns: it restores the window's left, top, width and height from the
// program's store when the window is built, and writes them back when the window is destroyed.
//
// Use: at the end of a window's constructor, once its objectName and designed size are set,
//     new TAZLocationStore(this);
// The window's objectName ("FormMain", "FormSettings", ...) names its group in the store. The store
// is a child of the window, so it is destroyed with it and saves the bounds then. It also saves them
// each time a child widget of the window is removed, as when a modal window the window owns (its
// parent) is destroyed; a window can save at any other time with Notification(nullptr, Remove).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QWidget;

class TAZLocationStore : public QObject {
    Q_OBJECT
    // One value shared by every instance: reading or setting it on any instance reads or sets the same.
    Q_PROPERTY(QString CompanyName READ CompanyName WRITE setCompanyName)

public:
    enum class Operation { Insert, Remove };

    // Becomes a child of owner and restores its placement (Loaded).
    explicit TAZLocationStore(QWidget* owner);
    // Saves the owner's placement while the owner is still there.
    ~TAZLocationStore() override;

    QString CompanyName() const;
    void setCompanyName(const QString& name);

    // The program's key ("Marvek/KESTA/"); the owner's placement is its group named after the owner.
    void GetKeyPath(QString& path) const;

    // Restores the owner's bounds when the store holds all four values for it.
    void Loaded();
    // Saves the owner's bounds when operation is Remove.
    void Notification(QObject* component, Operation operation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    // The owner's child widgets, known by address only: a child being removed may be half destroyed.
    QSet<const QObject*> m_childWidgets;
};
