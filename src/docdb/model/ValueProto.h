#pragma once

#include "../DocumentSnapshot.h"
#include "../Error.h"
#include "../Value.h"

#include <google/firestore/v1/document.pb.h>

#include <optional>

namespace docdb::model {

namespace v1 = google::firestore::v1;

// Converts between our values and the wire form. References are kept as
// paths below documentsRoot ("projects/P/databases/D/documents"); a reference
// into another database keeps its full name and is written back unchanged.
class ValueProto
{
public:
    explicit ValueProto(QString documentsRoot);

    // Fails (InvalidArgument) only for a server-timestamp sentinel, which is
    // not a value but a transform (see WriteBuilder).
    std::optional<Error> toProto(const Value &value, v1::Value *out) const;
    Value fromProto(const v1::Value &value) const;

    Map fieldsFromProto(const google::protobuf::Map<std::string, v1::Value> &fields) const;
    DocumentSnapshot snapshotFromProto(const v1::Document &document) const;

    // "projects/P/databases/D/documents/a/b" <-> "a/b"
    std::string documentName(const QString &path) const;
    QString pathFromName(const std::string &name) const;

    const QString &documentsRoot() const { return m_root; }

private:
    QString m_root;
    std::string m_rootPrefix; // m_root + "/"
};

} // namespace docdb::model
