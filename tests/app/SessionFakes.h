/*
 * Implements the session's six ports so tests can drive it: each class keeps its state in public
 * fields that tests read and set directly, and counts the calls the session makes. The auth and
 * org setters emit their change signals every time, even when the value is unchanged, so the
 * session reacts as it would to real stores; writing a field directly emits nothing.
 * FakeOrgs::load can be held on a started promise, which lets a test look at the session between
 * sign-in and the orgs' answer.
 */
#pragma once

// Small stand-ins for the sign-in service and the stores that record what the
// session asks of them.
#include "SessionPorts.h"
#include "TextPrinting.h"

#include <QCoro/QCoroFuture>

#include <QHash>
#include <QPromise>

#include <memory>

class FakeAuth : public AuthPort
{
public:
    std::optional<SessionUser> m_user;
    bool m_resolved = false, m_mock = false;
    std::optional<SessionUser> user() const override { return m_user; }
    bool resolved() const override { return m_resolved; }
    void setResolved(bool r) override { m_resolved = r; Q_EMIT resolvedChanged(); }
    bool mock() const override { return m_mock; }
    void setMock(bool m) override { m_mock = m; Q_EMIT mockChanged(); }
    // Goes through setUser, so userChanged fires exactly as it does for an explicit clear.
    void signOut() override { setUser(std::nullopt); }
    // In mock mode the fixed sample name is returned whatever user is set; otherwise it is the
    // user's own display name, or nullopt when there is no user.
    std::optional<QString> displayName() const override
    {
        if (m_mock)
            return QStringLiteral("Sam Sample");
        return m_user ? m_user->displayName : std::nullopt;
    }
    void setUser(std::optional<SessionUser> u) { m_user = std::move(u); Q_EMIT userChanged(); }
};

class FakeOrgs : public OrgPort
{
public:
    QList<SessionOrg> m_orgs;
    std::optional<QString> m_selected;
    std::optional<QString> persisted;
    // Read by load; a uid with no entry gets an empty list through QHash::value.
    QHash<QString, QList<SessionOrg>> membership; // uid -> orgs
    // Counted before any wait, so a load held on the server promise already shows here.
    int loads = 0;
    // When set, a load waits for the server until the promise is finished.
    std::shared_ptr<QPromise<void>> server;
    QList<SessionOrg> orgs() const override { return m_orgs; }
    void setOrgs(const QList<SessionOrg> &o) override { m_orgs = o; Q_EMIT orgsChanged(); }
    std::optional<QString> selectedOrgId() const override { return m_selected; }
    void setSelectedOrgId(const std::optional<QString> &id) override { m_selected = id; Q_EMIT selectedOrgIdChanged(); }
    void persistSelection() override { persisted = m_selected; }
    QCoro::Task<void> load(QString uid) override
    {
        ++loads;
        // The shared_ptr is copied, so the awaited promise stays alive even if the test replaces
        // or resets server.
        if (const auto answer = server)
            co_await answer->future();
        setOrgs(membership.value(uid));
        // An id compared with a nullopt selection is never equal, so an empty selection is never
        // kept.
        const bool kept = std::any_of(m_orgs.begin(), m_orgs.end(), [&](const SessionOrg &o) { return o.id == m_selected; });
        // For example, with "zeta" remembered and ana's orgs acme and beta, the selection becomes
        // acme and "acme" is persisted; an empty list clears the selection.
        if (!kept) {
            setSelectedOrgId(m_orgs.isEmpty() ? std::nullopt : std::optional<QString>(m_orgs.first().id));
            persistSelection();
        }
        co_return;
    }
};

class FakeTasks : public TaskPort
{
public:
    // One (org, uid) pair per start, in call order.
    QList<std::pair<QString, QString>> starts;
    int stops = 0, mocks = 0;
    std::optional<QString> m_org, m_uid;
    bool m_loaded = false;
    bool loadOnStart = true; // as if the first snapshot came at once
    int overdue = 0, today = 0;
    void start(const QString &o, const QString &u) override
    {
        starts.append({o, u});
        m_org = o;
        m_uid = u;
        // With loadOnStart false, loaded stays false after start, so tests can hold back the first
        // snapshot.
        m_loaded = loadOnStart;
    }
    void stop() override
    {
        ++stops;
        m_loaded = false;
        m_org.reset();
        m_uid.reset();
    }
    // Marks the store as loaded but leaves org and uid untouched.
    void loadMock() override { ++mocks; m_loaded = true; }
    std::optional<QString> orgId() const override { return m_org; }
    std::optional<QString> uid() const override { return m_uid; }
    bool loaded() const override { return m_loaded; }
    int overdueCount() const override { return overdue; }
    int todayCount() const override { return today; }
};

class FakeInbox : public MessagePort
{
public:
    QList<std::pair<QString, QString>> starts;
    int detaches = 0, mocks = 0, count = 0;
    void start(const QString &o, const QString &u) override { starts.append({o, u}); }
    // start leaves count alone; only mock loading sets it to one and detach sets it back to zero.
    void loadMock() override { ++mocks; count = 1; }
    void detach() override { ++detaches; count = 0; }
    int messageCount() const override { return count; }
};

class FakeOKRs : public OKRPort
{
public:
    QList<std::optional<QString>> authors;
    int stops = 0, mocks = 0;
    // Only the author argument is recorded, one entry per start.
    void start(const QString &, const QString &, const std::optional<QString> &a) override { authors.append(a); }
    void stop() override { ++stops; }
    void loadMock() override { ++mocks; }
};

class FakeDrafts : public DraftPort
{
public:
    std::optional<DesktopNotifier::Draft> m_standup, onLoad;
    int loads = 0, mocks = 0;
    std::optional<DesktopNotifier::Draft> standup() const override { return m_standup; }
    void clear() override { m_standup.reset(); }
    void loadMock() override { ++mocks; m_standup = DesktopNotifier::Draft{"mock", "Mock line"}; }
    // Copies onLoad, so an unset onLoad clears any draft that is already present.
    QCoro::Task<void> load(QString, QString) override
    {
        ++loads;
        m_standup = onLoad;
        co_return;
    }
};
