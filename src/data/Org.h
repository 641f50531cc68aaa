#pragma once

#include "Value.h"

#include <QHash>
#include <QString>
#include <QTypeInfo>

#include <optional>

// One organisation the member belongs to (a document of "orgs").
struct Org
{
    QString id;
    QString name;
    std::optional<QString> allowedDomain;

    // The name is the document's "name" when it is text (also empty), else its id.
    static Org fromDocument(const QString &id, const docdb::Map &data);
    bool operator==(const Org &) const = default;
};

// Qt values and optionals of them only, none pointing into the object: lists
// move them in memory as they grow or shift.
Q_DECLARE_TYPEINFO(Org, Q_RELOCATABLE_TYPE);

inline size_t qHash(const Org &org, size_t seed = 0)
{
    return qHashMulti(seed, org.id, org.name, org.allowedDomain.has_value(), org.allowedDomain.value_or(QString()));
}
