/*
 * Supplies in-memory implementations of the session's ports, which make() packs into a
 * Session::Parts as fresh unique_ptr instances. They keep only local state and emit the ports'
 * change signals. user() is always empty, load calls finish at once, and loadMock fills sample
 * counts, one message and a draft. Only the organisation selection reaches user defaults, under
 * "mirvon.orgId".
 */
#include "InterimParts.h"

#include "DateISO.h"
#include "UserDefaults.h"

namespace {

class Auth : public AuthPort
{
public:
    // Queued, so resolved turns true only once the event loop runs, after construction has
    // returned; a listener connected right after construction still receives resolvedChanged.
    Auth() { QMetaObject::invokeMethod(this, [this] { setResolved(true); }, Qt::QueuedConnection); }
    std::optional<SessionUser> user() const override { return std::nullopt; }
    bool resolved() const override { return m_resolved; }
    void setResolved(bool r) override { m_resolved = r; Q_EMIT resolvedChanged(); }
    bool mock() const override { return m_mock; }
    void setMock(bool m) override { m_mock = m; Q_EMIT mockChanged(); }
    // Only signals; user() stays empty.
    void signOut() override { Q_EMIT userChanged(); }
    std::optional<QString> displayName() const override
    {
        // A display name exists only in mock mode.
        return m_mock ? std::optional<QString>(QStringLiteral("Sam Rivers")) : std::nullopt;
    }

private:
    bool m_resolved = false, m_mock = false;
};

class Orgs : public OrgPort
{
public:
    QList<SessionOrg> orgs() const override { return m_orgs; }
    void setOrgs(const QList<SessionOrg> &o) override { m_orgs = o; Q_EMIT orgsChanged(); }
    std::optional<QString> selectedOrgId() const override
    {
        // A selection made in memory wins over the stored one.
        return m_selected ? m_selected : UserDefaults::shared().stringValue(QStringLiteral("mirvon.orgId"));
    }
    void setSelectedOrgId(const std::optional<QString> &id) override
    {
        // Not persisted here: persistSelection must be called to keep it across runs.
        m_selected = id;
        Q_EMIT selectedOrgIdChanged();
    }
    void persistSelection() override
    {
        // With no selection the stored key is removed, so selectedOrgId then falls back to nothing
        // stored.
        if (m_selected)
            UserDefaults::shared().setString(QStringLiteral("mirvon.orgId"), *m_selected);
        else
            UserDefaults::shared().remove(QStringLiteral("mirvon.orgId"));
    }
    // Nothing is loaded; the task completes at once.
    QCoro::Task<void> load(QString) override { co_return; }

private:
    QList<SessionOrg> m_orgs;
    std::optional<QString> m_selected;
};

class Tasks : public TaskPort
{
public:
    // Records the attachment only; the counts stay as they were and no changed signal fires.
    void start(const QString &o, const QString &u) override { m_org = o; m_uid = u; }
    // Back to not loaded with zero counts.
    void stop() override { setCounts(false, 0, 0); }
    // Sample state: loaded, 2 overdue, 3 for today.
    void loadMock() override { setCounts(true, 2, 3); }
    // Drops the ids without a signal.
    void clearAttachment() override { m_org.reset(); m_uid.reset(); }
    std::optional<QString> orgId() const override { return m_org; }
    std::optional<QString> uid() const override { return m_uid; }
    bool loaded() const override { return m_loaded; }
    int overdueCount() const override { return m_overdue; }
    int todayCount() const override { return m_today; }

private:
    // All three values are set before the one changed signal, so listeners never see a partial
    // update.
    void setCounts(bool loaded, int overdue, int today)
    {
        m_loaded = loaded;
        m_overdue = overdue;
        m_today = today;
        Q_EMIT changed();
    }
    std::optional<QString> m_org, m_uid;
    bool m_loaded = false;
    int m_overdue = 0, m_today = 0;
};

class Inbox : public MessagePort
{
public:
    void start(const QString &, const QString &) override {}
    // Mock mode shows one message; detach returns to zero.
    void loadMock() override { m_count = 1; Q_EMIT changed(); }
    void detach() override { m_count = 0; Q_EMIT changed(); }
    int messageCount() const override { return m_count; }

private:
    int m_count = 0;
};

class OKRs : public OKRPort
{
public:
    // The OKR port keeps no state here; every call is a no-op.
    void start(const QString &, const QString &, const std::optional<QString> &) override {}
    void stop() override {}
    void loadMock() override {}
};

class Drafts : public DraftPort
{
public:
    std::optional<DesktopNotifier::Draft> standup() const override { return m_standup; }
    // Clears without a signal.
    void clear() override { m_standup.reset(); }
    void loadMock() override
    {
        // Dated today, so notifyDailyLine accepts it from 08:00.
        m_standup = DesktopNotifier::Draft{DateISO::today(), QStringLiteral("Finish the quarterly review, then the tray.")};
    }
    QCoro::Task<void> load(QString, QString) override { co_return; }

private:
    std::optional<DesktopNotifier::Draft> m_standup;
};

} // namespace

namespace InterimParts {

// Each call builds a new, independent set of parts.
Session::Parts make()
{
    Session::Parts parts;
    parts.auth = std::make_unique<Auth>();
    parts.orgs = std::make_unique<Orgs>();
    parts.tasks = std::make_unique<Tasks>();
    parts.drafts = std::make_unique<Drafts>();
    parts.inbox = std::make_unique<Inbox>();
    parts.okrs = std::make_unique<OKRs>();
    return parts;
}

} // namespace InterimParts
