#include "CrashTags.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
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
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("userId"), uid}}).toJson(QJsonDocument::Compact));
    file.commit();
}

QString CrashTags::userId()
{
    QMutexLocker lock(&g_mutex);
    return g_uid;
}
