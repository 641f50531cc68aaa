#include "Org.h"

Org Org::fromDocument(const QString &id, const docdb::Map &data)
{
    Org org{id, id, std::nullopt};
    if (const docdb::Value name = data.value(QStringLiteral("name")); name.isString())
        org.name = name.toString();
    if (const docdb::Value domain = data.value(QStringLiteral("allowedDomain")); domain.isString())
        org.allowedDomain = domain.toString();
    return org;
}
