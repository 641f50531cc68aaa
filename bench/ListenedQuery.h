#pragma once

// What the listen benches share: the member's open tasks as the app stores
// them, the app's open-tasks query, and one listened query fed as the listen
// stream feeds it.
#include "DateISO.h"

#include <core/Overlay.h>
#include <core/QueryView.h>
#include <core/RemoteDocuments.h>
#include <remote/WatchChangeAggregator.h>

#include <optional>
#include <vector>

constexpr int kTarget = 2;

// An open task of the member: due days spread over three months around the
// pinned day, every seventh on today's list.
inline docdb::DocumentSnapshot openTask(int i, const QString &text)
{
    docdb::DocumentSnapshot doc;
    doc.id = QStringLiteral("task%1").arg(i, 6, 10, QLatin1Char('0'));
    doc.path = QStringLiteral("orgs/o1/personalTasks/") + doc.id;
    doc.exists = true;
    // Orders differ for every i below 100,000.
    doc.data = docdb::Map{{"ownerId", "U"}, {"year", 2026}, {"quarter", 1}, {"done", false}, {"text", text},
                          {"order", double(1765000000000 + (i * 7919) % 100000)},
                          {"tags", docdb::Array{"work", "q1"}}, {"repeat", "none"}};
    if (i % 5)
        doc.data.insert("dueDate", DateISO::addingDays((i * 37) % 91 - 30));
    if (i % 7 == 0)
        doc.data.insert("todayDate", DateISO::today());
    return doc;
}

// The app's open-tasks listener: four equality filters, no order.
inline docdb::model::QueryShape openTasks()
{
    docdb::model::QueryShape shape;
    shape.collection = *docdb::model::ResourcePath::parse("orgs/o1/personalTasks");
    shape.filters = {{"ownerId", docdb::model::FieldFilter::Op::Equal, "U"},
                     {"year", docdb::model::FieldFilter::Op::Equal, 2026},
                     {"quarter", docdb::model::FieldFilter::Op::Equal, 1},
                     {"done", docdb::model::FieldFilter::Op::Equal, false}};
    return shape;
}

// The client side of one listened query, fed as the stream feeds it.
struct Listened
{
    explicit Listened(docdb::model::QueryShape shape) : view(std::move(shape)), aggregator(nullptr)
    {
        aggregator.addTarget(kTarget);
        aggregator.listening(kTarget);
    }

    void send(const docdb::DocumentSnapshot &doc)
    {
        aggregator.handle(docdb::remote::WatchDocumentChange{doc.path, doc, false, {kTarget}, {}});
    }

    // The document deleted on the server.
    void sendDeleted(const QString &path)
    {
        aggregator.handle(docdb::remote::WatchDocumentChange{path, std::nullopt, true, {}, {kTarget}});
    }

    // A consistent point: the event taken in and the view updated.
    std::optional<docdb::QuerySnapshot> consistent()
    {
        aggregator.handle(docdb::remote::WatchTargetChange{docdb::remote::WatchTargetChange::State::NoChange, {}, {},
                                                    docdb::Timestamp{++readTime, 0}, 0, {}});
        const docdb::remote::RemoteEvent event = aggregator.createRemoteEvent(docdb::Timestamp{readTime, 0});
        const docdb::core::Overlay overlay;
        docdb::core::QueryView::Changes changes;
        for (auto it = event.targetChanges.begin(); it != event.targetChanges.end(); ++it)
            for (const QString &path : remote.apply(it.key(), it.value(), event.documentUpdates).changed)
                changes.insert(path, overlay.apply(path, remote.find(kTarget, path)));
        return view.apply(changes, false);
    }

    std::optional<docdb::QuerySnapshot> firstView(const std::vector<docdb::DocumentSnapshot> &documents)
    {
        for (const docdb::DocumentSnapshot &doc : documents)
            send(doc);
        aggregator.handle(docdb::remote::WatchTargetChange{docdb::remote::WatchTargetChange::State::Current, {kTarget}, "t", {}, 0, {}});
        return consistent();
    }

    docdb::core::QueryView view;
    docdb::remote::WatchChangeAggregator aggregator;
    docdb::core::RemoteDocuments remote;
    qint64 readTime = 0;
};

