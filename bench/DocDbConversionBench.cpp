// Turning a large query answer from the wire form into task records, as the
// task store does on every snapshot; beside it the official Node client
// turning the same parsed documents into its snapshots and their data.
// Prints ours ÷ Node per document (below 1: ours is faster).
#include "MTask.h"

#include <remote/Serializer.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace v1 = google::firestore::v1;

// Builds count wire documents under one organisation's personalTasks path, named task0, task1 and
// so on. Each has the same field set, so every decode walks the same shape and both benches read
// identical input.
static std::vector<v1::Document> taskDocuments(int count)
{
    const std::string root = "projects/demo-bench/databases/(default)/documents/orgs/o1/personalTasks/";
    std::vector<v1::Document> documents(count);
    for (int i = 0; i < count; ++i) {
        v1::Document &doc = documents[i];
        doc.set_name(root + "task" + std::to_string(i));
        auto &f = *doc.mutable_fields();
        f["ownerId"].set_string_value("U");
        f["createdBy"].set_string_value("U");
        f["year"].set_integer_value(2026);
        f["quarter"].set_integer_value(4);
        f["text"].set_string_value("Write the quarterly review for task " + std::to_string(i));
        // Every third task (i = 0, 3, 6 …) is done and carries an integer doneAt; the rest carry
        // an explicit null, so both value kinds are decoded.
        f["done"].set_boolean_value(i % 3 == 0);
        if (i % 3 == 0)
            f["doneAt"].set_integer_value(1765000000000 + i);
        else
            f["doneAt"].set_null_value(google::protobuf::NULL_VALUE);
        // Due days cycle from 10 to 29: for i = 25, 25 % 20 = 5 gives "2026-12-15".
        f["dueDate"].set_string_value("2026-12-" + std::to_string(10 + i % 20));
        f["description"].set_string_value("Some longer description text of the task.");
        auto *tags = f["tags"].mutable_array_value();
        tags->add_values()->set_string_value("work");
        tags->add_values()->set_string_value("q4");
        auto *subtasks = f["subtasks"].mutable_array_value();
        // Three subtasks as nested maps, only the first done, so each document also decodes an
        // array of maps.
        for (int s = 0; s < 3; ++s) {
            auto &sub = *subtasks->add_values()->mutable_map_value()->mutable_fields();
            sub["id"].set_string_value("s" + std::to_string(s));
            sub["text"].set_string_value("step");
            sub["done"].set_boolean_value(s == 0);
        }
        f["repeatRule"].set_string_value("none");
        f["createdAt"].mutable_timestamp_value()->set_seconds(1765000000 + i);
        doc.mutable_update_time()->set_seconds(1765000000 + i);
    }
    return documents;
}

// Nanoseconds per document of the last run of each.
static double decodeNs = 0, recordNs = 0;

// Times decoding to values alone. Set beside the next bench, it separates the cost of building
// task records from the cost of the wire form.
static void DecodeTenThousandTaskDocuments(benchmark::State &state)
{
    const std::vector<v1::Document> documents = taskDocuments(10000);
    const docdb::remote::Serializer values(QStringLiteral("projects/demo-bench/databases/(default)/documents"));
    qint64 runs = 0;
    // One clock spans the whole loop, so the per-document figure averages every run the library
    // made, warm or not.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const v1::Document &doc : documents)
            benchmark::DoNotOptimize(values.decodeDocument(doc));
        ++runs;
    }
    // For example, 3 runs over 150 ms give 150e6 / (3 × 10000) = 5000 ns per document; each later
    // run of the bench overwrites the figure.
    decodeNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
             / (double(runs) * documents.size());
    // Items are counted per document, so the reported rate is documents per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(DecodeTenThousandTaskDocuments)->Unit(benchmark::kMillisecond);

static void ConvertTenThousandTaskDocuments(benchmark::State &state)
{
    const std::vector<v1::Document> documents = taskDocuments(10000);
    const docdb::remote::Serializer values(QStringLiteral("projects/demo-bench/databases/(default)/documents"));
    qint64 runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QList<MTask> tasks;
        tasks.reserve(qsizetype(documents.size()));
        for (const v1::Document &doc : documents) {
            const docdb::DocumentSnapshot snapshot = values.decodeDocument(doc);
            // Documents that fromDocument rejects are left out, so the count check below catches
            // any shortfall.
            if (std::optional<MTask> task = MTask::fromDocument(snapshot.id, snapshot.data))
                tasks.append(std::move(*task));
        }
        // Fewer records than documents means part of the work was skipped, which would make the
        // time look smaller, so the run is marked as failed.
        if (tasks.size() != 10000)
            state.SkipWithError("documents were not read as tasks");
        benchmark::DoNotOptimize(tasks);
        ++runs;
    }
    recordNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
             / (double(runs) * documents.size());
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ConvertTenThousandTaskDocuments)->Unit(benchmark::kMillisecond);

// The Node client's time per document, or a negative number when it could
// not be run.
static double nodeNsPerDocument()
{
    const QByteArray command = "NODE_PATH='" MIRVON_NODE_MODULES "' METADATA_SERVER_DETECTION=none node '"
                               MIRVON_DECODE_SCRIPT "' 5";
    FILE *pipe = popen(command.constData(), "r");
    if (!pipe)
        return -1;
    QByteArray output;
    char buffer[4096];
    // Reads the script's standard output until it ends, whatever the size.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, qsizetype(n));
    // A nonzero exit status counts as a failed run even when output arrived.
    if (pclose(pipe) != 0)
        return -1;
    return QJsonDocument::fromJson(output.trimmed()).object().value(QLatin1String("nsPerDocument")).toDouble(-1);
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The benchmarks run first, so decodeNs and recordNs hold their last runs' figures before the
    // Node client is timed.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double node = nodeNsPerDocument();
    // Zero or below is taken as no result, which also keeps the ratios below from dividing by
    // zero.
    if (node <= 0) {
        std::fprintf(stderr, "the Node client's run failed (is node installed, the client in %s?)\n",
                     MIRVON_NODE_MODULES);
        return 1;
    }
    std::printf("\nper document: ours %.0f ns to values, %.0f ns to task records; Node client %.0f ns to its data\n",
                decodeNs, recordNs, node);
    // Both ratios share the Node figure: 2000 ns for ours against 4000 ns for Node prints 0.50.
    std::printf("ratio (ours / Node): %.2f to values, %.2f with the task records\n", decodeNs / node, recordNs / node);
    return 0;
}
