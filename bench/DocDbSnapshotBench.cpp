// Applying a large listen snapshot: the first delivery of 10,000 documents
// (filter, sort, diff) and a one-document change on top of it.
#include <core/QueryView.h>

#include <benchmark/benchmark.h>

using namespace docdb;

static QMap<QString, DocumentSnapshot> serverDocuments(int count)
{
    QMap<QString, DocumentSnapshot> documents;
    for (int i = 0; i < count; ++i) {
        DocumentSnapshot doc;
        doc.id = QStringLiteral("task%1").arg(i, 5, 10, QLatin1Char('0'));
        doc.path = QStringLiteral("orgs/o1/personalTasks/") + doc.id;
        doc.exists = true;
        doc.data = Map{{"ownerId", "U"}, {"year", 2026}, {"quarter", 4}, {"done", true},
                       {"doneAt", qint64(1765000000000 + (i * 7919) % 100000)},
                       {"text", QStringLiteral("Task number %1").arg(i)},
                       {"tags", Array{"work", "q4"}}};
        documents.insert(doc.path, doc);
    }
    return documents;
}

static model::QueryShape doneTasks()
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("orgs/o1/personalTasks");
    shape.filters = {{"ownerId", model::FieldFilter::Op::Equal, "U"},
                     {"done", model::FieldFilter::Op::Equal, true},
                     {"doneAt", model::FieldFilter::Op::GreaterThanOrEqual, qint64(0)}};
    shape.orders = {{"doneAt", true}};
    return shape;
}

static void FirstSnapshotOfTenThousand(benchmark::State &state)
{
    const QMap<QString, DocumentSnapshot> documents = serverDocuments(10000);
    for (auto _ : state) {
        core::QueryView view(doneTasks());
        std::optional<QuerySnapshot> snapshot = view.update(documents, {});
        if (!snapshot || snapshot->documents.size() != 10000)
            state.SkipWithError("wrong snapshot");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(FirstSnapshotOfTenThousand)->Unit(benchmark::kMillisecond);

static void OneChangeInTenThousand(benchmark::State &state)
{
    QMap<QString, DocumentSnapshot> documents = serverDocuments(10000);
    core::QueryView view(doneTasks());
    view.update(documents, {});
    qint64 n = 0;
    for (auto _ : state) {
        documents["orgs/o1/personalTasks/task00042"].data["text"] = QStringLiteral("edit %1").arg(++n);
        std::optional<QuerySnapshot> snapshot = view.update(documents, {});
        if (!snapshot || snapshot->changes.size() != 1)
            state.SkipWithError("wrong change");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(OneChangeInTenThousand)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
