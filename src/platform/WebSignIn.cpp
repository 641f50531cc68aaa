#include "WebSignIn.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QEvent>
#include <QList>
#include <QTimer>

namespace {

// Sessions waiting for a redirect; main thread only.
QList<QPointer<WebSignIn>> &waitingSessions()
{
    static QList<QPointer<WebSignIn>> sessions;
    return sessions;
}

WebSignIn::Opener &opener()
{
    static WebSignIn::Opener current = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return current;
}

} // namespace

WebSignIn::WebSignIn(QWidget *anchor, QObject *parent)
    : QObject(parent)
    , m_anchor(anchor)
{
    if (anchor)
        anchor->installEventFilter(this);
}

WebSignIn::~WebSignIn()
{
    waitingSessions().removeAll(this);
    if (m_anchor)
        m_anchor->removeEventFilter(this);
}

QCoro::Task<WebSignIn::Result> WebSignIn::open(QUrl url, QString callbackScheme,
                                               std::chrono::milliseconds timeout)
{
    if (m_waiting)
        finish(Outcome::Cancelled);
    QPointer<WebSignIn> self(this);
    if (!opener()(url))
        co_return Result{Outcome::OpenFailed, {}};
    if (!self)
        co_return Result{Outcome::Cancelled, {}};
    m_scheme = callbackScheme;
    m_waiting = true;
    waitingSessions().append(this);

    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
    timer.start(timeout);
    const std::optional<Result> result = co_await qCoro(this, &WebSignIn::finished);
    co_return result.value_or(Result{Outcome::Cancelled, {}});
}

void WebSignIn::cancel()
{
    if (m_waiting)
        finish(Outcome::Cancelled);
}

bool WebSignIn::deliverRedirect(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QList<QPointer<WebSignIn>> sessions = waitingSessions();
    for (const QPointer<WebSignIn> &session : sessions) {
        if (session && session->m_waiting
            && url.scheme().compare(session->m_scheme, Qt::CaseInsensitive) == 0) {
            session->finish(Outcome::Redirected, url);
            return true;
        }
    }
    return false;
}

void WebSignIn::setOpener(Opener replacement)
{
    opener() = std::move(replacement);
}

bool WebSignIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor && event->type() == QEvent::Close)
        cancel();
    return QObject::eventFilter(watched, event);
}

void WebSignIn::finish(Outcome outcome, const QUrl &url)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    waitingSessions().removeAll(this);
    Q_EMIT finished(Result{outcome, url});
}
