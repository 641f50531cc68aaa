/*
 * Runs each token refresh on its own worker thread. The constructor starts the thread and moves a
 * context object onto it. start() queues work to that context that creates an AuthAPI parented to
 * it and launches a coroutine that awaits the refresh and hands the result to the callback. The
 * returned handle cancels by queueing an abort to the same context. The destructor queues deletion
 * of the context, then stops and joins the thread.
 */
#include "AuthAPI.h"
#include "TokenRefresher.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

// One refresh: its request lives on the worker thread, cancel() reaches it there.
class ApiHandle : public TokenRefresher::Handle, public std::enable_shared_from_this<ApiHandle>
{
public:
    explicit ApiHandle(QObject *context) : m_context(context) {}
    void cancel() override
    {
        // Queued behind the start of the refresh, so the request exists by then.
        QMetaObject::invokeMethod(m_context, [self = shared_from_this()] {
            // The QPointer is null once runRefresh's deleteLater has removed the AuthAPI, so a
            // late cancel does nothing.
            if (self->m_api)
                self->m_api->abortAll();
        }, Qt::QueuedConnection);
    }
    // Worker thread only.
    void setApi(AuthAPI *api) { m_api = api; }

private:
    QObject *m_context;
    QPointer<AuthAPI> m_api; // read and written on the worker thread only
};

// The result is handed to done only after the API object is scheduled for deletion, and that
// deletion waits for the event loop, so the object is still valid while done runs.
QCoro::Task<> runRefresh(AuthAPI *api, AuthTokens used, TokenRefresher::Done done)
{
    AuthResult<AuthTokens> result = co_await api->refresh(used);
    api->deleteLater();
    done(std::move(result));
}

} // namespace

struct ApiTokenRefresher::Worker
{
    QThread thread;
    QObject *context = nullptr;
};

ApiTokenRefresher::ApiTokenRefresher()
    : m_worker(std::make_unique<Worker>())
{
    m_worker->thread.setObjectName(QStringLiteral("mirvon-token-refresh"));
    m_worker->context = new QObject;
    m_worker->context->moveToThread(&m_worker->thread);
    m_worker->thread.start();
}

ApiTokenRefresher::~ApiTokenRefresher()
{
    // Every AuthAPI created by start() is parented to the context, so deleting the context also
    // deletes any refresh still in flight.
    QMetaObject::invokeMethod(m_worker->context, [context = m_worker->context] { delete context; },
                              Qt::QueuedConnection);
    m_worker->thread.quit();
    m_worker->thread.wait();
}

std::shared_ptr<TokenRefresher::Handle> ApiTokenRefresher::start(const AuthTokens &used, Done done)
{
    auto handle = std::make_shared<ApiHandle>(m_worker->context);
    QObject *context = m_worker->context;
    QMetaObject::invokeMethod(context, [context, handle, used, done = std::move(done)] {
        auto *api = new AuthAPI(context);
        handle->setApi(api);
        // The task is not awaited; it runs to its first co_await and resumes when the reply
        // finishes.
        runRefresh(api, used, done);
    }, Qt::QueuedConnection);
    return handle;
}
