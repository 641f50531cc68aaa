#pragma once

// What the session uses of the sign-in service and the five stores, as
// interfaces. The session wires these and nothing else, so it runs unchanged
// on the real objects (through the adapters in SessionAdapters) and on the
// small fakes of its tests.

#include "DesktopNotifier.h"
#include "MockMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

struct SessionUser
{
    QString uid;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> displayName = std::nullopt;
    bool operator==(const SessionUser &) const = default;
};

struct SessionOrg
{
    QString id;
    QString name;
    std::optional<QString> allowedDomain;
    bool operator==(const SessionOrg &) const = default;
};

class AuthPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<SessionUser> user() const = 0;
    virtual bool resolved() const = 0;
    virtual void setResolved(bool resolved) = 0;
    virtual bool mock() const = 0;
    virtual void setMock(bool mock) = 0;
    virtual void signOut() = 0;

    bool isSignedIn() const { return mock() || user().has_value(); }
    std::optional<QString> uid() const
    {
        if (mock())
            return MockMember::uid;
        if (const auto u = user())
            return u->uid;
        return std::nullopt;
    }
    virtual std::optional<QString> displayName() const = 0;

Q_SIGNALS:
    // Emitted on every assignment of the user, also of an equal value.
    void userChanged();
    void resolvedChanged();
    void mockChanged();
};

class OrgPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<SessionOrg> orgs() const = 0;
    virtual void setOrgs(const QList<SessionOrg> &orgs) = 0;
    virtual std::optional<QString> selectedOrgId() const = 0;
    virtual void setSelectedOrgId(const std::optional<QString> &id) = 0;
    virtual void persistSelection() = 0;
    virtual QCoro::Task<void> load(QString uid) = 0;

Q_SIGNALS:
    void orgsChanged();
    // Emitted on every assignment of the selection.
    void selectedOrgIdChanged();
};

class TaskPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(const QString &orgId, const QString &uid) = 0;
    // Removes the listeners, empties the lists and forgets the pair the
    // store was attached to.
    virtual void stop() = 0;
    virtual void loadMock() = 0;
    virtual std::optional<QString> orgId() const = 0;
    virtual std::optional<QString> uid() const = 0;
    virtual bool loaded() const = 0;
    virtual int overdueCount() const = 0;
    virtual int todayCount() const = 0;

Q_SIGNALS:
    // The lists or the loaded flag changed.
    void changed();
};

class MessagePort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(const QString &orgId, const QString &uid) = 0;
    virtual void loadMock() = 0;
    // Removes the live listener, if any, and empties the list.
    virtual void detach() = 0;
    virtual int messageCount() const = 0;

Q_SIGNALS:
    void changed();
};

class OKRPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(const QString &orgId, const QString &uid, const std::optional<QString> &authorName) = 0;
    virtual void stop() = 0;
    virtual void loadMock() = 0;
};

class DraftPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<DesktopNotifier::Draft> standup() const = 0;
    virtual void clear() = 0;
    virtual void loadMock() = 0;
    virtual QCoro::Task<void> load(QString orgId, QString uid) = 0;
};
