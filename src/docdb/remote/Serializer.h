#pragma once

#include "../DocumentSnapshot.h"
#include "../Error.h"
#include "../Result.h"
#include "../Value.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"
#include "WatchChange.h"

#include <google/firestore/v1/firestore.pb.h>

#include <functional>
#include <optional>
#include <string>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

// The one translation between the model and the wire. References are kept as
// paths below the documents root ("projects/P/databases/D/documents"); a
// reference into another database keeps its full name and is written back
// unchanged.
class Serializer
{
public:
    explicit Serializer(QString documentsRoot);

    // Fails (InvalidArgument) for a server-timestamp sentinel, which is not a
    // value but a transform of a write.
    std::optional<Error> encodeValue(const Value &value, v1::Value *out) const;
    Value decodeValue(const v1::Value &value) const;
    Map decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields) const;
    DocumentSnapshot decodeDocument(const v1::Document &document) const;
    static Timestamp decodeTimestamp(const google::protobuf::Timestamp &timestamp);

    // The one Write of a mutation. Sentinels are taken out of the data (at any
    // map depth) and sent as transforms; keys are single field names, quoted
    // in masks and transforms when needed.
    Result<v1::Write> encodeMutation(const model::Mutation &mutation) const;
    // The query as the service takes it, with the parent it runs under.
    std::optional<Error> encodeQuery(const model::QueryShape &shape, v1::StructuredQuery *out,
                                     std::string *parent) const;
    // The document this client holds at a path, if any.
    using KnownDocument = std::function<const DocumentSnapshot *(const QString &path)>;
    // Nothing for a message this client does not use. A document equal to
    // the one known at its path (update time and contents) is given as that
    // copy, marked unchanged, without decoding its fields.
    std::optional<WatchChange> decodeWatchChange(const v1::ListenResponse &response,
                                                 const KnownDocument &known = {}) const;
    // Whether the wire's fields decode to exactly these, found without
    // decoding them.
    bool sameFields(const google::protobuf::Map<std::string, v1::Value> &fields, const Map &held) const;

    // "projects/P/databases/D/documents/a/b" <-> "a/b"
    std::string documentName(const QString &path) const;
    QString pathFromName(const std::string &name) const;

    const QString &documentsRoot() const { return m_root; }

private:
    bool sameValue(const v1::Value &value, const Value &held) const;
    std::optional<Error> encodeFields(const Map &data, v1::Write *write) const;

    QString m_root;
    std::string m_rootPrefix; // m_root + "/"
};

} // namespace docdb::remote
