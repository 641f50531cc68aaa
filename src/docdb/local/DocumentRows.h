#pragma once

#include "../DocumentSnapshot.h"

#include <QByteArrayView>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace docdb::local {

// The documents of one read of the cache, taken row by row on the thread
// that steps the statement. Their bytes are copied, so nothing else touches
// SQLite; a read of many is decoded as its rows come, a chunk at a time on a
// few worker threads, each chunk with its own shared texts, and the reading
// thread decodes what no worker has started while it hands the documents
// on. The documents are the same, in the same order, as one decode on the
// reading thread gives; a small read is decoded there.
class DocumentRows
{
public:
    DocumentRows();
    ~DocumentRows();
    DocumentRows(const DocumentRows &) = delete;
    DocumentRows &operator=(const DocumentRows &) = delete;

    // path is UTF-8; contents are the stored fields of an existing document.
    void add(QByteArrayView path, bool exists, Timestamp updateTime, QByteArrayView contents);
    // Hands every document to each, in the order added, as soon as it and
    // those before it are decoded; the number of those whose contents did
    // not decode (handed on without data).
    int take(const std::function<void(DocumentSnapshot &)> &each);

private:
    struct Chunk;
    void handOver();

    std::vector<std::shared_ptr<Chunk>> m_chunks; // handed to the workers
    std::shared_ptr<Chunk> m_filling;
    std::size_t m_lastChunkBytes = 0; // of the last chunk handed over
};

} // namespace docdb::local
