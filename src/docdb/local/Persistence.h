#pragma once

#include "MutationQueue.h"
#include "RemoteDocumentCache.h"
#include "SqliteDatabase.h"
#include "TargetCache.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace docdb::local {

Q_DECLARE_LOGGING_CATEGORY(lcLocal)

// One member's store file: the cached documents, the pending writes and the
// listened queries, in SQLite with a WAL journal. Every change runs in one
// transaction. A file that cannot be used (damaged, cut short, written by a
// newer version) is moved aside with one warning and a new one is made,
// keeping the pending writes that could still be read. Main thread only.
class Persistence
{
public:
    // The layout this code reads and writes (PRAGMA user_version).
    static constexpr int kSchemaVersion = 1;

    // <folder>/<project>/<member>.sqlite, each part made safe as one file
    // name whatever the ids hold.
    static QString filePath(const QString &folder, const QString &projectId, const QString &userId);
    // Opens (creating or rebuilding) the file; nothing, after a warning,
    // when not even a new file can be made there.
    static std::unique_ptr<Persistence> open(const QString &path);
    ~Persistence();

    enum class Access {
        Read,
        Write,
        // Synced to the disk before run() returns (a pending write).
        DurableWrite,
    };
    // Runs body in one transaction: committed, or rolled back with a warning
    // and false. A damaged file found on the way is rebuilt.
    bool run(Access access, const std::function<void()> &body);

    RemoteDocumentCache &documents() { return m_documents; }
    MutationQueue &mutations() { return m_mutations; }
    TargetCache &targets() { return m_targets; }
    SqliteDatabase &database() { return *m_database; }

    // The least-recently-used order: every write transaction takes a higher number.
    qint64 currentSequence() const { return m_sequence; }
    const QString &path() const { return m_path; }

    // Called after the file was rebuilt while open, with what was kept.
    std::function<void()> onRebuilt;

private:
    explicit Persistence(QString path);
    // The file at the current layout; nothing when it cannot be used, and
    // usable false when it should be given up rather than left alone.
    static std::unique_ptr<SqliteDatabase> openFile(const QString &path, bool *usable, QString *reason);
    void load();
    // Moves the file aside and starts a new one with the readable pending writes.
    void rebuild(const QString &reason);
    // A new file at the path holding kept; false, with why, when none can be made.
    bool startAnew(const QList<MutationBatch> &kept, QString *failure);
    // The file was removed (or replaced) under the open handle.
    bool fileIsGone() const;
    // Makes the file again with the pending writes of the removed one.
    void recreate();
    // Which file a path names now: device and inode, zero when there is none.
    using FileId = std::pair<quint64, quint64>;
    static FileId fileId(const QString &path);
    void setSynchronous(bool full);

    QString m_path;
    std::unique_ptr<SqliteDatabase> m_database;
    RemoteDocumentCache m_documents;
    MutationQueue m_mutations;
    TargetCache m_targets;
    qint64 m_sequence = 0;
    bool m_inTransaction = false;
    bool m_rebuilding = false;
    bool m_synchronousFull = false;
    bool m_warnedFailure = false;
    FileId m_fileId; // of the file open now
};

} // namespace docdb::local
