/*
 * Keeps the saved session as one keychain item holding AuthTokens JSON. Every keychain call goes
 * through a single queue. Saves and removals are posted and return at once, while loads wait for
 * their answer. Calls run in call order on one lazily started thread, unless a keychain was
 * configured to run on the calling thread. A load also moves a leftover session file into the
 * keychain, and flush() waits for the queued calls.
 */
#include "SavedSession.h"

#include "AppConfig.h"
#include "Keychain.h"
#include "SecretServiceKeychain.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcSession, "mirvon.session")

const QString itemKey = QStringLiteral("session");

// Set once a save was refused, until one succeeds: a keyring that keeps
// refusing is told of once, not at every token refresh.
std::atomic<bool> refusalReported{false};

// Owns the keychain thread. Every keychain call runs there, in the order the
// calls were made, so the item always ends as the last call left it.
class SessionQueue
{
public:
    SessionQueue() { m_thread.setObjectName(QStringLiteral("mirvon-keychain")); }
    ~SessionQueue()
    {
        // Nothing to stop when no call ever started the thread.
        if (!m_context)
            return;
        // The context object is deleted on its own thread, then the thread is stopped and joined.
        QMetaObject::invokeMethod(m_context, [context = m_context] { delete context; }, Qt::QueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void configure(std::shared_ptr<Keychain> keychain, bool direct)
    {
        // Lets calls queued against the previous keychain finish before it is replaced.
        flush();
        std::lock_guard lock(m_mutex);
        m_keychain = std::move(keychain);
        m_direct = direct;
    }
    void setSessionFile(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        m_sessionFile = path;
    }
    QString sessionFile()
    {
        std::lock_guard lock(m_mutex);
        // Without an explicit path, the file sits under the generic data location and the path is
        // cached. An empty location leaves the path empty, and callers then skip the file.
        if (m_sessionFile.isEmpty()) {
            const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            if (!base.isEmpty())
                m_sessionFile = base + QStringLiteral("/Mirvon/session.json");
        }
        return m_sessionFile;
    }

    // Runs job with the keychain, on the keychain thread unless direct.
    template<typename Job>
    void post(Job job)
    {
        // Direct mode runs the job at once on the caller's thread.
        if (isDirect()) {
            job(keychain());
            return;
        }
        QMetaObject::invokeMethod(context(), [this, job] { job(keychain()); }, Qt::QueuedConnection);
    }
    template<typename Job>
    void run(Job job)
    {
        // Waits for the job. On the keychain thread itself the job runs inline, because a blocking
        // queued call to its own thread would never return.
        if (isDirect() || QThread::currentThread() == &m_thread) {
            job(keychain());
            return;
        }
        QMetaObject::invokeMethod(context(), [this, job] { job(keychain()); }, Qt::BlockingQueuedConnection);
    }
    void flush()
    {
        QObject *started = nullptr;
        {
            std::lock_guard lock(m_mutex);
            started = m_context;
        }
        // An empty blocking call returns only after every earlier job, since jobs run in order. It
        // is skipped before the thread starts or when called on that thread.
        if (started && QThread::currentThread() != &m_thread)
            QMetaObject::invokeMethod(started, [] {}, Qt::BlockingQueuedConnection);
    }

private:
    // The keychain thread starts with the first queued call.
    QObject *context()
    {
        std::lock_guard lock(m_mutex);
        if (!m_context) {
            m_context = new QObject;
            m_context->moveToThread(&m_thread);
            m_thread.start();
        }
        return m_context;
    }
    bool isDirect()
    {
        std::lock_guard lock(m_mutex);
        return m_direct;
    }
    Keychain &keychain()
    {
        std::lock_guard lock(m_mutex);
        // The default keychain is created on first use, keyed by the bundle id.
        if (!m_keychain)
            m_keychain = std::make_shared<SecretServiceKeychain>(AppConfig::current().bundleId);
        return *m_keychain;
    }

    std::mutex m_mutex;
    std::shared_ptr<Keychain> m_keychain;
    bool m_direct = false;
    QString m_sessionFile;
    QThread m_thread;
    QObject *m_context = nullptr;
};

SessionQueue &queue()
{
    static SessionQueue instance;
    return instance;
}

} // namespace

void saveSession(const AuthTokens &tokens)
{
    const QByteArray json = tokens.toJson();
    queue().post([json](Keychain &keychain) {
        if (keychain.write(itemKey, json)) {
            // exchange() returns the previous flag, so only the first refusal in a row is logged.
            refusalReported = false;
        } else if (!refusalReported.exchange(true)) {
            qCWarning(lcSession) << "The keyring did not save the session (none is running, or it is locked):"
                                 << "the member stays signed in for this run only.";
        }
    });
}

std::optional<AuthTokens> loadSession()
{
    std::optional<AuthTokens> result;
    const QString legacyPath = sessionFileURL();
    queue().run([&](Keychain &keychain) {
        QFile legacy(legacyPath);
        // Migration: an unreadable or unparsable file is removed, while a parsed one is returned
        // without reading the keychain.
        if (!legacyPath.isEmpty() && legacy.exists()) {
            std::optional<AuthTokens> moved;
            if (legacy.open(QIODevice::ReadOnly)) {
                moved = AuthTokens::fromJson(legacy.readAll());
                legacy.close();
            }
            if (!moved) {
                legacy.remove();
            } else {
                // The file is the only copy until the keychain holds it: keep it
                // when the keychain refuses, and try again at the next start.
                if (keychain.write(itemKey, moved->toJson()))
                    legacy.remove();
                result = moved;
                return;
            }
        }
        QByteArray data;
        // Any status other than Found, or JSON that does not parse, leaves none.
        if (keychain.read(itemKey, &data) == Keychain::ReadStatus::Found)
            result = AuthTokens::fromJson(data);
    });
    return result;
}

void removeSession()
{
    const QString legacyPath = sessionFileURL();
    queue().post([legacyPath](Keychain &keychain) {
        // Clears both stores: the keychain item and any leftover file.
        keychain.remove(itemKey);
        if (!legacyPath.isEmpty())
            QFile::remove(legacyPath);
    });
}

QString sessionFileURL()
{
    return queue().sessionFile();
}

namespace SavedSession {

void useKeychain(std::shared_ptr<Keychain> keychain, bool onCallingThread)
{
    // onCallingThread true makes every later job run inline on its caller.
    queue().configure(std::move(keychain), onCallingThread);
}

void useSessionFile(const QString &path)
{
    queue().setSessionFile(path);
}

void flush()
{
    queue().flush();
}

} // namespace SavedSession
