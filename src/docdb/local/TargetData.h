#pragma once

#include "../Value.h"

#include <string>

namespace docdb::local {

// What is kept of one listened query between runs: the server's resume
// token and the read time of its last consistent view.
struct TargetData
{
    qint64 targetId = 0;
    std::string resumeToken;
    Timestamp readTime;
    // When it was last listened to, in the least-recently-used order.
    qint64 sequence = 0;
};

} // namespace docdb::local
