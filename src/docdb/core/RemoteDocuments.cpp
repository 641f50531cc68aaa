/*
 * Holds, for each target id, the server's documents by path, and folds each target change into
 * them in a fixed order: removals first, then documents sent again, then updates, and on a reset
 * it drops whatever the event did not send. apply reports which paths came, changed or went, so
 * the caller can update its views and the store. seed starts a target from the cache before its
 * first event, and the lookups read the same map.
 */
#include "RemoteDocuments.h"

namespace docdb::core {

RemoteDocuments::Applied RemoteDocuments::apply(int targetId, const remote::TargetChange &change,
                                                const QHash<QString, DocumentSnapshot> &documentUpdates)
{
    // operator[] creates an empty hash on a target's first change, so a target that was never
    // seeded starts from nothing.
    QHash<QString, DocumentSnapshot> &documents = m_targets[targetId];
    Applied applied;
    for (const QString &path : change.removedDocuments)
        if (documents.remove(path)) {
            applied.changed.insert(path);
            applied.left.append(path);
        }
    // How many of the documents held before were sent again: on a reset,
    // when that is all of them, none left.
    const qsizetype heldBefore = documents.size();
    qsizetype sentAgain = 0;
    // Whether the target held the document just so.
    const auto take = [&](const QString &path, const DocumentSnapshot &update) {
        auto held = documents.find(path);
        if (held == documents.end()) {
            documents.insert(path, update);
            applied.changed.insert(path);
            applied.entered.append(path);
            return false;
        }
        // Each held path that is taken again counts here, whether or not it is equal, so a reset
        // that sends every held document again can skip the walk below.
        ++sentAgain;
        if (*held == update)
            return true; // sent again as it was (a reset, a resume)
        *held = update;
        applied.changed.insert(path);
        return false;
    };
    // Only resent documents can clear heldResent; an update that is new or differs marks its path
    // changed but leaves the flag as it is.
    for (const DocumentSnapshot &document : change.resentDocuments)
        if (!take(document.path, document))
            applied.heldResent = false;
    // The event's documents are this target's alone when there are as many:
    // they are walked without looking each up.
    if (documentUpdates.size() == change.updatedDocuments.size()) {
        for (auto it = documentUpdates.cbegin(); it != documentUpdates.cend(); ++it)
            take(it.key(), it.value());
    } else {
        // A path named for this target that has no document in the event is skipped.
        for (const QString &path : change.updatedDocuments)
            if (auto update = documentUpdates.constFind(path); update != documentUpdates.constEnd())
                take(path, *update);
    }
    // For example, with 3 documents held and a reset that sends 2 of them again, sentAgain is 2,
    // which is less than 3, so the walk runs and drops the third as left.
    if (change.reset && sentAgain < heldBefore) {
        const QSet<QString> sent = change.sentPaths();
        for (auto it = documents.begin(); it != documents.end();) {
            if (sent.contains(it.key())) {
                ++it;
                continue;
            }
            applied.changed.insert(it.key());
            applied.left.append(it.key());
            // erase returns the next entry, so the walk goes on without reusing an erased
            // iterator.
            it = documents.erase(it);
        }
    }
    return applied;
}

void RemoteDocuments::seed(int targetId, QHash<QString, DocumentSnapshot> documents)
{
    // Replaces whatever the target held before.
    m_targets.insert_or_assign(targetId, std::move(documents));
}

const DocumentSnapshot *RemoteDocuments::find(int targetId, const QString &path) const
{
    auto target = m_targets.find(targetId);
    if (target == m_targets.end())
        return nullptr;
    auto it = target->second.constFind(path);
    return it == target->second.constEnd() ? nullptr : &it.value();
}

const DocumentSnapshot *RemoteDocuments::find(const QString &path) const
{
    // m_targets is ordered by id, so the copy comes from the lowest-numbered target that holds the
    // path.
    for (const auto &[id, documents] : m_targets)
        if (auto it = documents.constFind(path); it != documents.constEnd())
            return &it.value();
    return nullptr;
}

const QHash<QString, DocumentSnapshot> &RemoteDocuments::documents(int targetId) const
{
    // A static empty hash gives an unknown target a reference that stays valid for the caller.
    static const QHash<QString, DocumentSnapshot> none;
    auto target = m_targets.find(targetId);
    return target == m_targets.end() ? none : target->second;
}

QSet<QString> RemoteDocuments::keys(int targetId) const
{
    QSet<QString> keys;
    auto target = m_targets.find(targetId);
    if (target != m_targets.end())
        for (auto it = target->second.constBegin(); it != target->second.constEnd(); ++it)
            keys.insert(it.key());
    return keys;
}

void RemoteDocuments::removeTarget(int targetId)
{
    m_targets.erase(targetId);
}

} // namespace docdb::core
