#include "WatchChangeAggregator.h"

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
    if (it->resumeToken.empty())
        reset(*it);
}

const std::string &WatchChangeAggregator::resumeToken(int targetId) const
{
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
    target.documents.reserve(target.resetSize);
    target.reset = true;
    target.current = false;
}

void WatchChangeAggregator::setToken(TargetState &target, const std::string &token)
{
    if (target.resumeToken == token)
        return;
    target.resumeToken = token;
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
            it->becameCurrent = it->becameCurrent || !it->current;
            it->current = true;
        } else if (change.state == State::Reset) {
            reset(*it);
        }
    }
}

void WatchChangeAggregator::handle(const WatchDocumentChange &change)
{
    for (int id : change.updatedTargetIds)
        if (auto it = m_targets.find(id); it != m_targets.end() && change.document)
            it->documents.insert(change.path, {change.document, change.unchanged});
    for (int id : change.removedTargetIds)
        if (auto it = m_targets.find(id); it != m_targets.end())
            it->documents.insert(change.path, {});
    if (change.deleted)
        m_deleted.insert(change.path);
}

bool WatchChangeAggregator::handle(const WatchExistenceFilter &filter)
{
    auto it = m_targets.find(filter.targetId);
    if (it == m_targets.end())
        return false;
    QSet<QString> held = it->reset || !m_syncedKeys ? QSet<QString>() : m_syncedKeys(filter.targetId);
    for (auto doc = it->documents.cbegin(); doc != it->documents.cend(); ++doc) {
        if (doc->document)
            held.insert(doc.key());
        else
            held.remove(doc.key());
    }
    if (held.size() == filter.count)
        return false;
    it->resumeToken.clear();
    reset(*it);
    return true;
}

RemoteEvent WatchChangeAggregator::createRemoteEvent(Timestamp readTime)
{
    RemoteEvent event;
    event.readTime = readTime;
    for (auto it = m_targets.begin(); it != m_targets.end(); ++it) {
        TargetState &target = *it;
        if (!target.current)
            continue; // still gathering its view
        if (!target.becameCurrent && !target.reset && !target.tokenChanged && target.documents.isEmpty())
            continue;
        TargetChange change;
        change.resumeToken = target.resumeToken;
        change.current = target.becameCurrent;
        change.reset = target.reset;
        // A reset brings every document again: size the sets once, not by
        // growing through 10,000 inserts.
        change.updatedDocuments.reserve(target.documents.size());
        event.documentUpdates.reserve(event.documentUpdates.size() + target.documents.size());
        event.unchangedDocuments.reserve(event.unchangedDocuments.size() + target.documents.size());
        // The first target's documents are the event's first: none to compare with.
        const bool first = event.documentUpdates.isEmpty();
        for (auto doc = target.documents.cbegin(); doc != target.documents.cend(); ++doc) {
            if (!doc->document) {
                change.removedDocuments.insert(doc.key());
                continue;
            }
            change.updatedDocuments.insert(doc.key());
            if (first) {
                event.documentUpdates.insert(doc.key(), *doc->document);
                if (doc->unchanged)
                    event.unchangedDocuments.insert(doc.key());
                continue;
            }
            // Two targets can carry one document at two moments: the later wins.
            auto known = event.documentUpdates.find(doc.key());
            if (known == event.documentUpdates.end() || known->updateTime < doc->document->updateTime) {
                event.documentUpdates.insert(doc.key(), *doc->document);
                if (doc->unchanged)
                    event.unchangedDocuments.insert(doc.key());
                else
                    event.unchangedDocuments.remove(doc.key());
            }
        }
        if (target.reset)
            target.resetSize = target.documents.size();
        event.targetChanges.insert(it.key(), std::move(change));
        target.documents.clear();
        target.becameCurrent = target.reset = target.tokenChanged = false;
    }
    event.deletedDocuments = std::move(m_deleted);
    m_deleted.clear();
    return event;
}

} // namespace docdb::remote
