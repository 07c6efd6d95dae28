// The program's side of the Secret Service module: found beside the program, in its library folder
// once installed, or in the build tree; loaded once, on first use.
#include "SecretServiceModule.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>
#include <mutex>

namespace settings::secretservice {

namespace {

using ReadFn = int (*)(char*, int);
using WriteFn = int (*)(const char*, int);

struct Module {
    ReadFn read = nullptr;
    WriteFn write = nullptr;
};

const char* const kFileName = "libkesta_secretservice.so";

const Module& module() {
    static Module loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        const QString candidates[] = {
            programFolder + QLatin1Char('/') + QLatin1String(kFileName),
            programFolder + QStringLiteral("/../" KESTA_MODULE_INSTALL_SUBDIR "/") + QLatin1String(kFileName),
            QStringLiteral(KESTA_MODULE_BUILD_DIR "/") + QLatin1String(kFileName),
        };
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path)) {
                continue;
            }
            // Never unloaded: QtKeychain keeps objects of its own alive for the whole run.
            void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                continue;
            }
            loaded.read = reinterpret_cast<ReadFn>(::dlsym(handle, "kesta_secret_read"));
            loaded.write = reinterpret_cast<WriteFn>(::dlsym(handle, "kesta_secret_write"));
            if (loaded.read != nullptr && loaded.write != nullptr) {
                return;
            }
            loaded = Module();
        }
    });
    return loaded;
}

} // namespace

Answer read(QByteArray& value) {
    const Module& m = module();
    if (m.read == nullptr) {
        return Answer::Unavailable;
    }
    QByteArray buffer(256, '\0');
    const int n = m.read(buffer.data(), int(buffer.size()));
    if (n < 0) {
        return Answer::Unavailable;
    }
    if (n == 0) {
        return Answer::NotFound;
    }
    value = buffer.left(n);
    return Answer::Ok;
}

bool write(const QByteArray& value) {
    const Module& m = module();
    return m.write != nullptr && m.write(value.constData(), int(value.size())) == 1;
}

} // namespace settings::secretservice
