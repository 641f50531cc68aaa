/*
 * Keeps one process-wide Settings in a function-local static: current() reads it, set() overwrites
 * it with a copy, and an empty data folder falls back to the default.
 */
#include "Settings.h"

#include <QStandardPaths>

namespace docdb {

namespace {
Settings &shared()
{
    static Settings settings;
    return settings;
}
}

QString Settings::resolvedDataFolder() const
{
    if (!dataFolder.isEmpty())
        return dataFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/mirvon/docdb");
}

const Settings &Settings::current()
{
    return shared();
}

void Settings::set(const Settings &settings)
{
    shared() = settings;
}

} // namespace docdb
