// The listen stream's messages gathered into remote events, without a
// server: what each consistent point hands the sync engine.
#include "TextPrinting.h"

#include <remote/WatchChangeAggregator.h>

#include <gtest/gtest.h>

#include <functional>

using namespace docdb;
using remote::WatchChangeAggregator;
using State = remote::WatchTargetChange::State;

namespace {

using Action = std::function<void(WatchChangeAggregator &)>;

// Builds an action that sends one target change with this state, these target ids and this resume
// token. The read-time field is std::nullopt, so the test loop sends its own change that carries
// the read time.
Action target(State state, QList<int> ids, std::string token = {})
{
    return [=](WatchChangeAggregator &a) { a.handle(remote::WatchTargetChange{state, ids, token, std::nullopt, 0, {}}); };
}

// Builds an action that sends document "c/<id>", added to the targets in `in` and removed from
// those in `out`. The version goes both into field "v" and into the update time's seconds, so
// describe can print it back: version 3 gives "+c/a(v3)". `unchanged` sends the document as
// already held.
Action document(const QString &id, QList<int> in, QList<int> out = {}, qint64 version = 1, bool unchanged = false)
{
    return [=](WatchChangeAggregator &a) {
        DocumentSnapshot d;
        d.id = id;
        d.path = "c/" + id;
        d.exists = true;
        d.data = {{"v", version}};
        d.updateTime = Timestamp{version, 0};
        a.handle(remote::WatchDocumentChange{d.path, d, false, in, out, unchanged});
    };
}

// Sent again as the consumer holds it.
Action same(const QString &id, QList<int> in, qint64 version = 1)
{
    return document(id, in, {}, version, true);
}

// Sends a change for "c/<id>" that has no document and removes it from the `from` targets. With
// `deleted` true it is also expected under "deleted" in the event; with false it only leaves those
// targets.
Action gone(const QString &id, QList<int> from, bool deleted)
{
    return [=](WatchChangeAggregator &a) { a.handle(remote::WatchDocumentChange{"c/" + id, std::nullopt, deleted, {}, from}); };
}

// The server's count of a target's documents, and whether the aggregator
// must find it wrong.
Action filter(int id, int count, bool mismatch)
{
    // The handle call's verdict is checked inside the action, so a wrong answer fails at the
    // message that caused it, under the case's trace.
    return [=](WatchChangeAggregator &a) { EXPECT_EQ(a.handle(remote::WatchExistenceFilter{id, count}), mismatch); };
}

// Marks a listen for the target as open again on the stream, as a resume does after a close.
Action relisten(int id)
{
    return [=](WatchChangeAggregator &a) { a.listening(id); };
}

Action closed()
{
    return [](WatchChangeAggregator &a) { a.streamClosed(); };
}

Action forgetTokens()
{
    return [](WatchChangeAggregator &a) { a.forgetResumeTokens(); };
}

// "2: current reset token=t +c/a(v1) +c/b(v1=) -c/c; deleted c/x" (= sent as held)
QString describe(const remote::RemoteEvent &event)
{
    QStringList targets;
    // One space-joined part per target change, in the order the event's targetChanges container
    // iterates.
    for (auto it = event.targetChanges.begin(); it != event.targetChanges.end(); ++it) {
        QStringList parts{QString::number(it.key()) + ":"};
        if (it->current)
            parts << "current";
        if (it->reset)
            parts << "reset";
        parts << "token=" + QString::fromStdString(it->resumeToken);
        QStringList updated;
        // An updated path prints the version stored in the event's documentUpdates. A resent
        // document prints its own held snapshot with a trailing "=". Both go into one list, sorted
        // so arrival order never shows.
        for (const QString &path : it->updatedDocuments)
            updated << QStringLiteral("+%1(v%2)").arg(path).arg(event.documentUpdates.value(path).data.value("v").toInteger());
        for (const DocumentSnapshot &held : it->resentDocuments)
            updated << QStringLiteral("+%1(v%2=)").arg(held.path).arg(held.data.value("v").toInteger());
        updated.sort();
        parts << updated;
        // Removed paths, and the deleted paths below, are copied out and sorted for the same
        // reason.
        QStringList removed(it->removedDocuments.begin(), it->removedDocuments.end());
        removed.sort();
        for (const QString &path : removed)
            parts << "-" + path;
        targets << parts.join(' ');
    }
    QStringList deleted(event.deletedDocuments.begin(), event.deletedDocuments.end());
    deleted.sort();
    // An event with no target changes and no deletions describes as "", which a step that expects
    // nothing compares against.
    if (!deleted.isEmpty())
        targets << "deleted " + deleted.join(' ');
    return targets.join("; ");
}

// Messages up to a consistent point, and the event it gives.
struct Step
{
    // Fed to the aggregator in order before the step's consistent point.
    QList<Action> messages;
    // The expected describe() text; an empty string means the point yields nothing.
    QString event;
};

struct Case
{
    const char *name;
    QList<Step> steps;
};

} // namespace

TEST(DocDbWatchChangeAggregator, ConsistentPointsGiveOneEventOfWhatChanged)
{
        // A first listen has no token: what it is sent is all it holds (a reset).
    const Step firstView{{target(State::Add, {2}), document("a", {2}), document("b", {2}),
                          target(State::Current, {2}, "t1")},
                         "2: current reset token=t1 +c/a(v1) +c/b(v1)"};
    // Each case runs on a fresh aggregator. Its steps run in order against that one aggregator, so
    // later steps see the tokens, current state and gathered documents that earlier steps left.
    const Case cases[] = {
        {"the first view, then nothing new: the target is left out", {firstView, {{}, ""}}},
        {"a target not yet current keeps gathering",
         {{{target(State::Add, {2}), document("a", {2})}, ""},
          {{document("b", {2}), target(State::Current, {2}, "t1")}, "2: current reset token=t1 +c/a(v1) +c/b(v1)"}}},
        {"a token for no target goes to the current ones only",
         {firstView, {{target(State::Add, {4}), target(State::NoChange, {}, "t2")}, "2: token=t2"}}},
        {"changes, removals from the target and deletions; the latest version wins",
         {firstView,
          {{document("a", {2}, {}, 2), document("a", {2}, {}, 3), gone("b", {2}, false), document("n", {2}),
            gone("n", {2}, true)},
           "2: token=t1 +c/a(v3) -c/b -c/n; deleted c/n"}}},
        {"a document moving from one target to another",
         {{{target(State::Add, {2, 4}), document("a", {2}), target(State::Current, {2, 4}, "t1")},
           "2: current reset token=t1 +c/a(v1); 4: current reset token=t1"},
          {{document("a", {4}, {2}, 2)}, "2: token=t1 -c/a; 4: token=t1 +c/a(v2)"}}},
        {"a reset drops what came before it and names the whole result",
         {firstView,
          {{document("z", {2}), target(State::Reset, {2}), document("a", {2}, {}, 2)}, ""},
          {{target(State::Current, {2})}, "2: current reset token=t1 +c/a(v2)"}}},
        {"a resume keeps what was gathered and turns current again",
         {firstView,
          {{document("c", {2}), closed(), relisten(2), document("d", {2}), target(State::Current, {2}, "t3")},
           "2: current token=t3 +c/c(v1) +c/d(v1)"}}},
        {"without a token a new listen starts over",
         {firstView,
          {{closed(), forgetTokens(), document("stale", {2}), relisten(2), document("a", {2}),
            target(State::Current, {2}, "t4")},
           "2: current reset token=t4 +c/a(v1)"}}},
        {"documents sent as held are marked so, unless a later version of one came too",
         {{{target(State::Add, {2, 4}), document("a", {2}), document("b", {2}), target(State::Current, {2, 4}, "t1")},
           "2: current reset token=t1 +c/a(v1) +c/b(v1); 4: current reset token=t1"},
          {{target(State::Reset, {2}), same("a", {2}), same("b", {2}), document("b", {4}, {}, 2), target(State::Current, {2})},
           "2: current reset token=t1 +c/a(v1=) +c/b(v2); 4: token=t1 +c/b(v2)"},
          {{document("a", {4}, {}, 2), same("a", {2})}, "2: token=t1 +c/a(v2); 4: token=t1 +c/a(v2)"},
          // The held copy is the later one: it stands for the other target's version too.
          {{same("b", {2}, 3), document("b", {4}, {}, 2), same("a", {2}, 2)},
           "2: token=t1 +c/a(v2=) +c/b(v3=); 4: token=t1 +c/b(v3)"}}},
        {"in one target the last word on a path stands: a change, a held copy, a removal; a copy sent twice is named once",
         {firstView,
          {{same("a", {2}), document("a", {2}, {}, 2), document("b", {2}, {}, 2), same("b", {2}), same("c", {2}),
            gone("c", {2}, false), same("d", {2}), same("d", {2})},
           "2: token=t1 +c/a(v2) +c/b(v1=) +c/d(v1=) -c/c"}}},
        {"a reset after held copies drops them with the rest",
         {firstView, {{same("a", {2}), target(State::Reset, {2}), same("b", {2}), target(State::Current, {2})},
                      "2: current reset token=t1 +c/b(v1=)"}}},
        {"an existence filter counts what the target holds with what came since",
         {firstView,
          // The consumer holds c/a and c/b (see syncedKeys below).
          {{gone("b", {2}, false), document("c", {2}), same("d", {2}), filter(2, 3, false), filter(2, 4, true), relisten(2),
            document("a", {2}), target(State::Current, {2}, "t5")},
           "2: current reset token=t5 +c/a(v1)"}}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The callback gives every target the held set {c/a, c/b}. In the existence-filter case,
        // c/b is removed, c/c is added and c/d is sent as held. That gives three, so a count of 3
        // matches and 4 does not.
        WatchChangeAggregator aggregator([](int) { return QSet<QString>{"c/a", "c/b"}; });
        // Both targets are added with no stored token and listened to before any message, which is
        // why their first current state is reported as a reset.
        aggregator.addTarget(2);
        aggregator.addTarget(4);
        aggregator.listening(2);
        aggregator.listening(4);
        qint64 readTime = 0;
        for (const Step &step : c.steps) {
            for (const Action &message : step.messages)
                message(aggregator);
            // A NoChange for no targets that carries a read time marks the consistent point.
            // readTime counts 1, 2, … per step, so each event's read time can be checked.
            aggregator.handle(remote::WatchTargetChange{State::NoChange, {}, {}, Timestamp{++readTime, 0}, 0, {}});
            // The first case's second step expects "", so making an event must leave nothing of
            // what it reported to be reported again.
            const remote::RemoteEvent event = aggregator.createRemoteEvent(Timestamp{readTime, 0});
            EXPECT_EQ(event.readTime, (Timestamp{readTime, 0}));
            EXPECT_EQ(describe(event), step.event);
        }
    }
}

TEST(DocDbWatchChangeAggregator, ResumeTokensAndCurrentStateFollowTheStream)
{
    // No held-keys callback: this test sends no existence filter.
    WatchChangeAggregator aggregator(nullptr);
    // A target added with a stored token reports that token before any message arrives.
    aggregator.addTarget(2, "stored");
    EXPECT_EQ(aggregator.resumeToken(2), "stored");
    aggregator.listening(2);
    EXPECT_FALSE(aggregator.isCurrent(2));
    // One Current change both marks the target current and replaces the stored token with t1.
    aggregator.handle(remote::WatchTargetChange{State::Current, {2}, "t1", std::nullopt, 0, {}});
    EXPECT_TRUE(aggregator.isCurrent(2));
    EXPECT_EQ(aggregator.resumeToken(2), "t1");
    // A resumed target holds on to its documents: the first event is no reset.
    EXPECT_FALSE(aggregator.createRemoteEvent({}).targetChanges.value(2).reset);

    // A reset takes the target out of the current state until the next Current.
    aggregator.handle(remote::WatchTargetChange{State::Reset, {2}, {}, std::nullopt, 0, {}});
    EXPECT_FALSE(aggregator.isCurrent(2));
    EXPECT_EQ(aggregator.resumeToken(2), "t1") << "a reset keeps the token";
    aggregator.handle(remote::WatchTargetChange{State::Current, {2}, {}, std::nullopt, 0, {}});
    // Closing the stream drops the current state even though a Current came just before.
    aggregator.streamClosed();
    EXPECT_FALSE(aggregator.isCurrent(2));
    aggregator.forgetResumeTokens();
    // Forgetting tokens leaves the empty string, so the next listen has nothing to resume from.
    EXPECT_EQ(aggregator.resumeToken(2), "");
    aggregator.removeTarget(2);
    EXPECT_FALSE(aggregator.hasTarget(2));
    // Messages for a target that is gone are ignored.
    aggregator.handle(remote::WatchTargetChange{State::Current, {2}, "t9", std::nullopt, 0, {}});
    // The removed target yields no entry, even for a Current with a new token.
    EXPECT_TRUE(aggregator.createRemoteEvent({}).targetChanges.isEmpty());
}
