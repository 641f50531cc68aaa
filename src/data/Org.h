#pragma once

#include "Value.h"

#include <QHash>
#include <QString>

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

inline size_t qHash(const Org &org, size_t seed = 0)
{
    return qHashMulti(seed, org.id, org.name, org.allowedDomain.has_value(), org.allowedDomain.value_or(QString()));
}
