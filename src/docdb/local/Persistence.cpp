#include "Persistence.h"

#include "PrivateFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docdb::local {

Q_LOGGING_CATEGORY(lcLocal, "mirvon.docdb.local", QtInfoMsg)

namespace {

// kMigrations[n] takes a file from version n to n + 1.
const char *const kMigrations[] = {
    // 0 -> 1: the first layout.
    "CREATE TABLE remote_documents ("
    "  path TEXT PRIMARY KEY,"
    "  collection TEXT NOT NULL,"
    "  present INTEGER NOT NULL,"
    "  update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL,"
    "  read_seconds INTEGER NOT NULL, read_nanos INTEGER NOT NULL,"
    "  size INTEGER NOT NULL,"
    "  sequence INTEGER NOT NULL,"
    "  contents BLOB NOT NULL);"
    "CREATE INDEX remote_documents_collection ON remote_documents (collection);"
    "CREATE INDEX remote_documents_sequence ON remote_documents (sequence);"
    "CREATE TABLE targets ("
    "  target_id INTEGER PRIMARY KEY,"
    "  canonical_id TEXT NOT NULL,"
    "  query BLOB NOT NULL,"
    "  resume_token BLOB NOT NULL,"
    "  read_seconds INTEGER NOT NULL, read_nanos INTEGER NOT NULL,"
    "  sequence INTEGER NOT NULL);"
    "CREATE INDEX targets_canonical_id ON targets (canonical_id);"
    "CREATE TABLE target_documents ("
    "  target_id INTEGER NOT NULL, path TEXT NOT NULL,"
    "  PRIMARY KEY (target_id, path)) WITHOUT ROWID;"
    "CREATE INDEX target_documents_path ON target_documents (path);"
    "CREATE TABLE mutations ("
    "  batch_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  write_seconds INTEGER NOT NULL, write_nanos INTEGER NOT NULL,"
    "  contents BLOB NOT NULL);"
    "CREATE TABLE mutation_paths ("
    "  path TEXT NOT NULL, batch_id INTEGER NOT NULL,"
    "  PRIMARY KEY (path, batch_id)) WITHOUT ROWID;",
};
static_assert(std::size(kMigrations) == Persistence::kSchemaVersion);

// One path segment that stays one file name: letters, digits, '-', '_'
// and %XX escapes; long ones become a hash, marked by '~' which escapes
// never leave.
QString safeName(const QString &id)
{
    const QByteArray encoded = id.toUtf8().toPercentEncoding({}, ".~");
    if (!encoded.isEmpty() && encoded.size() <= 100)
        return QString::fromLatin1(encoded);
    return QLatin1Char('~') + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The folders and the file, reachable by the owner only.
bool prepareFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    if (!PrivateFile::makeFolder(folder.absolutePath())) {
        *reason = QStringLiteral("cannot make the folder");
        return false;
    }
    // Folders an earlier version made open to others are narrowed too: the
    // cache's own and the app's data folder above it.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (folder.cdUp() && folder.dirName() == QLatin1String("docdb")) {
        QFile::setPermissions(folder.absolutePath(), ownerOnly);
        if (folder.cdUp() && folder.dirName() == QLatin1String("mirvon"))
            QFile::setPermissions(folder.absolutePath(), ownerOnly);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// The file, or one moved aside from it, with its journal.
void moveFile(const QString &from, const QString &to)
{
    for (const char *suffix : {"", "-wal"}) {
        QFile::remove(to + QLatin1String(suffix));
        if (QFile::exists(from + QLatin1String(suffix)) && !QFile::rename(from + QLatin1String(suffix), to + QLatin1String(suffix)))
            QFile::remove(from + QLatin1String(suffix));
    }
    QFile::remove(from + QStringLiteral("-shm"));
}

// A file cut short reads as damaged from its first page on. Zeros up to
// the size its header records leave the pages that remain readable.
void padToRecordedSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return;
    const auto u16 = [&](int at) { return (quint32(quint8(header[at])) << 8) | quint8(header[at + 1]); };
    const auto u32 = [&](int at) { return (u16(at) << 16) | u16(at + 2); };
    const qint64 pageSize = u16(16) == 1 ? 65536 : u16(16);
    const qint64 recorded = pageSize * u32(28);
    // Sizes beyond any store of ours are not believed.
    if (recorded > file.size() && recorded < qint64(4) * 1024 * 1024 * 1024)
        file.resize(recorded);
}

} // namespace

Persistence::FileId Persistence::fileId(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

QString Persistence::filePath(const QString &folder, const QString &projectId, const QString &userId)
{
    const QString file = userId.isEmpty() ? QStringLiteral("signed-out.sqlite")
                                          : QStringLiteral("member-%1.sqlite").arg(safeName(userId));
    return folder + QLatin1Char('/') + safeName(projectId) + QLatin1Char('/') + file;
}

Persistence::Persistence(QString path)
    : m_path(std::move(path)), m_documents(m_database, m_sequence), m_mutations(m_database), m_targets(m_database, m_sequence)
{
}

Persistence::~Persistence() = default;

std::unique_ptr<Persistence> Persistence::open(const QString &path)
{
    std::unique_ptr<Persistence> persistence(new Persistence(path));
    bool usable = true;
    QString reason;
    persistence->m_database = openFile(path, &usable, &reason);
    if (!persistence->m_database && usable) {
        qCWarning(lcLocal).noquote() << "The offline store" << path << "cannot be opened (" + reason
                                            + "); this run keeps writes in memory only.";
        return nullptr;
    }
    if (!persistence->m_database) {
        persistence->rebuild(reason);
    } else {
        persistence->m_fileId = fileId(path);
        persistence->load();
    }
    if (!persistence->m_database)
        return nullptr;
    return persistence;
}

std::unique_ptr<SqliteDatabase> Persistence::openFile(const QString &path, bool *usable, QString *reason)
{
    *usable = true;
    // SQLite takes an empty file for a new database; a store file of ours
    // has its header from the moment it is opened, so an empty one was
    // emptied since and lost what it kept.
    const QFileInfo info(path);
    if (info.exists() && info.size() == 0) {
        *usable = false;
        *reason = QStringLiteral("the file is empty");
        return nullptr;
    }
    if (!prepareFile(path, reason))
        return nullptr;
    std::unique_ptr<SqliteDatabase> database = SqliteDatabase::open(path, reason);
    if (!database)
        return nullptr;
    // No memory map of the file: a file cut short by someone else would then
    // end the process with SIGBUS instead of reading as damaged.
    database->exec("PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    int version = 0;
    {
        SqliteStatement row = database->statement("PRAGMA user_version");
        if (row.next())
            version = int(row.int64(0));
    }
    if (!database->failed() && version > kSchemaVersion) {
        *usable = false;
        *reason = QStringLiteral("written by a newer version, layout %1").arg(version);
        return nullptr;
    }
    if (!database->failed() && version < kSchemaVersion) {
        database->exec("BEGIN IMMEDIATE");
        for (int step = version; step < kSchemaVersion; ++step)
            database->exec(kMigrations[step]);
        database->exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion).toUtf8().constData());
        database->exec("COMMIT");
    }
    if (database->failed()) {
        // A damaged file is given up; a busy or unwritable one is left alone.
        *usable = !database->fileIsDamaged() && (database->errorCode() & 0xff) != SQLITE_ERROR;
        *reason = database->errorMessage();
        return nullptr;
    }
    return database;
}

void Persistence::load()
{
    // Reading every pending write finds damage to them now rather than
    // half-way through the run. The documents' sizes are counted only when
    // the size cap needs them, not on the way to the first view.
    run(Access::Read, [this] {
        SqliteStatement row = database().statement(
            "SELECT MAX(s) FROM (SELECT MAX(sequence) AS s FROM remote_documents"
            " UNION ALL SELECT MAX(sequence) FROM targets)");
        m_sequence = row.next() ? row.int64(0) : 0;
        m_mutations.all();
    });
}

void Persistence::rebuild(const QString &reason)
{
    m_database.reset();
    const QString aside = m_path + QStringLiteral(".unreadable");
    moveFile(m_path, aside);
    QList<MutationBatch> kept;
    {
        padToRecordedSize(aside);
        Persistence given(aside);
        QString ignored;
        given.m_database = SqliteDatabase::open(aside, &ignored);
        if (given.m_database)
            kept = given.m_mutations.readable();
    }

    QString failure;
    if (!startAnew(kept, &failure)) {
        qCWarning(lcLocal).noquote() << "The offline store" << m_path << "could not be used (" + reason
                                            + ") and no new one can be made (" + failure + "); this run keeps writes in memory only.";
        return;
    }
    qCWarning(lcLocal).noquote() << "The offline store" << m_path << "could not be used (" + reason + "); it was moved to"
                                 << aside << "and started anew, keeping" << kept.size() << "pending writes.";
}

bool Persistence::startAnew(const QList<MutationBatch> &kept, QString *failure)
{
    bool usable = true;
    m_database = openFile(m_path, &usable, failure);
    if (!m_database)
        return false;
    m_sequence = 0;
    m_documents.recount();
    m_rebuilding = true;
    run(Access::DurableWrite, [&] {
        for (const MutationBatch &batch : kept)
            m_mutations.restore(batch);
    });
    m_rebuilding = false;
    m_fileId = fileId(m_path);
    return true;
}

bool Persistence::fileIsGone() const
{
    return fileId(m_path) != m_fileId;
}

void Persistence::recreate()
{
    // The open handle still reads the removed file: what is pending comes
    // from there.
    m_database->clearError();
    m_database->exec("BEGIN");
    const QList<MutationBatch> kept = m_mutations.all();
    m_database->exec("COMMIT");
    m_database.reset();
    QString failure;
    if (!startAnew(kept, &failure)) {
        m_database.reset();
        qCWarning(lcLocal).noquote() << "The offline store" << m_path << "was removed while in use and no new one can be made ("
                                            + failure + "); this run keeps writes in memory only.";
        return;
    }
    qCWarning(lcLocal).noquote() << "The offline store" << m_path << "was removed while in use; it was made again, keeping"
                                 << kept.size() << "pending writes.";
    if (onRebuilt)
        onRebuilt();
}

void Persistence::setSynchronous(bool full)
{
    if (full == m_synchronousFull)
        return;
    m_database->exec(full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    m_synchronousFull = full;
}

bool Persistence::run(Access access, const std::function<void()> &body)
{
    if (!m_database)
        return false;
    if (m_inTransaction) {
        body();
        return !m_database->failed();
    }
    // SQLite goes on writing into a file whose folder was removed, and all
    // of it is gone at exit: a write that must outlive the app checks first.
    if (access == Access::DurableWrite && !m_rebuilding && fileIsGone()) {
        recreate();
        if (!m_database)
            return false;
    }
    SqliteDatabase &database = *m_database;
    database.clearError();
    if (access != Access::Read) {
        setSynchronous(access == Access::DurableWrite);
        ++m_sequence;
    }
    database.exec(access == Access::Read ? "BEGIN" : "BEGIN IMMEDIATE");
    if (!database.failed()) {
        m_inTransaction = true;
        body();
        m_inTransaction = false;
    }
    if (!database.failed())
        database.exec("COMMIT");
    if (!database.failed())
        return true;

    const bool damaged = database.fileIsDamaged();
    const QString reason = database.errorMessage();
    database.clearError();
    database.exec("ROLLBACK");
    database.clearError();
    if (damaged && !m_rebuilding) {
        rebuild(reason);
        if (onRebuilt)
            onRebuilt();
        return false;
    }
    m_documents.recount();
    database.clearError();
    if (!m_warnedFailure) {
        m_warnedFailure = true;
        qCWarning(lcLocal).noquote() << "The offline store" << m_path << "could not be written (" + reason + ").";
    }
    return false;
}

} // namespace docdb::local
