#pragma once

#include "CollectionReference.h"
#include "DocumentReference.h"

#include <memory>

struct AppConfig;

namespace docdb {

// The default database of the configured project.
class Database
{
public:
    // Made from AppConfig::current() on first use.
    static Database &instance();
    // Drops the instance so the next instance() reads AppConfig::current()
    // and Settings::current() again (tests point it at an emulator this way).
    // References made before keep working against the old settings, without
    // the offline store.
    static void resetInstance();

    // Keeps its offline store as Settings::current() says.
    explicit Database(const AppConfig &config);
    // Closes the offline store as an app quitting does: writes not yet sent
    // stay in it for the next Database, and end here with an error.
    ~Database();

    Result<CollectionReference> collection(const QString &id) const;
    // A document by its full slash-separated path ("orgs/o1/personalTasks/t1").
    Result<DocumentReference> document(const QString &path) const;

private:
    std::shared_ptr<core::SyncEngine> m_engine;
};

} // namespace docdb
