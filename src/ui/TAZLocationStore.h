// The placement store each window owns: it restores the window's left, top, width and height from the
// program's store when the window is built, and writes them back when the window is destroyed.
//
// Use: at the end of a window's constructor, once its objectName and designed size are set,
//     new TAZLocationStore(this);
// The window's objectName ("FormMain", "FormSettings", ...) names its group in the store. The store
// is a child of the window, so it is destroyed with it and saves the bounds then. It also saves them
// each time a child widget of the window is removed, as when a modal window the window owns (its
// parent) is destroyed; a window can save at any other time with Notification(nullptr, Remove).
//
// Left and Top are the position of the window's frame (its title bar's corner), Width and Height the
// size of its inside, as a window is moved and resized. What is saved is where the window was while it
// was last shown in its normal state (neither minimised nor maximised; followed as it moves), not what
// a window reports while it is hidden, being made or being destroyed: then its position may read off
// by its frame (a window manager may take the frame away and put the window where the frame was), so
// that each opening would start a little higher. A window is kept fully on the available area of a
// screen: the placement restored is brought onto it, and so is the window once it is shown with its
// frame (a screen that is gone, or a title bar above the top edge).
#pragma once

#include "Placement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <optional>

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

    // Where the window whose frame is frame goes so that it lies fully on one of the available areas:
    // on the area it overlaps most (the first area when it overlaps none), moved as little as can be;
    // its top-left corner stays on the area when the window is larger than the area.
    static QPoint placeOnScreen(const QRect& frame, const QList<QRect>& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The owner's placement now when it is shown in its normal state.
    std::optional<settings::WindowPlacement> shownPlacement() const;
    // Moves the shown owner fully onto the available area of its screen.
    void keepOnScreen();

    QPointer<QWidget> m_owner;
    // Where the owner was while last shown in its normal state (empty until it has been shown).
    std::optional<settings::WindowPlacement> m_lastShown;
    // The owner was just shown: its frame may still arrive from the window manager.
    bool m_justShown = false;
    // The owner's child widgets, known by address only: a child being removed may be half destroyed.
    QSet<const QObject*> m_childWidgets;
};
