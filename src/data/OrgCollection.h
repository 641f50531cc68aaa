#pragma once

#include "CollectionReference.h"
#include "Result.h"

#include <QString>

// The collection `name` under orgs/<orgId>; an org id that is no valid
// document id gives the error instead of a reference.
docdb::Result<docdb::CollectionReference> orgCollection(const QString &orgId, const QString &name);
