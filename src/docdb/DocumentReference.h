#pragma once

#include "DocumentSnapshot.h"
#include "Result.h"
#include "SetOptions.h"
#include "model/ResourcePath.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace docdb {

class CollectionReference;
namespace core { class SyncEngine; }

class DocumentReference
{
public:
    QString id() const;
    // "orgs/o1/personalTasks/t1"
    QString path() const;

    // A subcollection; an invalid id gives an error value.
    Result<CollectionReference> collection(const QString &id) const;

    // A missing document reads as exists false, not as an error.
    QCoro::Task<Result<DocumentSnapshot>> get() const;
    // Replaces the document, or with merge only the given top-level keys.
    QCoro::Task<Status> set(const Map &data, SetOptions options = {}) const;
    // Changes the named top-level fields; fails when the document is missing.
    QCoro::Task<Status> update(const Map &fields) const;
    QCoro::Task<Status> remove() const;
    // Writes a new document; fails (AlreadyExists) when it is there already.
    QCoro::Task<Status> create(const Map &data) const;

    bool operator==(const DocumentReference &other) const { return m_path == other.m_path; }

private:
    friend class CollectionReference;
    friend class WriteBatch;
    DocumentReference(std::shared_ptr<core::SyncEngine> datastore, model::ResourcePath path);

    std::shared_ptr<core::SyncEngine> m_engine;
    model::ResourcePath m_path;
};

} // namespace docdb
