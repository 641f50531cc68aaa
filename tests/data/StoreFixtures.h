#pragma once

#include "AgentMessage.h"
#include "Notifier.h"

#include <DocDb.h>

#include <QList>
#include <QMap>

#include <optional>

// Deliveries fed to the stores' listener handlers, and a notifier that keeps
// what it was given.
namespace StoreFixtures {

inline docdb::DocumentSnapshot doc(const QString &id, const docdb::Map &data)
{
    docdb::DocumentSnapshot snapshot;
    snapshot.id = id;
    snapshot.path = QStringLiteral("c/") + id;
    snapshot.exists = true;
    snapshot.data = data;
    return snapshot;
}

// A snapshot of the documents; changes as given (default: all added).
inline docdb::Result<docdb::QuerySnapshot> snapshot(const QList<docdb::DocumentSnapshot> &documents,
                                                    std::optional<QList<docdb::DocumentChange>> changes = {})
{
    docdb::QuerySnapshot result;
    result.documents = documents;
    if (changes) {
        result.changes = *changes;
    } else {
        for (const docdb::DocumentSnapshot &document : documents)
            result.changes.append({docdb::DocumentChange::Type::Added, document});
    }
    return result;
}

// One document's edit in a delivery: its new data, or none when it goes.
struct Edit
{
    QString id;
    std::optional<docdb::Map> data;
};

// The delivery a listener gets after `before` when `edits` happen: every
// document in path order, and one change per edit as the client names them
// (removals, then the rest in the order given).
inline docdb::QuerySnapshot delivered(const QList<docdb::DocumentSnapshot> &before, const QList<Edit> &edits)
{
    QMap<QString, docdb::DocumentSnapshot> byPath;
    for (const docdb::DocumentSnapshot &document : before)
        byPath.insert(document.path, document);
    docdb::QuerySnapshot next;
    QList<docdb::DocumentChange> changed;
    for (const Edit &edit : edits) {
        const QString path = doc(edit.id, {}).path;
        const bool held = byPath.contains(path);
        if (!edit.data) {
            next.changes.append({docdb::DocumentChange::Type::Removed, byPath.take(path)});
            continue;
        }
        byPath.insert(path, doc(edit.id, *edit.data));
        changed.append({held ? docdb::DocumentChange::Type::Modified : docdb::DocumentChange::Type::Added,
                        byPath.value(path)});
    }
    next.changes += changed;
    next.documents = byPath.values();
    return next;
}

inline docdb::Result<docdb::QuerySnapshot> failure(const QString &description)
{
    return docdb::Error{docdb::Error::PermissionDenied, description};
}

class RecordingNotifier : public Notifier
{
public:
    RecordingNotifier() { Notifier::setShared(this); }
    ~RecordingNotifier() override { Notifier::setShared(nullptr); }
    void notify(const AgentMessage &message) override { notified.append(message.id); }
    QStringList notified;
};

} // namespace StoreFixtures
