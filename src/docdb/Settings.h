#pragma once

#include <QString>

namespace docdb {

// How a Database keeps its offline store. The defaults are what the app runs
// with; tests choose a folder of their own.
struct Settings
{
    // Holds a file per project and member; empty means <XDG data>/mirvon/docdb.
    QString dataFolder;
    // The cached documents are kept under this size, least recently used
    // going first (pending writes and listened queries always stay).
    qint64 cacheSizeBytes = 100 * 1024 * 1024;
    // Without it, nothing is written to disk: writes wait in memory only.
    bool persistenceEnabled = true;

    // The folder the files go to, the default filled in.
    QString resolvedDataFolder() const;

    // The settings every Database made from now on uses.
    static const Settings &current();
    static void set(const Settings &settings);
};

} // namespace docdb
