#pragma once

#include <QString>

namespace docdb::model {

// A new document id: 20 characters of [A-Za-z0-9] from the system's
// cryptographic random source, uniform over the alphabet.
QString generateDocumentId();

} // namespace docdb::model
