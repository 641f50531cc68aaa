// Parse time per typed line over a corpus, ours beside chrono-node's on the same
// lines in the same run (the node package runs as a child process).
#include "QuickAddCorpus.h"
#include "QuickAddParser.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// The round count is also passed to the node script, so both parsers time the same number of
// passes.
constexpr int corpusSize = 4000;
constexpr int rounds = 20;

// Built once as a local-time moment, shared by every parse so due dates resolve against the same
// day.
const QDateTime &reference()
{
    static const QDateTime moment(QDate(2026, 3, 18), QTime(14, 0));
    return moment;
}

// Generated on first use and then reused by the Google Benchmark loop, timeOurs and the corpus
// file written for node.
const QStringList &corpus()
{
    static const QStringList lines = quickAddCorpus(corpusSize);
    return lines;
}

void ParseCorpusLine(benchmark::State &state)
{
    const QStringList &lines = corpus();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickAddParser::parse(lines[i], reference()));
        // The modulo wraps the index, so any iteration count the library picks stays within the
        // corpus.
        i = (i + 1) % lines.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseCorpusLine);

// Both fields default to -1, so the empty Timing returned on any failure in timeChrono reads as
// failed.
struct Timing
{
    double nsPerLine = -1;
    int dated = -1;
};

Timing timeOurs()
{
    Timing timing{0, 0};
    // An untimed pass that counts lines with a due date and warms caches before the clock starts.
    for (const QString &line : corpus())
        timing.dated += QuickAddParser::parse(line, reference()).dueDate.has_value();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const QString &line : corpus())
            benchmark::DoNotOptimize(QuickAddParser::parse(line, reference()));
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    // With 20 rounds of 4000 lines, the elapsed nanoseconds are divided by 80,000 parses.
    timing.nsPerLine = elapsed.count() / (double(rounds) * corpus().size());
    return timing;
}

Timing timeChrono()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("corpus.txt")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the corpus file\n");
        return {};
    }
    file.write(corpus().join(QLatin1Char('\n')).toUtf8());
    file.close();
    // chrono-node reads the reference moment as a local time, like ours.
    const QByteArray command = "NODE_PATH='" MIRVON_PEER_MODULES "' node '" MIRVON_CHRONO_SCRIPT "' '"
                               + file.fileName().toUtf8() + "' '"
                               + reference().toString(Qt::ISODate).toUtf8() + "' "
                               + QByteArray::number(rounds);
    // popen runs the command through the shell, which is why each path and argument is
    // single-quoted.
    FILE *pipe = popen(command.constData(), "r");
    if (!pipe) {
        std::fprintf(stderr, "cannot start node\n");
        return {};
    }
    QByteArray output;
    char buffer[4096];
    // Reads until end of file, so all of the script's output is collected before pclose waits for
    // it.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, qsizetype(n));
    if (pclose(pipe) != 0) {
        std::fprintf(stderr, "chrono-node run failed (is node installed and chrono-node in %s?)\n",
                     MIRVON_PEER_MODULES);
        return {};
    }
    // The output must be one JSON object; a missing or non-numeric key falls back to -1.
    const QJsonObject json = QJsonDocument::fromJson(output.trimmed()).object();
    return Timing{json.value(QLatin1String("nsPerLine")).toDouble(-1),
                  json.value(QLatin1String("dated")).toInt(-1)};
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Runs after the library's own benchmarks, so this table prints below their report.
    const Timing ours = timeOurs();
    const Timing chrono = timeChrono();
    std::printf("\n%d typed lines, %d rounds, reference 2026-03-18 14:00 local\n", corpusSize, rounds);
    std::printf("%-16s %14s %16s\n", "parser", "ns per line", "lines with a day");
    std::printf("%-16s %14.0f %16d\n", "QuickAddParser", ours.nsPerLine, ours.dated);
    // When the node run fails, our row is still printed, but the exit status is 1.
    if (chrono.nsPerLine < 0) {
        std::printf("%-16s %14s %16s\n", "chrono-node", "failed", "-");
        return 1;
    }
    std::printf("%-16s %14.0f %16d\n", "chrono-node", chrono.nsPerLine, chrono.dated);
    std::printf("ratio (ours / chrono-node): %.2f\n", ours.nsPerLine / chrono.nsPerLine);
    return 0;
}
