/*
 * Declares one adapter per session port. Each adapter implements its port's pure virtual functions
 * on one sign-in service or store object, which it holds by pointer. Each adapter also returns
 * that object through store(), and SessionAdapters::make() uses this to give the session the
 * concrete objects alongside the ports. AuthPort's inline helpers isSignedIn() and uid() are not
 * overridden here, so they follow from the user() and mock() this adapter supplies.
 */
#pragma once

#include "Session.h"
#include "SessionPorts.h"

// Only pointers to these types appear below, so forward declarations are enough here.
class AuthService;
class DraftStore;
class MessageStore;
class OKRStore;
class OrgStore;
class TaskStore;

// The session's ports on the real sign-in service and stores. Each adapter
// owns its object; make() also hands the session the objects themselves, so
// nothing has to find them again behind a port.
class AuthServicePort : public AuthPort
{
public:
    AuthServicePort();
    ~AuthServicePort() override;
    // Returns the held pointer itself, for callers that need the concrete service rather than the
    // port.
    AuthService *store() const { return m_service; }
    std::optional<SessionUser> user() const override;
    bool resolved() const override;
    void setResolved(bool resolved) override;
    bool mock() const override;
    void setMock(bool mock) override;
    void signOut() override;
    std::optional<QString> displayName() const override;

private:
    AuthService *m_service;
};

class TaskStorePort : public TaskPort
{
public:
    TaskStorePort();
    ~TaskStorePort() override;
    TaskStore *store() const { return m_store; }
    void start(const QString &orgId, const QString &uid) override;
    void stop() override;
    void loadMock() override;
    std::optional<QString> orgId() const override;
    std::optional<QString> uid() const override;
    bool loaded() const override;
    int overdueCount() const override;
    int todayCount() const override;

private:
    TaskStore *m_store;
};

class MessageStorePort : public MessagePort
{
public:
    MessageStorePort();
    ~MessageStorePort() override;
    MessageStore *store() const { return m_store; }
    void start(const QString &orgId, const QString &uid) override;
    void loadMock() override;
    void detach() override;
    int messageCount() const override;

private:
    MessageStore *m_store;
};

class OKRStorePort : public OKRPort
{
public:
    OKRStorePort();
    ~OKRStorePort() override;
    OKRStore *store() const { return m_store; }
    void start(const QString &orgId, const QString &uid, const std::optional<QString> &authorName) override;
    void stop() override;
    void loadMock() override;

private:
    OKRStore *m_store;
};

class OrgStorePort : public OrgPort
{
public:
    OrgStorePort();
    ~OrgStorePort() override;
    OrgStore *store() const { return m_store; }
    QList<SessionOrg> orgs() const override;
    void setOrgs(const QList<SessionOrg> &orgs) override;
    std::optional<QString> selectedOrgId() const override;
    void setSelectedOrgId(const std::optional<QString> &id) override;
    void persistSelection() override;
    // The uid is taken by value, as OrgPort declares it, so the coroutine keeps its own copy
    // across its suspensions; a reference could outlive its argument.
    QCoro::Task<void> load(QString uid) override;

private:
    OrgStore *m_store;
};

class DraftStorePort : public DraftPort
{
public:
    DraftStorePort();
    ~DraftStorePort() override;
    DraftStore *store() const { return m_store; }
    std::optional<DesktopNotifier::Draft> standup() const override;
    void clear() override;
    void loadMock() override;
    // Both ids are taken by value for the same reason as in OrgStorePort::load.
    QCoro::Task<void> load(QString orgId, QString uid) override;

private:
    DraftStore *m_store;
};

namespace SessionAdapters {
// Every part on its real object, and those objects.
Session::Parts make();
} // namespace SessionAdapters
