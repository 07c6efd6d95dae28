/*
 * Loads and saves window bounds as four integers in a group named after the window. They live in
 * the native user-scope QSettings store, named by a company name and the program title. The
 * company name is process-wide state: it starts as kCompanyName, and after setPlacementCompanyName
 * every later load, save and placementKeyPath uses the new name.
 */
#include "Placement.h"

#include "SettingsStore.h"

#include <QSettings>

namespace settings {

namespace {

// A function-local static, so the name is set up on first use and shared by every caller.
QString& companyName() {
    static QString name = QString::fromLatin1(kCompanyName);
    return name;
}

const char* const kPlacementNames[] = {"Left", "Top", "Width", "Height"};

std::optional<int> readInteger(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    bool ok = false;
    int number = 0;
    // An Int is taken as it is. Text is accepted when it trims to an integer, so " 640 " gives
    // 640. Text such as "64x", or any other type, counts as absent.
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::QString:
        number = value.toString().trimmed().toInt(&ok);
        break;
    default:
        break;
    }
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

QString placementCompanyName() {
    return companyName();
}

void setPlacementCompanyName(const QString& name) {
    companyName() = name;
}

QString placementKeyPath() {
    return companyName() + u'/' + QString::fromLatin1(kProgramTitle) + u'/';
}

std::optional<WindowPlacement> loadPlacement(const QString& windowName) {
    if (windowName.isEmpty()) {
        return std::nullopt;
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, companyName(),
                    QString::fromLatin1(kProgramTitle));
    store.beginGroup(windowName);
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto value = readInteger(store, QString::fromLatin1(kPlacementNames[i]));
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    // Indices 2 and 3 are Width and Height, in the order of kPlacementNames; a zero or negative
    // size rejects the whole placement.
    if (values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return WindowPlacement{values[0], values[1], values[2], values[3]};
}

void savePlacement(const QString& windowName, const WindowPlacement& placement) {
    if (windowName.isEmpty()) {
        return;
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, companyName(),
                    QString::fromLatin1(kProgramTitle));
    store.beginGroup(windowName);
    store.setValue(QStringLiteral("Left"), placement.left);
    store.setValue(QStringLiteral("Top"), placement.top);
    store.setValue(QStringLiteral("Width"), placement.width);
    store.setValue(QStringLiteral("Height"), placement.height);
    store.endGroup();
    store.sync();
}

} // namespace settings
