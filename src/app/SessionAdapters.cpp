/*
 * Wraps the sign-in service and each store in the port interface that Session drives. Calls are
 * forwarded one to one, and the concrete objects' signals are re-emitted as the port's own. Each
 * port creates its object with itself passed as parent, so the object lives as long as the port.
 * Users, orgs and drafts are copied field by field between the store types and the session's plain
 * structs. make builds all six ports and gathers their objects into SessionStores before moving
 * the ports into the parts.
 */
#include "SessionAdapters.h"

#include "AuthService.h"
#include "DraftStore.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "Session.h"
#include "TaskStore.h"
#include "TokenVault.h"

// A run on sample data leaves the member's real saved session alone.
AuthServicePort::AuthServicePort() : m_service(new AuthService(TokenVault::shared(), !Session::mockRequested(), this))
{
    // Signal-to-signal connections relay each change as the port's own signal, with no conversion.
    connect(m_service, &AuthService::userChanged, this, &AuthPort::userChanged);
    connect(m_service, &AuthService::resolvedChanged, this, &AuthPort::resolvedChanged);
    connect(m_service, &AuthService::mockChanged, this, &AuthPort::mockChanged);
}
AuthServicePort::~AuthServicePort() = default;
std::optional<SessionUser> AuthServicePort::user() const
{
    const auto u = m_service->user();
    // No signed-in user maps to none. Otherwise only the uid, email and display name are copied.
    if (!u)
        return std::nullopt;
    return SessionUser{u->uid, u->email, u->displayName};
}
bool AuthServicePort::resolved() const { return m_service->resolved(); }
void AuthServicePort::setResolved(bool resolved) { m_service->setResolved(resolved); }
bool AuthServicePort::mock() const { return m_service->mock(); }
void AuthServicePort::setMock(bool mock) { m_service->setMock(mock); }
void AuthServicePort::signOut() { m_service->signOut(); }
std::optional<QString> AuthServicePort::displayName() const { return m_service->displayName(); }

TaskStorePort::TaskStorePort() : m_store(new TaskStore(this))
{
    // Both the open and the loaded signals fold into one changed, after which listeners read the
    // counts again.
    connect(m_store, &TaskStore::openChanged, this, &TaskPort::changed);
    connect(m_store, &TaskStore::loadedChanged, this, &TaskPort::changed);
}
TaskStorePort::~TaskStorePort() = default;
void TaskStorePort::start(const QString &orgId, const QString &uid) { m_store->start(orgId, uid); }
void TaskStorePort::stop() { m_store->stop(); }
void TaskStorePort::loadMock() { m_store->loadMock(); }
std::optional<QString> TaskStorePort::orgId() const { return m_store->orgId(); }
std::optional<QString> TaskStorePort::uid() const { return m_store->uid(); }
bool TaskStorePort::loaded() const { return m_store->loaded(); }
int TaskStorePort::overdueCount() const { return m_store->overdueCount(); }
int TaskStorePort::todayCount() const { return m_store->todayCount(); }

MessageStorePort::MessageStorePort() : m_store(new MessageStore(this))
{
    connect(m_store, &MessageStore::messagesChanged, this, &MessagePort::changed);
}
MessageStorePort::~MessageStorePort() = default;
void MessageStorePort::start(const QString &orgId, const QString &uid) { m_store->start(orgId, uid); }
void MessageStorePort::loadMock() { m_store->loadMock(); }
void MessageStorePort::detach() { m_store->detach(); }
// The message list's size narrowed to int for the port.
int MessageStorePort::messageCount() const { return int(m_store->messages().size()); }

// No signals are relayed: the session only calls into this store.
OKRStorePort::OKRStorePort() : m_store(new OKRStore(this)) {}
OKRStorePort::~OKRStorePort() = default;
void OKRStorePort::start(const QString &orgId, const QString &uid, const std::optional<QString> &authorName)
{
    m_store->start(orgId, uid, authorName);
}
void OKRStorePort::stop() { m_store->stop(); }
void OKRStorePort::loadMock() { m_store->loadMock(); }

OrgStorePort::OrgStorePort() : m_store(new OrgStore(this))
{
    connect(m_store, &OrgStore::orgsChanged, this, &OrgPort::orgsChanged);
    connect(m_store, &OrgStore::selectedOrgIdChanged, this, &OrgPort::selectedOrgIdChanged);
}
OrgStorePort::~OrgStorePort() = default;
// Builds a new list on every call, in the store's order, copying id, name and allowed domain.
QList<SessionOrg> OrgStorePort::orgs() const
{
    QList<SessionOrg> out;
    for (const Org &o : m_store->orgs())
        out.append({o.id, o.name, o.allowedDomain});
    return out;
}
// The reverse mapping, with the fields in the same order, handed to the store as one list.
void OrgStorePort::setOrgs(const QList<SessionOrg> &orgs)
{
    QList<Org> list;
    for (const SessionOrg &o : orgs)
        list.append(Org{o.id, o.name, o.allowedDomain});
    m_store->setOrgs(list);
}
std::optional<QString> OrgStorePort::selectedOrgId() const { return m_store->selectedOrgId(); }
void OrgStorePort::setSelectedOrgId(const std::optional<QString> &id) { m_store->setSelectedOrgId(id); }
void OrgStorePort::persistSelection() { m_store->persistSelection(); }
// Awaits the store's own load, so a caller that awaits this resumes only after the orgs are read.
QCoro::Task<void> OrgStorePort::load(QString uid) { co_await m_store->load(uid); }

// Like the OKR port, relays no signals. The session reads the draft only when it ticks.
DraftStorePort::DraftStorePort() : m_store(new DraftStore(this)) {}
DraftStorePort::~DraftStorePort() = default;
std::optional<DesktopNotifier::Draft> DraftStorePort::standup() const
{
    const auto &draft = m_store->standup();
    // No standup draft maps to none. Otherwise its date and markdown are copied into the
    // notifier's form.
    if (!draft)
        return std::nullopt;
    return DesktopNotifier::Draft{draft->forDate, draft->markdown};
}
void DraftStorePort::clear() { m_store->clear(); }
void DraftStorePort::loadMock() { m_store->loadMock(); }
QCoro::Task<void> DraftStorePort::load(QString orgId, QString uid) { co_await m_store->load(orgId, uid); }

namespace SessionAdapters {

Session::Parts make()
{
    auto auth = std::make_unique<AuthServicePort>();
    auto orgs = std::make_unique<OrgStorePort>();
    auto tasks = std::make_unique<TaskStorePort>();
    auto drafts = std::make_unique<DraftStorePort>();
    auto inbox = std::make_unique<MessageStorePort>();
    auto okrs = std::make_unique<OKRStorePort>();
    // Taken before the moves below. Moving a unique_ptr leaves the object it points to in place,
    // so these pointers stay valid in the parts.
    const SessionStores stores{auth->store(),   orgs->store(),  tasks->store(),
                               drafts->store(), inbox->store(), okrs->store()};
    // The arguments follow the field order of Parts: auth, orgs, tasks, drafts, inbox, okrs, then
    // stores.
    return Session::Parts{std::move(auth),  std::move(orgs),  std::move(tasks), std::move(drafts),
                          std::move(inbox), std::move(okrs),  stores};
}

} // namespace SessionAdapters
