#include "Session.h"

#include "Clock.h"
#include "CrashTags.h"
#include "DesktopNotifier.h"

#include <QCoro/QCoroTimer>

#include <QPointer>

Session::Session(Parts parts, DesktopNotifier *notifier, QObject *parent)
    : QObject(parent),
      m_auth(std::move(parts.auth)),
      m_orgs(std::move(parts.orgs)),
      m_tasks(std::move(parts.tasks)),
      m_drafts(std::move(parts.drafts)),
      m_inbox(std::move(parts.inbox)),
      m_okrs(std::move(parts.okrs)),
      m_stores(parts.stores),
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
    m_auth->setMock(true);
    m_auth->setResolved(true);
    m_orgs->setOrgs(mockOrgs());
    m_orgs->setSelectedOrgId(QStringLiteral("mock"));
    m_orgs->persistSelection();
    m_tasks->loadMock();
    m_drafts->loadMock();
    m_inbox->loadMock();
    m_okrs->loadMock();
}

void Session::startLive()
{
    // The user: its current value at once, then every assignment; both
    // delivered from the event loop, as the stores expect.
    QMetaObject::invokeMethod(this, [this] { onUserChanged(m_auth->user()); }, Qt::QueuedConnection);
    m_bag.append(connect(m_auth.get(), &AuthPort::userChanged, this,
                         [this] { onUserChanged(m_auth->user()); }, Qt::QueuedConnection));

    // The selection: later, distinct values only.
    m_lastSelection = m_orgs->selectedOrgId();
    m_bag.append(connect(m_orgs.get(), &OrgPort::selectedOrgIdChanged, this, [this] {
        const auto value = m_orgs->selectedOrgId();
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
    if (user) {
        CrashTags::setUserId(user->uid);
        // Desktop notifications need no permission: nothing to ask first.
        loadOrgsThenAttach(*user);
        return;
    }
    m_tasks->stop();
    m_inbox->detach();
    m_okrs->stop();
    m_orgs->setOrgs({});
    m_drafts->clear();
    m_attachedPeriod.reset();
}

QCoro::Task<void> Session::loadOrgsThenAttach(SessionUser user)
{
    QPointer<Session> self(this);
    co_await m_orgs->load(user.uid);
    if (self)
        self->attach();
}

void Session::attach(bool force)
{
    const auto orgId = m_orgs->selectedOrgId();
    if (!orgId)
        return;
    const auto uid = m_auth->uid();
    if (!uid)
        return;
    if (!force && m_tasks->orgId() == orgId && m_tasks->uid() == uid)
        return;
    m_tasks->start(*orgId, *uid);
    m_inbox->start(*orgId, *uid);
    m_okrs->start(*orgId, *uid, m_auth->displayName());
    m_attachedPeriod = currentPeriod();
    Q_EMIT attached(*orgId, *uid);
    loadDraftThenTick(*orgId, *uid);
}

QCoro::Task<void> Session::loadDraftThenTick(QString orgId, QString uid)
{
    QPointer<Session> self(this);
    co_await m_drafts->load(orgId, uid);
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
    const auto orgId = m_orgs->selectedOrgId();
    const auto uid = m_auth->uid();
    if (orgId && uid)
        co_await m_drafts->load(*orgId, *uid);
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
    if (!m_attachedPeriod || !m_tasks->orgId() || !m_tasks->uid())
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
    m_notifier->notifyDailyLine(m_drafts->standup());
    if (!m_tasks->loaded())
        return;
    const int overdue = m_tasks->overdueCount();
    if (overdue == 0)
        return;
    if (Clock::now().time().hour() <= overdueAfterHour)
        return;
    m_notifier->notifyOverdueOnce(QStringLiteral("overdue"), DateISO::today(), overdue);
}
