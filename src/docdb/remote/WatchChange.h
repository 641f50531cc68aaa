#pragma once

#include "../DocumentSnapshot.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <variant>

namespace docdb::remote {

// One message of the listen stream, read off the wire.

// The server's word on some targets, or on all of them when none is named.
struct WatchTargetChange
{
    enum class State { NoChange, Add, Remove, Current, Reset };
    State state = State::NoChange;
    QList<int> targetIds;
    std::string resumeToken;
    std::optional<Timestamp> readTime;
    // Why a removed target was ended; code 0 when it was not refused.
    int causeCode = 0;
    std::string causeMessage;
};

// A document entered or changed in some targets and left others; without a
// document it was deleted or left the removed targets.
struct WatchDocumentChange
{
    QString path;
    std::optional<DocumentSnapshot> document;
    bool deleted = false;
    QList<int> updatedTargetIds;
    QList<int> removedTargetIds;
    // The server sent the document exactly as the client holds it (same
    // update time and contents): document is the client's own copy, not
    // decoded again, and there is nothing new to keep of it.
    bool unchanged = false;
};

// How many documents the server holds for a target.
struct WatchExistenceFilter
{
    int targetId = 0;
    int count = 0;
};

using WatchChange = std::variant<WatchTargetChange, WatchDocumentChange, WatchExistenceFilter>;

} // namespace docdb::remote
