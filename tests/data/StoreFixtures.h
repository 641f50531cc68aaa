#pragma once

#include "AgentMessage.h"
#include "Notifier.h"

#include <DocDb.h>

#include <QList>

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
