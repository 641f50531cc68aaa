#include "WebSignIn.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QList>
#include <QProcess>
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
    static WebSignIn::Opener current;
    return current;
}

// How long xdg-open may run before the page counts as taken: in some setups it
// runs the browser itself in the foreground and returns only when that ends.
constexpr std::chrono::seconds launcherGrace{5};

// Hands the page to the member's browser through xdg-open, which exits with a
// status other than 0 when no browser took it. The URL is one argument of the
// program, never a shell's text.
QCoro::Task<bool> openInSystemBrowser(QUrl url)
{
    // Without a parent: a launcher still running outlives the sign-in.
    auto *launcher = new QProcess;
    launcher->setProgram(QStringLiteral("xdg-open"));
    launcher->setArguments({url.toString(QUrl::FullyEncoded)});
    launcher->setStandardOutputFile(QProcess::nullDevice());
    launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher->start(QIODevice::ReadOnly);
    // Started or failed at once; its end is reported by the event loop, which
    // has not run yet, so the wait below cannot miss it.
    if (!launcher->waitForStarted()) {
        launcher->deleteLater();
        co_return false;
    }
    const auto ended = co_await qCoro(launcher, &QProcess::finished, launcherGrace);
    if (!ended) {
        QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
        co_return true;
    }
    launcher->deleteLater();
    const auto [exitCode, exitStatus] = *ended;
    co_return exitStatus == QProcess::NormalExit && exitCode == 0;
}

QCoro::Task<bool> openPage(QUrl url)
{
    if (opener())
        co_return opener()(url);
    co_return co_await openInSystemBrowser(url);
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
    // The session waits from the start, so the member may give up while the
    // browser is still being asked.
    const Attempt attempt = std::make_shared<std::optional<Result>>();
    m_attempt = attempt;
    m_scheme = callbackScheme;
    m_waiting = true;
    waitingSessions().append(this);

    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this, attempt] {
        if (m_attempt == attempt)
            finish(Outcome::TimedOut);
    });
    timer.start(timeout);

    const bool opened = co_await openPage(url);
    if (!self)
        co_return Result{Outcome::Cancelled, {}};
    if (!opened && m_attempt == attempt)
        finish(Outcome::OpenFailed);
    if (!*attempt)
        co_await qCoro(this, &WebSignIn::finished);
    co_return attempt->value_or(Result{Outcome::Cancelled, {}});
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
    const Result result{outcome, url};
    if (m_attempt)
        *m_attempt = result;
    Q_EMIT finished(result);
}
