/*
 * Keeps one process-wide Database behind instance(), built lazily from the current config. It
 * turns ids and paths into references that all share its SyncEngine. Each segment is checked
 * through ResourcePath, and a failed check gives an Error value instead of a reference.
 */
#include "Database.h"

#include "core/SyncEngine.h"
#include "remote/Datastore.h"

#include <AppConfig.h>

#include <memory>

namespace docdb {

namespace {
std::unique_ptr<Database> &sharedInstance()
{
    static std::unique_ptr<Database> instance;
    return instance;
}
}

Database &Database::instance()
{
    std::unique_ptr<Database> &instance = sharedInstance();
    // Built on the first call after start or after resetInstance().
    if (!instance)
        instance = std::make_unique<Database>(AppConfig::current());
    return *instance;
}

void Database::resetInstance()
{
    sharedInstance().reset();
}

Database::Database(const AppConfig &config) : m_engine(core::SyncEngine::create(config, Settings::current())) {}

Database::~Database()
{
    m_engine->closeStore();
}

Result<CollectionReference> Database::collection(const QString &id) const
{
    Error error;
    std::optional<model::ResourcePath> path = model::ResourcePath().child(id, &error);
    if (!path)
        return error;
    return CollectionReference(m_engine, std::move(*path));
}

Result<DocumentReference> Database::document(const QString &path) const
{
    Error error;
    std::optional<model::ResourcePath> parsed = model::ResourcePath::parse(path, &error);
    if (!parsed)
        return error;
    if (!parsed->isDocument())
        return Error{Error::InvalidArgument, QStringLiteral("The path does not name a document.")};
    // The last segment goes through child() again, so it gets the same checks as any document id.
    Result<CollectionReference> collection = CollectionReference(m_engine, parsed->parent());
    return collection.value().document(parsed->lastSegment());
}

} // namespace docdb
