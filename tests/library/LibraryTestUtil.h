// Shared pieces of the library tests: a small library of corpus replays in a temporary folder.
#pragma once

#include "Catalogue.h"
#include "Scan.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace librarytest {

inline QString corpusReplay(const QString& name) {
    const QByteArray env = qgetenv("KESTA_CORPUS");
    return QString::fromLocal8Bit(env.isEmpty() ? QByteArray(KESTA_CORPUS_DIR) : env) + "/replays/" + name;
}

// The corpus replays of the small library, each picked for a fact the queries look at.
inline const QStringList& smallLibrary() {
    static const QStringList names = {
        "w3gjs__twistedmeadows.w3g",                 // Jeef (UD) vs Computer (RN) on Twisted Meadows, 1.32
        "w3gjs__buildingwin_anxietyperspective.w3g", // Helpstone (UD) vs anXieTy (HU)
        "w3gjs__standard_1304.2on2.w3g",             // Happy-, Starshaped vs mTwCash, Thorzain (2v2, 1.30)
        "w3gjs__observers.w3g",                      // Stormhoof vs S.o.K.o.L, orc mirror with observers
        "deerchao__1.18-ladder.w3g",                 // MKpowa (RN, orc) vs KrawieC. (NE), 1.18 ladder
        "w3gjs__ced_vs_lyn.w3g",                     // IIIIIlllIIIl (OR) vs iNSUPERABLE (UD)
        "w3gjs__standard_130.w3g",                   // sheik (UD) vs 123456789012345 (NE), 1.30
        "w3bigdata__test.w3g",                       // Lanyue vs Foggy, 1.26 ...
        "w3bigdata__08_59_25_760.nwg",               // ... the same game in its NetEase wrapper
    };
    return names;
}

// A temporary library folder with the small library (in a subfolder "games" for some) and one file
// that is not a replay; the catalogue lives beside it, under its own cache folder.
struct Library {
    QTemporaryDir dir;
    QString folder;
    QString database;
    Library() {
        folder = dir.filePath("replays");
        database = dir.filePath("cache/KESTA/library.sqlite");
        QDir().mkpath(folder + "/games");
        for (int i = 0; i < smallLibrary().size(); ++i) {
            const QString& name = smallLibrary()[i];
            QFile::copy(corpusReplay(name), (i % 2 ? folder + "/games/" : folder + "/") + name);
        }
        QFile bad(folder + "/broken.w3g");
        if (bad.open(QIODevice::WriteOnly)) {
            bad.write("this is no replay at all");
        }
    }
    QString path(const QString& name) const {
        const int i = static_cast<int>(smallLibrary().indexOf(name));
        return (i >= 0 && i % 2 ? folder + "/games/" : folder + "/") + name;
    }
    library::ScanResult scan(library::Catalogue& c, int threads = 2) const {
        library::ScanOptions o;
        o.folders = {folder};
        o.threads = threads;
        return library::scan(c, o);
    }
};

} // namespace librarytest
