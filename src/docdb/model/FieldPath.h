#pragma once

#include <QString>

namespace docdb::model {

// A top-level field name as the service writes it in masks, filters and
// orderings: plain when it is a simple identifier, else in backticks.
QString quoteFieldName(const QString &name);

} // namespace docdb::model
