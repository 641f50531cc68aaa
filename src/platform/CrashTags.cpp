#include "CrashTags.h"

#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_uid;

// The file is there, for the member alone, holding contents.
bool holds(const QString &path, const QByteArray &contents)
{
    constexpr auto memberOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    constexpr auto memberFolder = memberOnly | QFile::ExeOwner | QFile::ExeUser;
    QFile file(path);
    return file.permissions() == memberOnly && QFileInfo(QFileInfo(path).absolutePath()).permissions() == memberFolder
           && file.open(QIODevice::ReadOnly) && file.size() == contents.size() && file.readAll() == contents;
}
} // namespace

QString CrashTags::filePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base + QStringLiteral("/mirvon/crash-tags.json");
}

void CrashTags::setUserId(const QString &uid)
{
    QMutexLocker lock(&g_mutex);
    g_uid = uid;
    // The member's id, in the app's cache folder: both for the member alone.
    // A start as the member of the last run finds the file as it would be
    // written and leaves it so: a write waits for the disk before it renames.
    const QString path = filePath();
    const QByteArray contents = QJsonDocument(QJsonObject{{QStringLiteral("userId"), uid}}).toJson(QJsonDocument::Compact);
    if (holds(path, contents))
        return;
    PrivateFile::write(path, contents);
}

QString CrashTags::userId()
{
    QMutexLocker lock(&g_mutex);
    return g_uid;
}
