#pragma once

#include "CollectionReference.h"
#include "ListenerRegistration.h"
#include "Result.h"

#include <QObject>
#include <QString>

#include <optional>

// What the task, message and OKR stores share: the org and member a start
// attached them to, the error their last failed read or write left, and the
// registrations of their live queries.
class LiveStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    // One live query: listening again, removing it or destroying the holder
    // stops the query it had.
    class Listener
    {
    public:
        Listener() = default;
        Listener(const Listener &) = delete;
        Listener &operator=(const Listener &) = delete;
        ~Listener() { remove(); }

        void listen(docdb::ListenerRegistration registration);
        void remove();

    private:
        docdb::ListenerRegistration m_registration;
    };

    // The description of the last failure; kept until the next one.
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The pair of the last start; each store says what its stop forgets.
    const std::optional<QString> &orgId() const { return m_orgId; }
    const std::optional<QString> &uid() const { return m_uid; }

Q_SIGNALS:
    void lastErrorChanged();

protected:
    explicit LiveStore(QObject *parent = nullptr);

    void setLastError(const QString &description);

    // True when the result is an error, which then becomes lastError.
    template<typename T>
    bool failed(const docdb::Result<T> &result)
    {
        if (result.ok())
            return false;
        setLastError(result.error().description);
        return true;
    }

    // The collection `name` under the attached org: none while detached, an
    // error when the org id is no valid document id.
    std::optional<docdb::Result<docdb::CollectionReference>> orgCollection(const QString &name) const;

    std::optional<QString> m_orgId;
    std::optional<QString> m_uid;

private:
    std::optional<QString> m_lastError;
};
