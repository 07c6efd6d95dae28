// Names typed for a file or folder renamed or made in place.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace ui {

// Whether name can be given to a new or renamed entry of folder: a single name (not empty, no '/',
// not "." or "..") that nothing in folder has yet. Nothing is ever replaced.
inline bool isFreeEntryName(const QDir& folder, const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") &&
           name != QLatin1String("..") && !QFileInfo::exists(folder.filePath(name));
}

} // namespace ui
