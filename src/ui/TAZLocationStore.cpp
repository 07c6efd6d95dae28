#include "TAZLocationStore.h"

#include "Placement.h"

#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// How long after a window is shown its frame may still come from the window manager.
constexpr int kFrameArrivesMs = 1000;

QList<QRect> availableAreas() {
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        areas.append(primary->availableGeometry());
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas.append(screen->availableGeometry());
        }
    }
    return areas;
}

// The coordinate that puts [start, start + length) inside [low, high), moved as little as can be; low
// when it is longer.
int clampSpan(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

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
        m_lastShown = shownPlacement();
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
        m_owner->resize(placement->width, placement->height);
        // The frame is not known before the window is shown: its inside is brought on screen now, the
        // whole window once it is shown.
        const QRect stored(placement->left, placement->top, m_owner->width(), m_owner->height());
        m_owner->move(placeOnScreen(stored, availableAreas()));
    }
}

void TAZLocationStore::Notification(QObject* /*component*/, Operation operation) {
    if (operation != Operation::Remove || m_owner == nullptr) {
        return;
    }
    // Where it was last shown in its normal state (followed while it is shown, so that a window being
    // destroyed, hidden, minimised or maximised is not asked); a window never shown where it was put.
    settings::savePlacement(m_owner->objectName(),
                            m_lastShown.value_or(settings::WindowPlacement{
                                m_owner->x(), m_owner->y(), m_owner->width(), m_owner->height()}));
}

QPoint TAZLocationStore::placeOnScreen(const QRect& frame, const QList<QRect>& available) {
    const QRect* best = nullptr;
    qint64 bestOverlap = -1;
    for (const QRect& area : available) {
        const QRect overlap = area.intersected(frame);
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (size > bestOverlap) {
            best = &area;
            bestOverlap = size;
        }
    }
    if (best == nullptr || best->isEmpty()) {
        return frame.topLeft();
    }
    return {clampSpan(frame.x(), frame.width(), best->left(), best->left() + best->width()),
            clampSpan(frame.y(), frame.height(), best->top(), best->top() + best->height())};
}

std::optional<settings::WindowPlacement> TAZLocationStore::shownPlacement() const {
    if (m_owner == nullptr || !m_owner->isVisible() ||
        (m_owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return std::nullopt;
    }
    return settings::WindowPlacement{m_owner->x(), m_owner->y(), m_owner->width(), m_owner->height()};
}

void TAZLocationStore::keepOnScreen() {
    if (m_owner == nullptr || !m_owner->isWindow() || !m_owner->isVisible() ||
        (m_owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    const QRect frame = m_owner->frameGeometry();
    const QPoint onScreen = placeOnScreen(frame, availableAreas());
    if (onScreen != frame.topLeft()) {
        m_owner->move(onScreen);
    }
    m_lastShown = shownPlacement();
}

bool TAZLocationStore::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_owner) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved: {
        // A child widget of the owner went away: typically a window the owner made and has destroyed.
        // By the time it is removed it is no longer a widget, so the widgets are noted when they arrive.
        const QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded) {
            if (child != nullptr && child->isWidgetType()) {
                m_childWidgets.insert(child);
            }
        } else if (m_childWidgets.remove(child)) {
            Notification(const_cast<QObject*>(child), Operation::Remove);
        }
        break;
    }
    case QEvent::Show:
        // Checked (and noted) once the window is on screen with its frame, and again while the window
        // manager still places it. Not noted now: while the window is being made, its position reads
        // off by its frame.
        m_justShown = true;
        QTimer::singleShot(0, this, &TAZLocationStore::keepOnScreen);
        QTimer::singleShot(kFrameArrivesMs, this, [this] { m_justShown = false; });
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (const auto now = shownPlacement()) {
            m_lastShown = now;
        }
        if (m_justShown) {
            QTimer::singleShot(0, this, &TAZLocationStore::keepOnScreen);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
