#include "TAZLocationStore.h"

#include "Placement.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

TAZLocationStore::TAZLocationStore(QWidget* owner) : QObject(owner), m_owner(owner) {
    setObjectName(QStringLiteral("AZLocationStore1"));
    setCompanyName(QStringLiteral("Marvek"));
    Loaded();
    if (owner != nullptr) {
        for (const QObject* child : owner->children()) {
            if (child->isWidgetType()) {
                m_childWidgets.insert(child);
            }
        }
        owner->installEventFilter(this);
    }
}

TAZLocationStore::~TAZLocationStore() {
    Notification(this, Operation::Remove);
}

QString TAZLocationStore::CompanyName() const {
    return settings::placementCompanyName();
}

void TAZLocationStore::setCompanyName(const QString& name) {
    settings::setPlacementCompanyName(name);
}

void TAZLocationStore::GetKeyPath(QString& path) const {
    path = settings::placementKeyPath();
}

void TAZLocationStore::Loaded() {
    if (m_owner == nullptr) {
        return;
    }
    if (const auto placement = settings::loadPlacement(m_owner->objectName())) {
        m_owner->move(placement->left, placement->top);
        m_owner->resize(placement->width, placement->height);
    }
}

void TAZLocationStore::Notification(QObject* /*component*/, Operation operation) {
    if (operation != Operation::Remove || m_owner == nullptr) {
        return;
    }
    settings::savePlacement(m_owner->objectName(),
                            {m_owner->x(), m_owner->y(), m_owner->width(), m_owner->height()});
}

bool TAZLocationStore::eventFilter(QObject* watched, QEvent* event) {
    // A child widget of the owner went away: typically a window the owner made and has destroyed.
    // By the time it is removed it is no longer a widget, so the widgets are noted when they arrive.
    if (watched == m_owner &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        const QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded) {
            if (child != nullptr && child->isWidgetType()) {
                m_childWidgets.insert(child);
            }
        } else if (m_childWidgets.remove(child)) {
            Notification(const_cast<QObject*>(child), Operation::Remove);
        }
    }
    return QObject::eventFilter(watched, event);
}
