/*
 * Gathers the listen stream's messages per target and turns them into remote events. Each handle()
 * folds target changes, document changes and existence filters into a target's pending documents,
 * held copies, flags and resume token. createRemoteEvent() then emits every target that is current
 * and has something new, and clears what it handed on. A path sits in at most one of a target's
 * two collections, documents or resent; changed() and resent() keep that rule. Positions in
 * resentAt count from 1, so the zero a fresh hash entry gets means "not held yet".
 */
#include "WatchChangeAggregator.h"

#include <QVarLengthArray>

#include <utility>

namespace docdb::remote {

void WatchChangeAggregator::addTarget(int targetId, std::string resumeToken)
{
    TargetState target;
    target.resumeToken = std::move(resumeToken);
    m_targets.insert(targetId, std::move(target));
}

void WatchChangeAggregator::removeTarget(int targetId)
{
    m_targets.remove(targetId);
}

void WatchChangeAggregator::listening(int targetId)
{
    auto it = m_targets.find(targetId);
    if (it == m_targets.end())
        return;
    it->current = false;
    // With no token the server sends its whole result again, so the target is reset and that
    // result replaces what it held.
    if (it->resumeToken.empty())
        reset(*it);
}

const std::string &WatchChangeAggregator::resumeToken(int targetId) const
{
    // The result is returned by reference, so an unknown id needs a static empty string to point
    // at.
    static const std::string none;
    auto it = m_targets.constFind(targetId);
    return it == m_targets.constEnd() ? none : it->resumeToken;
}

bool WatchChangeAggregator::isCurrent(int targetId) const
{
    auto it = m_targets.constFind(targetId);
    return it != m_targets.constEnd() && it->current;
}

void WatchChangeAggregator::streamClosed()
{
    for (TargetState &target : m_targets)
        target.current = false;
}

void WatchChangeAggregator::forgetResumeTokens()
{
    for (TargetState &target : m_targets) {
        target.resumeToken.clear();
        target.current = false;
    }
}

void WatchChangeAggregator::reset(TargetState &target)
{
    target.documents.clear();
    target.resent.clear();
    target.resentAt.clear();
    // The reserve uses the last reset's size: if it brought 5000 documents, this one's lists take
    // 5000 without growing.
    target.resent.reserve(target.resetSize);
    target.resentAt.reserve(target.resetSize);
    target.reset = true;
    target.current = false;
}

void WatchChangeAggregator::changed(TargetState &target, const QString &path, std::optional<DocumentSnapshot> document)
{
    if (!target.resentAt.isEmpty())
        if (auto at = target.resentAt.constFind(path); at != target.resentAt.constEnd()) {
            // The slot is emptied rather than removed, so the positions stored for later copies
            // stay valid; createRemoteEvent leaves empty-path slots out.
            target.resent[*at - 1] = DocumentSnapshot();
            target.resentAt.erase(at);
        }
    target.documents.insert(path, std::move(document));
}

void WatchChangeAggregator::resent(TargetState &target, const DocumentSnapshot &document)
{
    if (!target.documents.isEmpty())
        target.documents.remove(document.path);
    // One lookup for both: a path not sent yet gets a place of 0.
    qsizetype &at = target.resentAt[document.path];
    // Sent twice as held: the first copy stands for both.
    if (at)
        return;
    // After the append, size() is the new copy's 1-based position: the first copy gets 1 and is
    // read back as resent[0].
    target.resent.append(document);
    at = target.resent.size();
}

void WatchChangeAggregator::setToken(TargetState &target, const std::string &token)
{
    if (target.resumeToken == token)
        return;
    target.resumeToken = token;
    // tokenChanged by itself is enough for createRemoteEvent to emit this target, even with no
    // documents.
    target.tokenChanged = true;
}

void WatchChangeAggregator::handle(const WatchTargetChange &change)
{
    using State = WatchTargetChange::State;
    if (!change.resumeToken.empty()) {
        // A token for no target in particular is for every target in sync.
        if (change.targetIds.isEmpty()) {
            for (TargetState &target : m_targets)
                if (target.current)
                    setToken(target, change.resumeToken);
        } else {
            for (int id : change.targetIds)
                if (auto it = m_targets.find(id); it != m_targets.end())
                    setToken(*it, change.resumeToken);
        }
    }
    for (int id : change.targetIds) {
        auto it = m_targets.find(id);
        if (it == m_targets.end())
            continue;
        if (change.state == State::Current) {
            // This is set only on a change from not current and stays set until the next event
            // clears it.
            it->becameCurrent = it->becameCurrent || !it->current;
            it->current = true;
        } else if (change.state == State::Reset) {
            reset(*it);
        }
    }
}

void WatchChangeAggregator::handle(const WatchDocumentChange &change)
{
    // An unchanged change without a document takes the ordinary path below.
    if (change.unchanged && change.document) {
        handleResent(*change.document, change.updatedTargetIds, change.removedTargetIds);
        return;
    }
    for (int id : change.updatedTargetIds)
        if (auto it = m_targets.find(id); it != m_targets.end() && change.document)
            changed(*it, change.path, change.document);
    for (int id : change.removedTargetIds)
        if (auto it = m_targets.find(id); it != m_targets.end())
            changed(*it, change.path, std::nullopt);
    if (change.deleted)
        m_deleted.insert(change.path);
}

void WatchChangeAggregator::handleResent(const DocumentSnapshot &held, std::span<const int> targetIds,
                                         std::span<const int> removedTargetIds)
{
    for (int id : targetIds)
        if (auto it = m_targets.find(id); it != m_targets.end())
            resent(*it, held);
    for (int id : removedTargetIds)
        if (auto it = m_targets.find(id); it != m_targets.end())
            changed(*it, held.path, std::nullopt);
}

bool WatchChangeAggregator::handle(const WatchExistenceFilter &filter)
{
    auto it = m_targets.find(filter.targetId);
    if (it == m_targets.end())
        return false;
    // After a reset, the arriving result replaces the synced keys, so counting starts empty.
    // Example: synced {a,b}, documents a→nothing and c→doc, resent d gives {b,c,d}, which is 3.
    QSet<QString> held = it->reset || !m_syncedKeys ? QSet<QString>() : m_syncedKeys(filter.targetId);
    for (auto doc = it->documents.cbegin(); doc != it->documents.cend(); ++doc) {
        if (doc.value())
            held.insert(doc.key());
        else
            held.remove(doc.key());
    }
    for (auto doc = it->resentAt.cbegin(); doc != it->resentAt.cend(); ++doc)
        held.insert(doc.key());
    // A count that matches leaves the target as it is.
    if (held.size() == filter.count)
        return false;
    startOver(filter.targetId);
    return true;
}

void WatchChangeAggregator::startOver(int targetId)
{
    auto it = m_targets.find(targetId);
    if (it == m_targets.end())
        return;
    it->resumeToken.clear();
    reset(*it);
}

RemoteEvent WatchChangeAggregator::createRemoteEvent(Timestamp readTime)
{
    RemoteEvent event;
    event.readTime = readTime;
    // The targets in the event, in its order; their held copies are
    // gathered once every target's new versions are known.
    QVarLengthArray<std::pair<TargetChange *, TargetState *>, 4> changed;
    for (auto it = m_targets.begin(); it != m_targets.end(); ++it) {
        TargetState &target = *it;
        // A target that is not current keeps its gathered state for a later event.
        if (!target.current)
            continue; // still gathering its view
        if (!target.becameCurrent && !target.reset && !target.tokenChanged && target.documents.isEmpty()
            && target.resent.isEmpty())
            continue;
        TargetChange change;
        change.resumeToken = target.resumeToken;
        change.current = target.becameCurrent;
        change.reset = target.reset;
        for (auto doc = target.documents.cbegin(); doc != target.documents.cend(); ++doc) {
            const std::optional<DocumentSnapshot> &document = doc.value();
            if (!document) {
                change.removedDocuments.insert(doc.key());
                continue;
            }
            change.updatedDocuments.insert(doc.key());
            // Two targets can carry one document at two moments: the later wins.
            auto known = event.documentUpdates.find(doc.key());
            // The first target to carry the path inserts it; a later target replaces it only with
            // a newer update time.
            if (known == event.documentUpdates.end())
                event.documentUpdates.insert(doc.key(), *document);
            else if (known->updateTime < document->updateTime)
                *known = *document;
        }
        event.targetChanges.insert(it.key(), std::move(change));
    }
    // This second pass runs only after documentUpdates is complete for every target. m_targets[]
    // finds an existing entry here, because each key came from m_targets.
    for (auto it = event.targetChanges.begin(); it != event.targetChanges.end(); ++it)
        changed.append({&*it, &m_targets[it.key()]});
    for (auto [change, target] : changed) {
        // A held copy older than another target's new version of it gives
        // way to that version; a newer held copy stands for an older
        // version. Looked up by the few new versions, not by every copy.
        if (!target->resentAt.isEmpty())
            for (auto update = event.documentUpdates.begin(); update != event.documentUpdates.end(); ++update) {
                auto at = target->resentAt.find(update.key());
                if (at == target->resentAt.end())
                    continue;
                DocumentSnapshot &document = target->resent[*at - 1];
                // An older held copy gives way: the path is counted as updated and its slot is
                // emptied. Otherwise the held copy replaces the event's update.
                if (document.updateTime < update->updateTime) {
                    change->updatedDocuments.insert(update.key());
                    document = DocumentSnapshot();
                    target->resentAt.erase(at);
                } else {
                    *update = document;
                }
            }
        // The held copies whose path changed later are left behind empty.
        if (target->resentAt.size() == target->resent.size()) {
            change->resentDocuments = std::move(target->resent);
        } else {
            change->resentDocuments.reserve(target->resentAt.size());
            for (const DocumentSnapshot &document : std::as_const(target->resent))
                if (!document.path.isEmpty())
                    change->resentDocuments.append(document);
        }
        if (target->reset)
            target->resetSize = change->updatedDocuments.size() + change->resentDocuments.size();
        // Clearing the target here means the next event carries only what arrives after this one.
        target->documents.clear();
        target->resent.clear();
        target->resentAt.clear();
        target->becameCurrent = target->reset = target->tokenChanged = false;
    }
    event.deletedDocuments = std::move(m_deleted);
    // The set is cleared after the move so the next batch starts from a known empty set.
    m_deleted.clear();
    return event;
}

} // namespace docdb::remote
