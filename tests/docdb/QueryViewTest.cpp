// A listener's view on its own: matching, ordering, diffing and the overlay
// of pending writes, without a server.
#include "SnapshotIds.h"

#include <core/Overlay.h>
#include <core/QueryMatcher.h>
#include <core/QueryView.h>

#include <gtest/gtest.h>

#include <QSet>

#include <limits>
#include <random>

using namespace docdb;

namespace {

// Builds an existing document whose path is always "tasks/" plus the id, so a caller that needs
// another path sets it afterwards.
DocumentSnapshot doc(const QString &id, Map data)
{
    DocumentSnapshot d;
    d.id = id;
    d.path = "tasks/" + id;
    d.exists = true;
    d.data = std::move(data);
    return d;
}

// Keys the documents by path; when two share a path, QMap::insert keeps the later one.
QMap<QString, DocumentSnapshot> server(std::initializer_list<DocumentSnapshot> docs)
{
    QMap<QString, DocumentSnapshot> map;
    for (const DocumentSnapshot &d : docs)
        map.insert(d.path, d);
    return map;
}

// A view fed every document there is, as if each might have changed: its
// result is worked out again from the server's documents and the writes.
struct FullRecompute
{
    explicit FullRecompute(model::QueryShape shape) : view(std::move(shape)) {}

    // Returns what the view returns: a snapshot, or nothing when the visible result did not change
    // (for example, the identical second delivery in ChangesAreAgainstTheLastDeliveredSnapshot).
    // Each call may pass a server map that lacks documents given earlier; those are still sent, as
    // overlaid misses, so the view can drop them.
    std::optional<QuerySnapshot> update(const QMap<QString, DocumentSnapshot> &server,
                                        const QList<model::Mutation> &pending, bool fromCache = false)
    {
        // One overlay serves every path in this call, so the pending writes are read in their list
        // order once and applied per path below.
        const core::Overlay overlay(pending);
        // Collects into seen across calls, not just this call. A document that was on the server
        // last time and is now gone would otherwise never reach the view again, and it would stay
        // shown.
        for (auto it = server.begin(); it != server.end(); ++it)
            seen.insert(it.key());
        for (const model::Mutation &mutation : pending)
            seen.insert(mutation.path);
        core::QueryView::Changes changes;
        // Every path ever seen is handed over each time, so the view has to recognise unchanged
        // documents itself rather than being told which changed.
        for (const QString &path : std::as_const(seen)) {
            auto it = server.constFind(path);
            // A null server document lets the overlay decide existence from the pending writes
            // alone: a merge creates a document there, an update does not (see
            // PendingWritesOverlayTheServersDocuments).
            changes.insert(path, overlay.apply(path, it == server.constEnd() ? nullptr : &it.value()));
        }
        return view.apply(changes, fromCache);
    }

    // Kept between calls, so every result is a diff against the previous delivery.
    core::QueryView view;
    // Paths from every server map and pending list so far; it only grows.
    QSet<QString> seen;
};

// Matches done == true and doneAt >= since. The order's true flag makes it descending, which is
// why the larger doneAt comes first in the tests using it.
model::QueryShape doneSince(qint64 since)
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("tasks");
    shape.filters = {{"done", model::FieldFilter::Op::Equal, true},
                     {"doneAt", model::FieldFilter::Op::GreaterThanOrEqual, since}};
    shape.orders = {{"doneAt", true}};
    return shape;
}

} // namespace

// With since 10: a (10) passes since the bound is inclusive. d (9), e (done false), f (string) and
// g (no doneAt) fail. Descending gives b 30.5, then the tie at 20 as h before c by descending
// name, then a.
TEST(DocDbQueryView, MatchesAndOrdersLikeTheService)
{
    FullRecompute view(doneSince(10));
    std::optional<QuerySnapshot> first = view.update(
        server({doc("a", {{"done", true}, {"doneAt", 10}}), doc("b", {{"done", true}, {"doneAt", 30.5}}),
                doc("c", {{"done", true}, {"doneAt", 20}}), doc("d", {{"done", true}, {"doneAt", 9}}),
                doc("e", {{"done", false}, {"doneAt", 50}}), doc("f", {{"done", true}, {"doneAt", "99"}}),
                doc("g", {{"done", true}}), doc("h", {{"done", true}, {"doneAt", 20}})}),
        {});
    ASSERT_TRUE(first);
    // Numbers compare across int and double; a string is not >= a number;
    // a missing field drops the document; ties go by name in the query's direction.
    EXPECT_EQ(ids(*first), (QStringList{"b", "h", "c", "a"}));
    // A first delivery reports every shown document, so there is one change per matching document.
    EXPECT_EQ(first->changes.size(), 4);
}

TEST(DocDbQueryView, ChangesAreAgainstTheLastDeliveredSnapshot)
{
    FullRecompute view(doneSince(0));
    // The first delivery on a fresh view always yields a snapshot, even though it holds a single
    // document.
    ASSERT_TRUE(view.update(server({doc("a", {{"done", true}, {"doneAt", 1}})}), {}));
    // The same documents again (a RESET resending everything) say nothing.
    EXPECT_FALSE(view.update(server({doc("a", {{"done", true}, {"doneAt", 1}})}), {}));
    // Nor does a field holding NaN, which never equals itself as a double;
    // each delivery is decoded afresh, so nothing is shared between them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN appears both inside a GeoPoint and as a plain double. The later assertion that a second
    // identical delivery yields nothing requires the view's equality to treat these NaNs as equal.
    auto odd = [nan] { return doc("a", {{"done", true}, {"doneAt", 1}, {"at", GeoPoint{nan, 0}}, {"score", nan}}); };
    // New fields on a, so this delivery is a modification and must produce a snapshot.
    ASSERT_TRUE(view.update(server({odd()}), {}));
    EXPECT_FALSE(view.update(server({odd()}), {}));
    // Dropping the NaN fields is again a modification; this also restores a plain a for the
    // ordering steps below.
    ASSERT_TRUE(view.update(server({doc("a", {{"done", true}, {"doneAt", 1}})}), {}));

    // a moves to doneAt 2 and b arrives with 1. Under the descending order that puts a first, so
    // the Modified change for a precedes the Added change for b.
    std::optional<QuerySnapshot> next = view.update(
        server({doc("a", {{"done", true}, {"doneAt", 2}}), doc("b", {{"done", true}, {"doneAt", 1}})}), {});
    ASSERT_TRUE(next);
    // Removals first, then the rest in the new order (a now sorts before b).
    ASSERT_EQ(next->changes.size(), 2);
    EXPECT_EQ(next->changes[0].type, DocumentChange::Type::Modified);
    EXPECT_EQ(next->changes[0].document.id, "a");
    EXPECT_EQ(next->changes[1].type, DocumentChange::Type::Added);
    EXPECT_EQ(next->changes[1].document.id, "b");

    // a is absent here but still in seen, so it is sent as missing, and b now fails done == true.
    // Both are removed, leaving an empty snapshot.
    std::optional<QuerySnapshot> gone = view.update(server({doc("b", {{"done", false}, {"doneAt", 1}})}), {});
    ASSERT_TRUE(gone);
    ASSERT_EQ(gone->changes.size(), 2);
    EXPECT_EQ(gone->changes[0].type, DocumentChange::Type::Removed);
    EXPECT_EQ(gone->changes[1].type, DocumentChange::Type::Removed);
    EXPECT_TRUE(gone->documents.isEmpty());
}

TEST(DocDbQueryView, PendingWritesOverlayTheServersDocuments)
{
    using Kind = model::Mutation::Kind;
    FullRecompute view(doneSince(0));
    // Reused unchanged by every update below, so any difference in the results comes only from the
    // pending writes.
    const auto base = server({doc("a", {{"done", true}, {"doneAt", 1}, {"text", "x"}})});
    // Establishes the baseline delivery, so the next update is diffed against a shown, unpending
    // a.
    ASSERT_TRUE(view.update(base, {}));

    // update keeps other fields; a pending server timestamp reads as null
    std::optional<QuerySnapshot> updated = view.update(
        base, {{"tasks/a", Kind::Update, {{"doneAt", 5}, {"at", ServerTimestamp{}}}},
               {"tasks/ghost", Kind::Update, {{"done", true}, {"doneAt", 1}}},
               {"tasks/n", Kind::Merge, {{"done", true}, {"doneAt", 3}}}});
    // n's merge and a's update both show, and ghost is left out; that gives a (doneAt 5) before n
    // (3) in descending order.
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->hasPendingWrites);
    // An update of a document the view does not hold is not invented; a merge creates.
    EXPECT_EQ(ids(*updated), (QStringList{"a", "n"}));
    // An Update keeps fields it does not name, so text survives from the server document.
    EXPECT_EQ(updated->documents[0].data.value("text"), Value("x"));
    EXPECT_TRUE(updated->documents[0].data.value("at").isNull());
    // The pending mark is carried per document as well as on the snapshot as a whole.
    EXPECT_TRUE(updated->documents[0].hasPendingWrites);

    // A set replaces, a delete removes, later writes win.
    std::optional<QuerySnapshot> replaced = view.update(
        base, {{"tasks/a", Kind::Set, {{"done", true}, {"doneAt", 7}}}, {"tasks/a", Kind::Delete, {}}});
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->documents.isEmpty());

    // Rolled back: the server's document again, and only the pending flag differs from the start.
    std::optional<QuerySnapshot> back = view.update(base, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(ids(*back), QStringList{"a"});
    EXPECT_FALSE(back->hasPendingWrites);
}

TEST(DocDbQueryView, TextAndPathsCompareInTheServicesByteOrder)
{
    // UTF-16 order differs from UTF-8 byte order once surrogates meet
    // characters above U+E000; paths compare segment by segment, so "a/x"
    // sorts before "a-b" although '/' is after '-'.
    const QString texts[] = {"", "a", "ab", "a-b", "B", "é", QString::fromUtf8("\uFFFD"), QString::fromUtf8("😀"),
                             QString::fromUtf8("\uE000x"), "a\u0000b"};
    // Compares every pair, including each text against itself, which must give 0.
    for (const QString &a : texts)
        for (const QString &b : texts) {
            // The expected result is exactly -1, 0 or 1 from QByteArray ordering of the UTF-8
            // forms. compareText must therefore return those three values, not just the sign.
            const int bytes = a.toUtf8() < b.toUtf8() ? -1 : (b.toUtf8() < a.toUtf8() ? 1 : 0);
            EXPECT_EQ(core::compareText(a, b), bytes) << a.toStdString() << " vs " << b.toStdString();
            // compareValues on two texts must agree with compareText exactly.
            EXPECT_EQ(core::compareValues(Value(a), Value(b)), bytes);
        }
    struct Case { const char *a, *b; int order; };
    // "c/a/x" against "c/a-b" compares the segments "a" and "a-b"; "a" is a prefix and so comes
    // first. "c/a" is a prefix of "c/a/d/e" and comes first. "c/b" beats "c/a/d/e" on its second
    // segment alone.
    const Case paths[] = {{"c/a/x", "c/a-b", -1}, {"c/a", "c/a/d/e", -1}, {"c/b", "c/a/d/e", 1},
                          {"c/x", "c/x", 0}, {"c/\xF0\x9F\x98\x80", "c/\xEF\xBF\xBD", 1}};
    for (const Case &c : paths) {
        EXPECT_EQ(core::comparePaths(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order) << c.a << " vs " << c.b;
        // References order exactly as their paths do under comparePaths.
        EXPECT_EQ(core::compareValues(Value(Reference{QString::fromUtf8(c.a)}), Value(Reference{QString::fromUtf8(c.b)})), c.order);
    }
}

namespace {

// One step of a change sequence: server documents written (a value) or gone
// (none), then the pending writes as they stand after it.
struct Step
{
    // The server's documents written in this step by path; nullopt marks a deletion. Paths not
    // named keep their earlier state.
    QMap<QString, std::optional<Map>> server;
    // The whole pending list after the step. It replaces the previous list rather than adding to
    // it.
    QList<model::Mutation> pending = {};
    // The from-cache flag passed with this step's delivery.
    bool fromCache = false;
};

struct Sequence
{
    const char *name;
    model::QueryShape shape;
    QList<Step> steps;
};

QString taskPath(const QString &id)
{
    return "tasks/" + id;
}

// Changes to `count` random documents of 200, a fifth of them deletions.
Step many(int count, int seed)
{
    // A seeded generator makes each call, and so each sequence, the same on every run.
    std::mt19937 random(seed);
    Step step;
    for (int i = 0; i < count; ++i) {
        // Ids are drawn from m0 to m199, and a repeat within one step overwrites the earlier draw
        // in the QMap. The step therefore touches at most count distinct documents, and never more
        // than 200.
        const QString id = QStringLiteral("m%1").arg(int(random() % 200));
        // About one draw in five is a deletion. The rest get doneAt from 0 to 6, so ties in the
        // ordered field are common.
        if (random() % 5 == 0)
            step.server.insert(taskPath(id), std::nullopt);
        else
            step.server.insert(taskPath(id), Map{{"done", true}, {"doneAt", int(random() % 7)}});
    }
    return step;
}

QString describe(const DocumentSnapshot &d)
{
    // One line per document: path, doneAt as an integer, and a trailing star when it has pending
    // writes. Differences in other fields do not show here.
    return QStringLiteral("%1 %2%3").arg(d.path, QString::number(d.data.value("doneAt").toInteger()),
                                         d.hasPendingWrites ? "*" : "");
}

QStringList describe(const QList<DocumentSnapshot> &documents)
{
    QStringList lines;
    for (const DocumentSnapshot &d : documents)
        lines << describe(d);
    return lines;
}

} // namespace

TEST(DocDbQueryView, UpdatesFromWhatChangedMatchAFullRecompute)
{
    using Kind = model::Mutation::Kind;
    // No order is given, so results follow the path order alone.
    model::QueryShape byPath;
    byPath.collection = *model::ResourcePath::parse("tasks");
    byPath.filters = {{"done", model::FieldFilter::Op::Equal, true}};
    model::QueryShape ascending = byPath;
    // false in the order means ascending on doneAt.
    ascending.orders = {{"doneAt", false}};
    const Map done{{"done", true}, {"doneAt", 1}};
    const Map later{{"done", true}, {"doneAt", 5}};
    const Map open{{"done", false}, {"doneAt", 1}};

    // The pending-writes sequence adds n by Set and changes a. It then confirms n on the server
    // with a still pending, drops every write so a rolls back to doneAt 1, and finally deletes a
    // as pending before dropping that write too.
    const Sequence sequences[] = {
        {"documents come, change place, leave and come back", doneSince(0),
         {{{{taskPath("a"), done}, {taskPath("b"), later}}},
          {{{taskPath("a"), Map{{"done", true}, {"doneAt", 9}}}}},
          {{{taskPath("b"), open}}},
          {{{taskPath("a"), std::nullopt}, {taskPath("b"), done}}},
          {{{taskPath("c"), done}, {taskPath("d"), done}}}}},
        {"ties in the ordered field go by path, segment by segment", ascending,
         {{{{taskPath("a-b"), done}, {taskPath("a"), done}, {taskPath(QString::fromUtf8("é")), done}}},
          {{{taskPath("A"), done}, {taskPath("a"), later}}}}},
        {"pending writes come, are confirmed, are refused", byPath,
         {{{{taskPath("a"), done}}},
          {{}, {{taskPath("n"), Kind::Set, done}, {taskPath("a"), Kind::Update, {{"doneAt", 3}}}}},
          {{{taskPath("n"), done}}, {{taskPath("a"), Kind::Update, {{"doneAt", 3}}}}},
          {{}, {}},
          {{}, {{taskPath("a"), Kind::Delete, {}}}},
          {{}, {}}}},
        {"only the from-cache state changes", byPath,
         {{{{taskPath("a"), done}}}, {{}, {}, true}, {{}, {}, true}, {{}, {}, false}}},
        {"many at once, then one by one", ascending,
         {many(150, 1), many(60, 2), many(1, 3), many(3, 4), many(40, 5), many(2, 6)}},
        // Changes to fewer than half the documents are placed, however many.
        {"most documents, then many placed at once", ascending, {many(600, 7), many(80, 8), many(45, 9)}},
    };

    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // One view lives through all steps of a sequence and is only ever told what changed,
        // unlike FullRecompute.
        core::QueryView view(sequence.shape);
        // The accumulated server state after each step, used both to overlay changes and to feed
        // the reference.
        QMap<QString, DocumentSnapshot> server;
        QList<model::Mutation> pending;
        // What the last delivered snapshot showed; due and the rebuild check compare against it.
        QList<DocumentSnapshot> shown;
        bool shownFromCache = false, shownPending = false;
        for (qsizetype i = 0; i < sequence.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step &step = sequence.steps[i];
            // Paths whose server document changed in this step, or that had a pending write before
            // or after it.
            QSet<QString> touched;
            for (auto it = step.server.begin(); it != step.server.end(); ++it) {
                touched.insert(it.key());
                if (!it.value()) {
                    server.remove(it.key());
                    continue;
                }
                // The id is the last path segment, and the path is then set to the key itself.
                DocumentSnapshot d = doc(it.key().section('/', -1), *it.value());
                d.path = it.key();
                server.insert(it.key(), d);
            }
            // The old pending list is included so that a write just dropped, by confirmation or
            // refusal, is sent again. Without it, a refused write would stay shown.
            for (const model::Mutation &mutation : pending + step.pending)
                touched.insert(mutation.path);
            pending = step.pending;

            // What changed, as the sync engine hands it over.
            const core::Overlay overlay(pending);
            core::QueryView::Changes changes;
            for (const QString &path : std::as_const(touched)) {
                auto it = server.constFind(path);
                changes.insert(path, overlay.apply(path, it == server.constEnd() ? nullptr : &it.value()));
            }
            // The incremental result under test, computed from the touched paths only.
            std::optional<QuerySnapshot> next = view.apply(changes, step.fromCache);

            // A fresh reference each step sees only the current state, so its answer does not
            // depend on earlier steps.
            FullRecompute reference(sequence.shape);
            std::optional<QuerySnapshot> expected = reference.update(server, pending, step.fromCache);
            ASSERT_TRUE(expected);
            // A snapshot is owed on the first step, or when the shown documents, the overall
            // pending flag or the from-cache flag differ from the last delivery. Steps that change
            // nothing visible must yield nothing.
            const bool due = i == 0 || describe(expected->documents) != describe(shown)
                             || expected->hasPendingWrites != shownPending || step.fromCache != shownFromCache;
            ASSERT_EQ(bool(next), due);
            if (!next)
                continue;
            EXPECT_EQ(describe(next->documents), describe(expected->documents));
            EXPECT_EQ(next->hasPendingWrites, expected->hasPendingWrites);
            EXPECT_EQ(next->fromCache, step.fromCache);

            // The changes turn the last snapshot into this one: removals in
            // the old order, then additions and modifications in the new.
            QMap<QString, DocumentSnapshot> rebuilt;
            for (const DocumentSnapshot &d : shown)
                rebuilt.insert(d.path, d);
            QList<DocumentSnapshot> removedOrder, restOrder;
            for (const DocumentChange &change : next->changes) {
                // held is checked before the change is replayed, so it reflects the state left by
                // the earlier changes in this list.
                const bool held = rebuilt.contains(change.document.path);
                switch (change.type) {
                case DocumentChange::Type::Removed:
                    EXPECT_TRUE(held) << change.document.path.toStdString();
                    // Any removal appearing after an addition or modification breaks the
                    // removals-first rule.
                    EXPECT_TRUE(restOrder.isEmpty()) << "a removal after an addition";
                    rebuilt.remove(change.document.path);
                    removedOrder << change.document;
                    break;
                case DocumentChange::Type::Added:
                    EXPECT_FALSE(held) << change.document.path.toStdString();
                    rebuilt.insert(change.document.path, change.document);
                    restOrder << change.document;
                    break;
                case DocumentChange::Type::Modified:
                    // A Modified change must name a document already held whose data really
                    // differs.
                    EXPECT_TRUE(held && rebuilt[change.document.path].data != change.document.data)
                        << change.document.path.toStdString();
                    rebuilt.insert(change.document.path, change.document);
                    restOrder << change.document;
                    break;
                }
            }
            QStringList rebuiltLines, nextLines;
            for (const DocumentSnapshot &d : std::as_const(rebuilt))
                rebuiltLines << d.path + " " + QString::number(d.data.value("doneAt").toInteger());
            for (const DocumentSnapshot &d : std::as_const(next->documents))
                nextLines << d.path + " " + QString::number(d.data.value("doneAt").toInteger());
            nextLines.sort();
            EXPECT_EQ(rebuiltLines, nextLines);
            // The view's own matcher decides order: removals must be sorted among themselves, and
            // so must additions with modifications.
            const core::QueryMatcher &matcher = view.matcher();
            EXPECT_TRUE(std::is_sorted(removedOrder.begin(), removedOrder.end(),
                                       [&](const auto &a, const auto &b) { return matcher.lessThan(a, b); }));
            EXPECT_TRUE(std::is_sorted(restOrder.begin(), restOrder.end(),
                                       [&](const auto &a, const auto &b) { return matcher.lessThan(a, b); }));
            // Only a delivered snapshot updates these; steps with no snapshot continue above and
            // keep the old state.
            shown = next->documents;
            shownFromCache = next->fromCache;
            shownPending = next->hasPendingWrites;
        }
    }
}

TEST(DocDbQueryView, OrdersEveryKindOfValueAsComparingTheValuesDoes)
{
    // Values of the ordered field across kinds, integers beyond 2^53,
    // integers meeting doubles, NaN, signed zeros and ties; a document
    // without the field is left out. The first view, a resort after many
    // changes and single placements each give the order that comparing the
    // values (then the second field, then the path) gives.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // From 2^53 on, doubles skip integers, so big + 1 cannot be represented as a double; ordering
    // must therefore compare these as integers.
    const qint64 big = qint64(1) << 53;
    // Twenty-six values, with duplicates such as the two NaNs, the two 3s, and 2 with 2.0, so ties
    // occur.
    const QList<Value> values = {3, -1, 2.5, -0.0, 0, nan, nan, big, big + 1, std::numeric_limits<qint64>::max(),
                                 std::numeric_limits<qint64>::min(), -inf, inf, 2, 2.0, 3, "text", "", true, false,
                                 Value(), Timestamp{1, 0}, Array{1}, Map{{"k", 1}}, 1e300, -1e-300};
    struct Shape { const char *name; QList<model::OrderBy> orders; };
    const Shape shapes[] = {
        {"ascending", {{"at", false}}},
        {"descending", {{"at", true}}},
        {"descending, ties by a second field", {{"at", true}, {"then", false}}},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        model::QueryShape query;
        query.collection = *model::ResourcePath::parse("tasks");
        query.orders = shape.orders;
        QMap<QString, DocumentSnapshot> held;
        // Ids count down: the first value gets d26 and the last d01, so a tie settled by path
        // reverses the listed order.
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Paths in the other order than the values, so a tie taken
            // wrongly shows.
            const QString id = QStringLiteral("d%1").arg(values.size() - i, 2, 10, QLatin1Char('0'));
            held.insert("tasks/" + id, doc(id, {{"at", values[i]}, {"then", int(i % 3)}}));
        }
        // This document lacks at and must appear in no result.
        held.insert("tasks/none", doc("none", {{"then", 1}}));

        // Recomputes the expected order from held each time it is called. Values are compared
        // field by field, and a full tie falls back to the path, taken in the direction of the
        // last order.
        const auto expected = [&] {
            QList<DocumentSnapshot> documents;
            for (const DocumentSnapshot &d : std::as_const(held))
                if (d.data.contains("at"))
                    documents.append(d);
            std::sort(documents.begin(), documents.end(), [&](const DocumentSnapshot &a, const DocumentSnapshot &b) {
                for (const model::OrderBy &order : shape.orders)
                    if (int c = core::compareValues(a.data.value(order.field), b.data.value(order.field)))
                        return order.descending ? c > 0 : c < 0;
                const int c = core::comparePaths(a.path, b.path);
                return shape.orders.last().descending ? c > 0 : c < 0;
            });
            QStringList order;
            for (const DocumentSnapshot &d : std::as_const(documents))
                order << d.id;
            return order;
        };
        // A FullRecompute view, so the first and resorted deliveries hand every document to the
        // view at once.
        FullRecompute view(query);
        std::optional<QuerySnapshot> first = view.update(held, {});
        ASSERT_TRUE(first);
        EXPECT_EQ(ids(*first), expected());

        // Every document changes at once: the view sorts anew.
        for (DocumentSnapshot &d : held)
            d.data.insert("seen", 1);
        // Every document changed, so this delivery consists solely of modifications.
        std::optional<QuerySnapshot> resorted = view.update(held, {});
        ASSERT_TRUE(resorted);
        EXPECT_EQ(ids(*resorted), expected());

        // One at a time: each is placed among the others.
        for (const Value &moved : {Value(big), Value(nan), Value(-0.0), Value("text"), Value(2)}) {
            // d05 starts with the Timestamp value (index 21) and is moved in turn to each listed
            // value.
            held["tasks/d05"].data.insert("at", moved);
            core::QueryView::Changes changes;
            changes.insert("tasks/d05", held["tasks/d05"]);
            // Applied to the inner view with only d05 in the changes, so the view must place one
            // document among the rest.
            std::optional<QuerySnapshot> placed = view.view.apply(changes, false);
            ASSERT_TRUE(placed);
            // expected() reads held, which already holds d05's new value.
            EXPECT_EQ(ids(*placed), expected());
        }
    }
}

TEST(DocDbQueryView, MatchesOnlyDocumentsDirectlyInTheCollection)
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("orgs/o1/tasks");
    // Only a document that exists and lies exactly one segment below orgs/o1/tasks matches.
    // Subcollections, near-miss names, other parents and the collection path itself do not.
    const core::QueryMatcher matcher(shape);
    struct Case { const char *path; bool exists; bool matches; };
    const Case cases[] = {
        {"orgs/o1/tasks/a", true, true},        {"orgs/o1/tasks/a", false, false},
        {"orgs/o1/tasks/a/notes/n", true, false}, {"orgs/o1/tasksX/a", true, false},
        {"orgs/o1/task/a", true, false},        {"orgs/o2/tasks/a", true, false},
        {"x/orgs/o1/tasks/a", true, false},     {"orgs/o1/tasks", true, false},
        {"orgs/o1", true, false},
    };
    for (const Case &c : cases) {
        DocumentSnapshot d;
        d.path = c.path;
        d.id = d.path.section('/', -1);
        d.exists = c.exists;
        // The path is streamed in failure messages so a failing case can be told apart.
        EXPECT_EQ(matcher.matches(d), c.matches) << c.path << (c.exists ? "" : " (missing)");
    }
}

TEST(DocDbQueryView, KeysOrderDocumentsAsTheirPathsCompare)
{
    // Keys from a match and keys looked up, of documents in the collection
    // and elsewhere, with and without an ordered field, ascending and
    // descending: each pair in the order their paths give.
    const char *const paths[] = {"orgs/o1/tasks/a", "orgs/o1/tasks/ab", "orgs/o1/tasks/a-b", "orgs/o1/tasks/B",
                                 "orgs/o1/tasks/\xF0\x9F\x98\x80", "orgs/o1/tasks/\xEF\xBF\xBD",
                                 "orgs/o1/tasks/a/notes/n", "orgs/o1/tasksX/a", "orgs/o1/task/z"};
    for (const bool ordered : {false, true})
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(ordered ? "ordered" : "by path") + (descending ? ", descending" : ""));
            model::QueryShape shape;
            shape.collection = *model::ResourcePath::parse("orgs/o1/tasks");
            if (ordered)
                shape.orders = {{"rank", descending}};
            const core::QueryMatcher matcher(shape);
            QList<DocumentSnapshot> documents;
            for (const char *path : paths) {
                DocumentSnapshot d;
                d.path = QString::fromUtf8(path);
                d.id = d.path.section('/', -1);
                d.exists = true;
                d.data = Map{{"rank", 1}};
                documents.append(d);
            }
            for (const DocumentSnapshot &a : std::as_const(documents))
                for (const DocumentSnapshot &b : std::as_const(documents)) {
                    // The expected order: by path, descending only when the query has an order
                    // marked descending.
                    const int paths = core::comparePaths(a.path, b.path);
                    // Every document has rank 1, so ordered queries always tie and fall back to
                    // the path in the order's direction. Without an order, the descending flag has
                    // no effect.
                    const bool less = descending && ordered ? paths > 0 : paths < 0;
                    core::QueryMatcher::SortKey matchedA, matchedB;
                    // Keys filled by matches are compared only when both documents match. Those
                    // outside the collection, like orgs/o1/tasksX/a, are checked through sortKey
                    // and lessThan below.
                    const bool bothMatch = matcher.matches(a, &matchedA) && matcher.matches(b, &matchedB);
                    if (bothMatch) {
                        EXPECT_EQ(matcher.lessThan(matchedA, matchedB), less)
                            << a.path.toStdString() << " vs " << b.path.toStdString();
                    }
                    // sortKey must order documents outside the collection by path too.
                    EXPECT_EQ(matcher.lessThan(matcher.sortKey(a), matcher.sortKey(b)), less)
                        << a.path.toStdString() << " vs " << b.path.toStdString();
                    // The overload taking documents must agree with the one taking keys.
                    EXPECT_EQ(matcher.lessThan(a, b), less);
                }
        }
}

TEST(DocDbQueryView, AConfirmedWriteIsShownByTheServersViewOnlyWhenItHoldsWhatTheWriteMade)
{
    using Kind = model::Mutation::Kind;
    // The commit time of the confirmed batch; an updateTime of 100 or later means the view holds
    // the write's result.
    const Timestamp committed{100, 0};
    // Returns a copy carrying the given update time in seconds.
    const auto at = [](DocumentSnapshot d, qint64 seconds) {
        d.updateTime = {seconds, 0};
        return d;
    };
    const DocumentSnapshot open = doc("a", {{"done", true}, {"doneAt", 1}});
    const struct
    {
        const char *name;
        std::optional<DocumentSnapshot> server;
        QList<model::Mutation> batch;
        bool shown;
    } cases[] = {
        {"the view holds the write's version", at(open, 100), {{"tasks/a", Kind::Set, {{"done", true}, {"doneAt", 1}}}}, true},
        {"the view holds a later version", at(doc("a", {{"done", true}, {"doneAt", 9}}), 150),
         {{"tasks/a", Kind::Set, {{"done", true}, {"doneAt", 1}}}}, true},
        {"the view lacks a document the write put in the query", std::nullopt,
         {{"tasks/a", Kind::Set, {{"done", true}, {"doneAt", 2}}}}, false},
        {"the view lacks a document the write keeps out of the query", std::nullopt,
         {{"tasks/a", Kind::Set, {{"done", false}}}}, true},
        {"the view holds the version before the write changed it", at(open, 50),
         {{"tasks/a", Kind::Update, {{"doneAt", 5}}}}, false},
        {"the write changed nothing, so the version stays", at(open, 50), {{"tasks/a", Kind::Merge, {{"doneAt", 1}}}}, true},
        {"the view still holds a document the write took out of the query", at(open, 50),
         {{"tasks/a", Kind::Update, {{"done", false}}}}, false},
        {"the view still holds a document the write deleted", at(open, 50), {{"tasks/a", Kind::Delete, {}}}, false},
        {"the view lacks a document the write deleted", std::nullopt, {{"tasks/a", Kind::Delete, {}}}, true},
        {"an update of a document the view lacks cannot have made one", std::nullopt,
         {{"tasks/a", Kind::Update, {{"done", true}, {"doneAt", 1}}}}, true},
        {"a server timestamp takes the commit's time, so the write changed the document", at(open, 50),
         {{"tasks/a", Kind::Merge, {{"at", ServerTimestamp{}}}}}, false},
        {"only the batch's writes to the path count", at(open, 50),
         {{"tasks/b", Kind::Set, {{"done", false}}}, {"tasks/a", Kind::Merge, {{"doneAt", 1}}}}, true},
    };
    // The query the confirmed write is judged against: done == true and doneAt >= 0.
    const core::QueryMatcher query(doneSince(0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A missing server document is passed as null, as the cases with std::nullopt require.
        EXPECT_EQ(core::showsCommitted(c.server ? &*c.server : nullptr, "tasks/a", c.batch, committed, query), c.shown);
    }
}

TEST(DocDbQueryView, AQueryWithoutOrderingListsItsDocumentsAsTheirIdsCompare)
{
    // Ids that agree in their first characters, end inside them, hold a NUL,
    // or hold characters whose UTF-16 order is not their code-point order:
    // each placement (first view, a few placed, many sorted anew) lists them
    // in the ids' UTF-8 byte order.
    const QChar nul(0);
    // Ids sharing prefixes, ids containing NUL, and characters whose UTF-16 order differs from
    // their code-point order.
    QStringList tricky{"a", "ab", "abc", "abcd", "abcde", "abcdf", "abcd" + QString(nul), "abc" + QString(nul) + "d",
                       "ab" + QString(nul), "b", "B", QString::fromUtf8("é"), QString::fromUtf8("\uFFFD"),
                       QString::fromUtf8("😀"), QString::fromUtf8("😀a"), QString::fromUtf8("a😀"),
                       QString::fromUtf8("\uE000x"), QString::fromUtf8("\uE000"), "aaaa1", "aaaa0", "zzzzzzzz"};
    // Seed 7 drives both the ids below and the shuffles, so every run sees the same lists and
    // orders.
    std::mt19937 random(7);
    QStringList spread;
    // A letter a to c followed by 0 to 999, for example b417. Duplicates are then removed so each
    // id is one document.
    for (int i = 0; i < 60; ++i)
        spread << QStringLiteral("%1%2").arg(QChar(u'a' + int(random() % 3))).arg(int(random() % 1000));
    spread.removeDuplicates();
    // Numbered ids all beginning "task", and ids past a longer shared beginning.
    QStringList numbered{"task", "task0", "task0000", "task00000", QString::fromUtf8("task😀"), QString::fromUtf8("task\uE000")};
    // Five digits with zero padding, so all share the prefix task and differ late.
    for (int i = 0; i < 40; ++i)
        numbered << QStringLiteral("task%1").arg(int(random() % 100000), 5, 10, QChar(u'0'));
    numbered.removeDuplicates();
    const QStringList alike{"task0001", "task000", "task0001a", "task00011", "task000" + QString(nul), "task0002",
                            QString::fromUtf8("task000😀"), QString::fromUtf8("task000\uFFFD")};
    // The expected order: QByteArray comparison of each id's UTF-8 form.
    const auto byBytes = [](QStringList ids) {
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        return ids;
    };
    const auto data = Map{{"done", false}};
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("tasks");
    // Every document has done false, so every document matches and only ordering is tested.
    shape.filters = {{"done", model::FieldFilter::Op::Equal, false}};

    struct Case
    {
        const char *name;
        QStringList first, then; // the first view's ids, then those that come
    } cases[] = {
        {"first view", tricky + spread, {}},
        {"a few placed", spread, tricky.mid(0, 8)},
        {"many sorted anew", spread.mid(0, 10), tricky + spread.mid(10)},
        {"ids that begin alike", numbered, {}},
        {"ids that begin alike, placed", alike, numbered.mid(0, 5)},
        {"ids past a longer shared beginning", alike, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view per case, so each starts with no documents.
        core::QueryView view(shape);
        QStringList shuffled = c.first;
        // Shuffled so the order the changes are built in cannot produce the expected list by
        // accident.
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        core::QueryView::Changes changes;
        for (const QString &id : std::as_const(shuffled))
            changes.insert(taskPath(id), doc(id, data));
        std::optional<QuerySnapshot> snapshot = view.apply(changes, false);
        ASSERT_TRUE(snapshot);
        // The first delivery must already list the ids in byte order.
        EXPECT_EQ(ids(*snapshot), byBytes(c.first));
        if (c.then.isEmpty())
            continue;
        changes.clear();
        for (const QString &id : c.then)
            changes.insert(taskPath(id), doc(id, data));
        // The second delivery adds c.then; the whole list must again be in byte order.
        snapshot = view.apply(changes, false);
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(ids(*snapshot), byBytes(c.first + c.then));
    }
}
