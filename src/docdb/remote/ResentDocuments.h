#pragma once

#include "../DocumentSnapshot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <optional>

namespace docdb::remote {

// The listen stream's document messages as last received, by document name:
// a digest of each message's bytes with the document it gave. A reset sends
// every document of a target again, byte for byte as before: such a message
// is recognised by its digest and answered with the document it gave last
// time, without being parsed or decoded. That is mostly the very copy the
// client holds; whoever takes it finds out whether it still holds it, where
// it looks the path up anyway. Lives on the main thread.
class ResentDocuments
{
public:
    // A document change read from a message's bytes without parsing it.
    struct Scan
    {
        QByteArrayView name;
        QByteArrayView document; // the whole Document message
        // Mostly one or two each: kept in place, not allocated per message.
        QVarLengthArray<int, 4> targetIds;
        QVarLengthArray<int, 4> removedTargetIds;
    };
    // Nothing unless the message is one document change with a document,
    // its name first, and no field this reading does not know.
    static std::optional<Scan> scan(QByteArrayView message);

    // The document these bytes gave last time, if they are the same bytes.
    const DocumentSnapshot *match(const Scan &scan);
    // The document the scanned message gave, parsed and decoded.
    void remember(const Scan &scan, const DocumentSnapshot &document);
    // A consistent point of the stream: names not sent for a while are let go.
    void consistentPoint();
    void clear();

private:
    // What a Document message's bytes are told by: their size and two hashes
    // of them under different seeds, instead of the bytes themselves.
    struct Digest
    {
        qsizetype size = 0;
        size_t first = 0;
        size_t second = 0;
        static Digest of(QByteArrayView bytes);
        bool operator==(const Digest &) const = default;
    };
    struct Entry
    {
        Digest digest; // of the whole Document message, its name first
        DocumentSnapshot document;
        quint64 seen = 0;
    };
    // By a hash of the document's name: looking an entry up compares no
    // text. Names whose hashes meet share an entry, which then matches only
    // the message it was made from, name included.
    QHash<size_t, Entry> m_entries;
    quint64 m_points = 0;
};

} // namespace docdb::remote
