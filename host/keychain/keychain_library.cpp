// The library data/host_keychain: the system keychain through QtKeychain, opened by the host on the first use of
// the secure-storage channel.
#include "plugins/keychain_secret_store.h"
#include "qt_keychain_store.h"

#include <qt6keychain/keychain.h>

namespace quillora::host {

QtKeychainStore::QtKeychainStore(QString service)
    : m_service(std::move(service))
{
}

// Starts a job and returns; `done` is called when the job finishes, with an empty string for
// success or the job's error text.
void QtKeychainStore::write(const QString& key, const QString& value, Done done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    // The job deletes itself once it has finished, so nothing here keeps or frees it.
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        done(finished->error() == QKeychain::NoError ? QString() : finished->errorString());
    });
    job->start();
}

void QtKeychainStore::read(const QString& key, ReadDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // The typed job is captured because textData() belongs to ReadPasswordJob, not to the base
    // class that the signal passes.
    QObject::connect(job, &QKeychain::Job::finished, [job, done = std::move(done)](QKeychain::Job* finished) {
        switch (finished->error()) {
        case QKeychain::NoError:
            done(job->textData(), {});
            break;
        // A missing key is not a failure: it answers no value with an empty error, while a real
        // failure answers no value with a text. Callers tell the two apart by the error.
        case QKeychain::EntryNotFound:
            done(std::nullopt, {});
            break;
        default:
            done(std::nullopt, finished->errorString());
        }
    });
    job->start();
}

void QtKeychainStore::remove(const QString& key, Done done)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        // A key that was not there counts as removed, so removing the same key twice reports
        // success both times.
        const bool removed = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
        done(removed ? QString() : finished->errorString());
    });
    job->start();
}

} // namespace quillora::host

// Matches HostKeychainEntry.
extern "C" Q_DECL_EXPORT quillora::host::SecretStore* quillora_host_keychain(const QString& service)
{
    // The raw pointer belongs to the caller; KeychainSecretStore puts it into a unique_ptr.
    return new quillora::host::QtKeychainStore(service);
}
