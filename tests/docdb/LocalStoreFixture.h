/*
 * Gives each test a temporary folder for store files and helpers that open a store in it, build a
 * snapshot of an existing document, queue a set and list the queued paths. Every store access goes
 * through run() with an access mode: the queued set runs under DurableWrite, and the listing runs
 * under Read. The folder is shared by all helpers, so stores opened for different user ids sit
 * side by side in it.
 */
#pragma once

#include <local/Persistence.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh folder for the store files of one test.
class LocalStoreFixture : public ::testing::Test
{
protected:
    QString fileFor(const QString &userId) const
    {
        // The path depends on the folder, the fixed project id and the user id, so each user id
        // gets its own file in the same folder.
        return docdb::local::Persistence::filePath(folder.path(), QStringLiteral("demo-p"), userId);
    }
    std::unique_ptr<docdb::local::Persistence> open(const QString &userId = QStringLiteral("alice")) const
    {
        return docdb::local::Persistence::open(fileFor(userId));
    }

    // The id is the last path segment, so "tasks/a" gives "a"; updateTime defaults to {1, 0}.
    static docdb::DocumentSnapshot document(const QString &path, docdb::Map data, docdb::Timestamp updateTime = {1, 0})
    {
        docdb::DocumentSnapshot d;
        d.path = path;
        d.id = path.section(QLatin1Char('/'), -1);
        d.exists = true;
        d.data = std::move(data);
        d.updateTime = updateTime;
        return d;
    }
    // Stores one set of path as a pending write; its batch id.
    static qint64 addWrite(docdb::local::Persistence &store, const QString &path, const docdb::Map &data = {{"v", 1}})
    {
        qint64 id = 0;
        // If run() fails, the test fails here and 0 is returned as the batch id.
        EXPECT_TRUE(store.run(docdb::local::Persistence::Access::DurableWrite, [&] {
            id = store.mutations().add({1, 0}, {{path, docdb::model::Mutation::Kind::Set, data}}).batchId;
        }));
        return id;
    }
    // The paths of the pending writes, oldest first.
    static QStringList pendingPaths(docdb::local::Persistence &store)
    {
        QStringList paths;
        store.run(docdb::local::Persistence::Access::Read, [&] {
            // Paths come out batch by batch in the order all() gives, flattening batches that hold
            // several mutations.
            for (const docdb::local::MutationBatch &batch : store.mutations().all())
                for (const docdb::model::Mutation &mutation : batch.mutations)
                    paths << mutation.path;
        });
        return paths;
    }

    QTemporaryDir folder;
};
