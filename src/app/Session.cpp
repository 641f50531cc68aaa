#include "Session.h"

#include "Clock.h"
#include "CrashTags.h"
#include "DesktopNotifier.h"

#include <QCoro/QCoroTimer>

#include <QPointer>

Session::Session(Parts parts, DesktopNotifier *notifier, QObject *parent)
    : QObject(parent),
      m_parts(std::move(parts)),
      m_ui(std::make_unique<UIState>()),
      m_notifier(notifier)
{
}

Session::~Session()
{
    for (const auto &connection : std::as_const(m_bag))
        disconnect(connection);
}

bool Session::mockRequested()
{
    return qgetenv("MIRVON_MOCK") == "1";
}

QList<SessionOrg> Session::mockOrgs()
{
    return {{QStringLiteral("mock"), QStringLiteral("Northwind Labs"), QStringLiteral("northwind.example")},
            {QStringLiteral("mock2"), QStringLiteral("Harbour Studio"), std::nullopt}};
}

void Session::start()
{
    if (m_started)
        return;
    m_started = true;
    if (mockRequested())
        startMock();
    else
        startLive();
}

void Session::startMock()
{
    m_mock = true;
    auth()->setMock(true);
    auth()->setResolved(true);
    orgs()->setOrgs(mockOrgs());
    orgs()->setSelectedOrgId(QStringLiteral("mock"));
    orgs()->persistSelection();
    tasks()->loadMock();
    drafts()->loadMock();
    inbox()->loadMock();
    okrs()->loadMock();
    // Signing the sample member out leaves the sample data behind.
    m_bag.append(connect(auth(), &AuthPort::mockChanged, this, [this] {
        if (!auth()->mock())
            onUserChanged(std::nullopt);
    }));
}

void Session::startLive()
{
    // The user: its current value at once, then every assignment; both
    // delivered from the event loop, as the stores expect.
    QMetaObject::invokeMethod(this, [this] { onUserChanged(auth()->user()); }, Qt::QueuedConnection);
    m_bag.append(connect(auth(), &AuthPort::userChanged, this,
                         [this] { onUserChanged(auth()->user()); }, Qt::QueuedConnection));

    // The selection: later, distinct values only.
    m_lastSelection = orgs()->selectedOrgId();
    m_bag.append(connect(orgs(), &OrgPort::selectedOrgIdChanged, this, [this] {
        const auto value = orgs()->selectedOrgId();
        if (m_lastSelection && *m_lastSelection == value)
            return;
        m_lastSelection = value;
        QMetaObject::invokeMethod(this, [this] { attach(); }, Qt::QueuedConnection);
    }));

    m_dayTimer = new QTimer(this);
    m_dayTimer->setInterval(dayTimerInterval);
    m_dayTimer->setTimerType(Qt::CoarseTimer);
    connect(m_dayTimer, &QTimer::timeout, this, &Session::refreshOnTimer);
    m_dayTimer->start();
}

void Session::onUserChanged(const std::optional<SessionUser> &user)
{
    // The user as the session starts and its first assignment usually are
    // the same member: the orgs are read once for them.
    if (m_lastUser && *m_lastUser == user)
        return;
    m_lastUser = user;
    if (user) {
        CrashTags::setUserId(user->uid);
        // Desktop notifications need no permission: nothing to ask first.
        // The stores' queries need only the org's id and the member, so the
        // remembered selection is attached at once: the tasks start from the
        // cache while the orgs are read from the server. The load then moves
        // a selection the member no longer belongs to.
        attach();
        loadOrgsThenAttach(*user);
        return;
    }
    detach();
    orgs()->setOrgs({});
}

void Session::detach()
{
    tasks()->stop();
    inbox()->detach();
    okrs()->stop();
    drafts()->clear();
    m_attachedPeriod.reset();
}

QCoro::Task<void> Session::loadOrgsThenAttach(SessionUser user)
{
    QPointer<Session> self(this);
    co_await orgs()->load(user.uid);
    if (self)
        self->attach();
}

void Session::attach(bool force)
{
    const auto orgId = orgs()->selectedOrgId();
    const auto uid = auth()->uid();
    if (!orgId || !uid) {
        // Attached to the remembered org before the load found none.
        if (tasks()->orgId())
            detach();
        return;
    }
    if (!force && tasks()->orgId() == orgId && tasks()->uid() == uid)
        return;
    tasks()->start(*orgId, *uid);
    inbox()->start(*orgId, *uid);
    okrs()->start(*orgId, *uid, auth()->displayName());
    m_attachedPeriod = currentPeriod();
    Q_EMIT attached(*orgId, *uid);
    loadDraftThenTick(*orgId, *uid);
}

QCoro::Task<void> Session::loadDraftThenTick(QString orgId, QString uid)
{
    QPointer<Session> self(this);
    co_await drafts()->load(orgId, uid);
    if (!self)
        co_return;
    co_await QCoro::sleepFor(self->m_tickDelay);
    if (self)
        self->tick();
}

void Session::refreshOnTimer()
{
    refreshTask();
}

QCoro::Task<void> Session::refreshTask()
{
    QPointer<Session> self(this);
    const auto orgId = orgs()->selectedOrgId();
    const auto uid = auth()->uid();
    if (orgId && uid)
        co_await drafts()->load(*orgId, *uid);
    if (self)
        self->tick();
}

Session::Period Session::currentPeriod()
{
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    return {quarter, DateISO::currentWeekId(quarter.year, quarter.quarter, Clock::now()), DateISO::today()};
}

bool Session::reattachIfPeriodChanged()
{
    // Only an attached pair can be out of date.
    if (!m_attachedPeriod || !tasks()->orgId() || !tasks()->uid())
        return false;
    if (*m_attachedPeriod == currentPeriod())
        return false;
    attach(true);
    return true;
}

void Session::tick()
{
    // A run left open for weeks: the queries were built for the quarter,
    // week and finished-task window of the day they started.
    if (reattachIfPeriodChanged())
        return; // the new attach loads the draft and ticks
    lookForNotifications();
    Q_EMIT ticked();
}

void Session::lookForNotifications()
{
    m_notifier->notifyDailyLine(drafts()->standup());
    if (!tasks()->loaded())
        return;
    const int overdue = tasks()->overdueCount();
    if (overdue == 0)
        return;
    if (Clock::now().time().hour() <= overdueAfterHour)
        return;
    m_notifier->notifyOverdueOnce(QStringLiteral("overdue"), DateISO::today(), overdue);
}
