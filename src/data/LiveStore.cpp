/*
 * Holds the base parts of the live stores. Listener owns one query registration, setLastError
 * feeds the lastError property, and orgCollection resolves a collection under orgs/{orgId}.
 */
#include "LiveStore.h"

#include "DocDb.h"

void LiveStore::Listener::listen(docdb::ListenerRegistration registration)
{
    // Stops the previous query before the holder takes the new one, so one Listener never runs two
    // queries.
    remove();
    m_registration = std::move(registration);
}

void LiveStore::Listener::remove()
{
    m_registration.remove();
}

LiveStore::LiveStore(QObject *parent) : QObject(parent) {}

void LiveStore::setLastError(const QString &description)
{
    m_lastError = description;
    Q_EMIT lastErrorChanged();
}

std::optional<docdb::Result<docdb::CollectionReference>> LiveStore::orgCollection(const QString &name) const
{
    // Detached stores get none rather than an error.
    if (!m_orgId)
        return std::nullopt;
    const auto orgs = docdb::Database::instance().collection(QStringLiteral("orgs"));
    if (!orgs.ok())
        return docdb::Result<docdb::CollectionReference>(orgs.error());
    const auto org = orgs.value().document(*m_orgId);
    if (!org.ok())
        return docdb::Result<docdb::CollectionReference>(org.error());
    return org.value().collection(name);
}
