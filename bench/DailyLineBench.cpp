// Reading time of the daily line for drafts of about 100 KB: an ordinary one,
// and ones shaped to make a recursive or rescanning reader slow.
#include "MirvonLine.h"

#include <benchmark/benchmark.h>

namespace {

QString backtickRuns()
{
    QString text; // runs of 1, 2, 3 … backticks: none closes another
    for (int length = 1; text.size() < 100000; ++length)
        text += QString(QStringLiteral("`")).repeated(length) + QStringLiteral(" ");
    return text;
}

const QList<QPair<const char *, QString>> &drafts()
{
    static const QList<QPair<const char *, QString>> all = {
        {"prose", QStringLiteral("Ship **the deck** today, then *call* [Ana](https://example.com/a) about `KR3.1`. ")
                      .repeated(1200)},
        {"nested links", QStringLiteral("[").repeated(22000) + QStringLiteral("a") + QStringLiteral("](x)").repeated(22000)},
        {"tildes", QStringLiteral("~a ~~b ").repeated(15000)},
        {"open bold", QStringLiteral("**a ").repeated(25000)},
        {"open brackets", QStringLiteral("[").repeated(100000)},
        {"open angles", QStringLiteral("<a ").repeated(35000)},
        {"open titles", QStringLiteral("[a](b \"").repeated(15000)},
        {"backtick runs", backtickRuns()},
    };
    return all;
}

void ReadDraft(benchmark::State &state)
{
    const QString &draft = drafts().at(state.range(0)).second;
    state.SetLabel(drafts().at(state.range(0)).first);
    for (auto _ : state)
        benchmark::DoNotOptimize(MirvonLine::firstLine(draft));
    state.SetBytesProcessed(state.iterations() * draft.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(ReadDraft)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
