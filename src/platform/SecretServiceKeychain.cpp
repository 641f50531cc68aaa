/*
 * Implements Keychain's read, write and remove on QtKeychain jobs, turning each asynchronous job
 * into a blocking call. makeJob builds a job that the caller must delete, with the insecure
 * fallback off. runJob then spins a local event loop until the job finishes or 20 seconds pass.
 */
#include "SecretServiceKeychain.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// A keyring that shows an unlock prompt nobody answers must not hang the
// caller for ever.
constexpr int answerTimeoutMs = 20000;

// Runs the job to its end; false when it did not finish in time.
bool runJob(QKeychain::Job *job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // On timeout the loop quits with finished still false, and the caller reports failure.
    QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // start() may finish at once; checking the flag first avoids waiting for a signal that was
    // already emitted.
    if (!finished)
        loop.exec();
    return finished;
}

template<typename Job>
Job *makeJob(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    // Auto-delete is off so error() and the data stay readable after finishing. Each caller
    // deletes the job itself, even after a timeout while it may still be running.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service)
    : m_service(std::move(service))
{
}

Keychain::ReadStatus SecretServiceKeychain::read(const QString &key, QByteArray *data)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    // A timeout or any error other than EntryNotFound gives Failed; data is only written on Found.
    ReadStatus status = ReadStatus::Failed;
    if (runJob(job)) {
        if (job->error() == QKeychain::NoError) {
            *data = job->binaryData();
            status = ReadStatus::Found;
        } else if (job->error() == QKeychain::EntryNotFound) {
            status = ReadStatus::NotFound;
        }
    }
    job->deleteLater();
    return status;
}

bool SecretServiceKeychain::write(const QString &key, const QByteArray &data)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(data);
    const bool ok = runJob(job) && job->error() == QKeychain::NoError;
    job->deleteLater();
    return ok;
}

bool SecretServiceKeychain::remove(const QString &key)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    const bool finished = runJob(job);
    // Removing a key that is not there counts as success, so remove can be repeated.
    const bool ok = finished
                    && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    job->deleteLater();
    return ok;
}
