#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

// A home folder of its own for a copy of the program that a test starts in
// mock mode: its configuration names a bus name of this run's own, so no
// other test's copy answers for it, and every XDG folder points inside it.
class ProgramHome
{
public:
    ProgramHome()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config/mirvon"));
        QFile config(m_dir.filePath(QStringLiteral("config/mirvon/mirvon-config.json")));
        m_written = config.open(QIODevice::WriteOnly)
                    && config.write(QStringLiteral("{\"bundleId\": \"app.mirvon.tests.i%1\"}")
                                        .arg(QUuid::createUuid().toString(QUuid::Id128))
                                        .toUtf8())
                           > 0;
    }

    bool isValid() const { return m_dir.isValid() && m_written; }

    // `base` with the mock mode, the ready lines and this home.
    QProcessEnvironment environment(QProcessEnvironment base) const
    {
        base.insert(QStringLiteral("MIRVON_MOCK"), QStringLiteral("1"));
        base.insert(QStringLiteral("MIRVON_REPORT_READY"), QStringLiteral("1"));
        base.insert(QStringLiteral("HOME"), m_dir.path());
        base.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        base.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        base.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        return base;
    }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};
