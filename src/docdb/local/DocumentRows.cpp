#include "DocumentRows.h"

#include "LocalSerializer.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace docdb::local {

namespace {

// Rows per chunk: a read of fewer is decoded on the reading thread alone.
constexpr std::size_t kChunkRows = 256;

// The decoding threads, apart from the application's pool so a slow task
// there never holds a read up.
struct DecodingThreads : QThreadPool
{
    DecodingThreads() { setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 3)); }
};
Q_GLOBAL_STATIC(DecodingThreads, decoders)

// Qt's pool hands a task to its thread under a lock of its own, which the
// thread sanitizer cannot see when Qt is not built with it: both ends say
// so to the sanitizer (before the task reads what it holds), and nothing in
// other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
char handOverMark;
void handingOver() { __tsan_release(&handOverMark); }
void takenOver() { __tsan_acquire(&handOverMark); }
#else
void handingOver() {}
void takenOver() {}
#endif

bool hasWorkers()
{
    static const bool some = QThread::idealThreadCount() > 1;
    return some;
}

} // namespace

struct DocumentRows::Chunk
{
    struct Row
    {
        qsizetype path, pathSize, contents, contentsSize; // into bytes
        bool exists;
        Timestamp updateTime;
    };
    enum State { Free, Decoding, Decoded };

    std::vector<char> bytes; // every row's path and contents, one after another
    std::vector<Row> rows;
    QList<DocumentSnapshot> documents;
    int damaged = 0;
    // Whoever moves it from Free decodes it, then marks it Decoded. Every
    // hand-over between the threads goes through it, so what one wrote
    // before is seen by the other after.
    std::atomic<int> state = Free;

    void decode()
    {
        LocalSerializer::SharedText shared;
        const QByteArrayView all(bytes.data(), qsizetype(bytes.size()));
        documents.reserve(qsizetype(rows.size()));
        for (const Row &row : rows) {
            DocumentSnapshot document;
            document.path = QString::fromUtf8(all.sliced(row.path, row.pathSize));
            document.id = document.path.sliced(document.path.lastIndexOf(QLatin1Char('/')) + 1);
            document.exists = row.exists;
            document.updateTime = row.updateTime;
            if (row.exists) {
                if (std::optional<Map> fields = LocalSerializer::decodeFields(all.sliced(row.contents, row.contentsSize), &shared))
                    document.data = std::move(*fields);
                else
                    ++damaged;
            }
            documents.append(std::move(document));
        }
    }
    // True for the one thread that is to decode it.
    bool claim()
    {
        int free = Free;
        return state.compare_exchange_strong(free, Decoding, std::memory_order_acq_rel);
    }
    void decoded()
    {
        state.store(Decoded, std::memory_order_release);
        state.notify_all();
    }
    void waitDecoded() const { state.wait(Decoding, std::memory_order_acquire); }
};

DocumentRows::DocumentRows() = default;
DocumentRows::~DocumentRows() = default;

void DocumentRows::add(QByteArrayView path, bool exists, Timestamp updateTime, QByteArrayView contents)
{
    if (!m_filling) {
        m_filling = std::make_shared<Chunk>();
        // A read of one document takes no room for a chunk; one past the
        // first chunk takes it at once, with room for rows the size of the
        // last chunk's and a little more, so that it is not moved as it fills.
        if (!m_chunks.empty()) {
            m_filling->rows.reserve(kChunkRows);
            m_filling->bytes.reserve(qMax<std::size_t>(kChunkRows * 256, m_lastChunkBytes + m_lastChunkBytes / 4));
        }
    }
    Chunk &chunk = *m_filling;
    const qsizetype at = qsizetype(chunk.bytes.size());
    if (!exists)
        contents = {};
    chunk.bytes.insert(chunk.bytes.end(), path.begin(), path.end());
    chunk.bytes.insert(chunk.bytes.end(), contents.begin(), contents.end());
    chunk.rows.push_back({at, path.size(), at + path.size(), contents.size(), exists, updateTime});
    if (chunk.rows.size() >= kChunkRows && hasWorkers())
        handOver(); // a worker decodes it while the next rows are read
}

void DocumentRows::handOver()
{
    std::shared_ptr<Chunk> chunk = std::move(m_filling);
    m_lastChunkBytes = chunk->bytes.size();
    m_chunks.push_back(chunk);
    std::function<void()> task = [chunk] {
        takenOver();
        if (!chunk->claim())
            return; // the reading thread has it
        chunk->decode();
        chunk->decoded();
    };
    handingOver();
    decoders()->start(std::move(task));
}

int DocumentRows::take(const std::function<void(DocumentSnapshot &)> &each)
{
    // The last rows go to a worker too when the others did, so the
    // documents before them are handed on meanwhile.
    if (m_filling) {
        if (m_chunks.empty())
            m_chunks.push_back(std::move(m_filling));
        else
            handOver();
    }
    // In order: what no worker has started is decoded here.
    int damaged = 0;
    for (const std::shared_ptr<Chunk> &chunk : m_chunks) {
        if (chunk->claim())
            chunk->decode();
        else
            chunk->waitDecoded();
        damaged += chunk->damaged;
        for (DocumentSnapshot &document : chunk->documents)
            each(document);
    }
    m_chunks.clear();
    return damaged;
}

} // namespace docdb::local
