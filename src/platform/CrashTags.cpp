#include "CrashTags.h"

#include "PrivateFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_uid;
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
    PrivateFile::write(filePath(),
                       QJsonDocument(QJsonObject{{QStringLiteral("userId"), uid}}).toJson(QJsonDocument::Compact));
}

QString CrashTags::userId()
{
    QMutexLocker lock(&g_mutex);
    return g_uid;
}
