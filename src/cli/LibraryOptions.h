// The options kesta-cli index and search share: the library folders and the catalogue's update.
#pragma once

#include "Catalogue.h"
#include "Scan.h"

#include <QStringList>

namespace cli {

// The library folders: those given with --folder, else the replay folder of the settings.
QStringList libraryFolders(const QStringList& given);

// Brings the catalogue up to date with the folders; on a terminal, a progress line on stderr.
// Prints why and returns false when the catalogue cannot be opened.
bool updateCatalogue(const char* command, library::Catalogue& catalogue, const QStringList& folders,
                     library::ScanResult* result = nullptr);

} // namespace cli
