#pragma once

#include <QString>

// The tags a crash report carries. Reports are written locally by the crash
// handler and sent by nobody: this layer only records the member's id so a
// report can be matched to the account. The id is no secret.
class CrashTags
{
public:
    static void setUserId(const QString &uid);
    static QString userId();
    // <XDG state or cache>/mirvon/crash-tags.json, rewritten on each change.
    static QString filePath();
};
