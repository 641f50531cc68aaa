#pragma once

#include "RemoteEvent.h"
#include "WatchChange.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace docdb::remote {

// Gathers the listen stream's messages per target until the server reaches a
// consistent point (a NO_CHANGE for all targets with a read time), then gives
// them as one remote event: the targets that are current and changed, and
// the documents they changed. Targets that are not current yet keep
// gathering. Knows nothing of the wire or of how the documents are kept.
class WatchChangeAggregator
{
public:
    // The documents a target held at its last event, as its consumer keeps
    // them; asked only to check an existence filter.
    using SyncedKeys = std::function<QSet<QString>(int targetId)>;
    explicit WatchChangeAggregator(SyncedKeys syncedKeys) : m_syncedKeys(std::move(syncedKeys)) {}

    void addTarget(int targetId, std::string resumeToken = {});
    void removeTarget(int targetId);
    bool hasTarget(int targetId) const { return m_targets.contains(targetId); }

    // The target is asked for on a new stream: it is not current until the
    // server says so, and without a resume token the server sends its whole
    // result again, which then replaces what the target held.
    void listening(int targetId);
    const std::string &resumeToken(int targetId) const;
    bool isCurrent(int targetId) const;
    // The stream ended: no target is current.
    void streamClosed();
    // Another member signed in: every target starts over without a token.
    void forgetResumeTokens();

    void handle(const WatchTargetChange &change);
    void handle(const WatchDocumentChange &change);
    // A document sent again byte for byte as before, in some targets and out
    // of others: handle() of a change marked unchanged, without making one.
    void handleResent(const DocumentSnapshot &held, std::span<const int> targetIds, std::span<const int> removedTargetIds);
    // Whether the server counts another number of documents than the target
    // holds; then the target has to be listened to again from the start.
    bool handle(const WatchExistenceFilter &filter);
    // The target is asked for again from the start: its token is dropped,
    // and the whole result that comes replaces what it held.
    void startOver(int targetId);

    RemoteEvent createRemoteEvent(Timestamp readTime);

private:
    struct TargetState
    {
        std::string resumeToken;
        bool current = false;
        bool becameCurrent = false;
        bool reset = false;
        bool tokenChanged = false;
        // Since the last event: a path's document in the target now, with
        // new contents, or nothing when it left.
        QHash<QString, std::optional<DocumentSnapshot>> documents;
        // Since the last event, and in no entry of documents: the documents
        // sent again as they were sent before, and where each is in resent,
        // counted from 1 (a later change of one leaves an empty copy in its
        // place).
        QList<DocumentSnapshot> resent;
        QHash<QString, qsizetype> resentAt;
        // How many documents the last reset brought: the next is sized so.
        qsizetype resetSize = 0;
    };
    void reset(TargetState &target);
    // The path's entry in one of the target's two collections, the other
    // one's let go.
    static void changed(TargetState &target, const QString &path, std::optional<DocumentSnapshot> document);
    static void resent(TargetState &target, const DocumentSnapshot &document);
    void setToken(TargetState &target, const std::string &token);

    SyncedKeys m_syncedKeys;
    QHash<int, TargetState> m_targets;
    QSet<QString> m_deleted; // since the last event
};

} // namespace docdb::remote
