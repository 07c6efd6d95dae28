// The module's side: the key entry in the Secret Service through QtKeychain. Built as the loadable
// module kesta_secretservice; never linked into a program.
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstring>

namespace {

// Where the key is kept in the Secret Service.
const char* const kServiceName = "KESTA";
const char* const kEntryName = "smtpPassword key";
// How long one Secret Service request may take before the key file is used instead.
constexpr int kSecretServiceTimeoutMs = 5000;

enum Result { kUnavailable = -1, kNotFound = 0, kOk = 1 };

// Runs a keychain job to its end or until the time-out, in a local event loop.
int runJob(QKeychain::Job* job, QByteArray* readValue) {
    job->setAutoDelete(true); // deletes itself when finished, also after a time-out here
    QEventLoop loop;
    bool finished = false;
    int result = kUnavailable;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        if (done->error() == QKeychain::NoError) {
            result = kOk;
            if (readValue != nullptr) {
                auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
                *readValue = QByteArray::fromBase64(read->textData().toLatin1());
            }
        } else if (done->error() == QKeychain::EntryNotFound) {
            result = kNotFound;
        }
        loop.quit();
    });
    QTimer::singleShot(kSecretServiceTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        loop.exec();
    }
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int kesta_secret_read(char* out, int capacity) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kServiceName));
    job->setKey(QString::fromLatin1(kEntryName));
    job->setInsecureFallback(false);
    QByteArray value;
    const int result = runJob(job, &value);
    if (result != kOk) {
        return result;
    }
    if (value.isEmpty() || value.size() > capacity) {
        return kNotFound; // nothing usable under our name
    }
    std::memcpy(out, value.constData(), size_t(value.size()));
    return int(value.size());
}

extern "C" __attribute__((visibility("default"))) int kesta_secret_write(const char* data, int size) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kServiceName));
    job->setKey(QString::fromLatin1(kEntryName));
    job->setInsecureFallback(false);
    job->setTextData(QString::fromLatin1(QByteArray(data, size).toBase64()));
    return runJob(job, nullptr) == kOk ? 1 : 0;
}
