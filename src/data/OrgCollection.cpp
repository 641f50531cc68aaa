/*
 * Resolves orgs/<orgId>/<name> one step at a time and returns the first failing step's error as
 * the result.
 */
#include "OrgCollection.h"

#include "DocDb.h"

docdb::Result<docdb::CollectionReference> orgCollection(const QString &orgId, const QString &name)
{
    const auto orgs = docdb::Database::instance().collection(QStringLiteral("orgs"));
    // Each error is rewrapped, because the two steps return results of other types.
    if (!orgs.ok())
        return docdb::Result<docdb::CollectionReference>(orgs.error());
    const auto org = orgs.value().document(orgId);
    if (!org.ok())
        return docdb::Result<docdb::CollectionReference>(org.error());
    return org.value().collection(name);
}
