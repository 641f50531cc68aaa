/*
 * Builds an Org from a document's fields, with the id standing in when textOf gives no name.
 */
#include "Org.h"

#include "DocumentFields.h"

Org Org::fromDocument(const QString &id, const docdb::Map &data)
{
    return Org{id, DocumentFields::textOf(data, "name").value_or(id), DocumentFields::textOf(data, "allowedDomain")};
}
