#include "RemoteDocuments.h"

namespace docdb::core {

QSet<QString> RemoteDocuments::apply(int targetId, const remote::TargetChange &change,
                                     const QHash<QString, DocumentSnapshot> &documentUpdates)
{
    QHash<QString, DocumentSnapshot> &documents = m_targets[targetId];
    QSet<QString> changed;
    if (change.reset) {
        for (auto it = documents.begin(); it != documents.end();) {
            if (change.updatedDocuments.contains(it.key())) {
                ++it;
                continue;
            }
            changed.insert(it.key());
            it = documents.erase(it);
        }
    }
    for (const QString &path : change.removedDocuments)
        if (documents.remove(path))
            changed.insert(path);
    const auto take = [&](const QString &path, const DocumentSnapshot &update) {
        auto held = documents.find(path);
        if (held != documents.end() && *held == update)
            return; // sent again as it was (a reset, a resume)
        documents.insert(path, update);
        changed.insert(path);
    };
    // The event's documents are this target's alone when there are as many:
    // they are walked without looking each up.
    if (documentUpdates.size() == change.updatedDocuments.size()) {
        for (auto it = documentUpdates.cbegin(); it != documentUpdates.cend(); ++it)
            take(it.key(), it.value());
        return changed;
    }
    for (const QString &path : change.updatedDocuments)
        if (auto update = documentUpdates.constFind(path); update != documentUpdates.constEnd())
            take(path, *update);
    return changed;
}

void RemoteDocuments::seed(int targetId, QHash<QString, DocumentSnapshot> documents)
{
    m_targets.insert(targetId, std::move(documents));
}

const DocumentSnapshot *RemoteDocuments::find(int targetId, const QString &path) const
{
    auto target = m_targets.constFind(targetId);
    if (target == m_targets.constEnd())
        return nullptr;
    auto it = target->constFind(path);
    return it == target->constEnd() ? nullptr : &it.value();
}

const DocumentSnapshot *RemoteDocuments::find(const QString &path) const
{
    for (const QHash<QString, DocumentSnapshot> &documents : m_targets)
        if (auto it = documents.constFind(path); it != documents.constEnd())
            return &it.value();
    return nullptr;
}

const QHash<QString, DocumentSnapshot> &RemoteDocuments::documents(int targetId) const
{
    static const QHash<QString, DocumentSnapshot> none;
    auto target = m_targets.constFind(targetId);
    return target == m_targets.constEnd() ? none : target.value();
}

QSet<QString> RemoteDocuments::keys(int targetId) const
{
    QSet<QString> keys;
    auto target = m_targets.constFind(targetId);
    if (target != m_targets.constEnd())
        for (auto it = target->constBegin(); it != target->constEnd(); ++it)
            keys.insert(it.key());
    return keys;
}

void RemoteDocuments::removeTarget(int targetId)
{
    m_targets.remove(targetId);
}

} // namespace docdb::core
