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
    // Only the child's widget flag is looked at: it may be half destroyed by now.
    if (watched == m_owner && event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child != nullptr && child != this && child->isWidgetType()) {
            Notification(child, Operation::Remove);
        }
    }
    return QObject::eventFilter(watched, event);
}
