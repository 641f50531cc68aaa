/*
 * Holds one JSON object, read once from its file at construction and guarded by a per-instance
 * mutex; typed getters read it, and each setter or removal that changes a key writes the whole
 * object back through PrivateFile. A second mutex guards the process-wide instance, which shared()
 * builds on first use and useFile() replaces.
 */
#include "UserDefaults.h"

#include "PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {
std::unique_ptr<UserDefaults> &sharedInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
QMutex sharedMutex;
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
    QFile file(m_filePath);
    // A missing or unreadable file, or one whose JSON is not an object, leaves the store empty
    // instead of failing; the first change then replaces the file.
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (document.isObject())
            m_values = document.object();
    }
}

UserDefaults &UserDefaults::shared()
{
    QMutexLocker lock(&sharedMutex);
    auto &instance = sharedInstance();
    if (!instance) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        instance = std::make_unique<UserDefaults>(folder + QStringLiteral("/mirvon/user-defaults.json"));
    }
    return *instance;
}

void UserDefaults::useFile(const QString &filePath)
{
    QMutexLocker lock(&sharedMutex);
    // The new file is read at once, and later shared() calls return this instance.
    sharedInstance() = std::make_unique<UserDefaults>(filePath);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    // A key holding another JSON type, such as a string under a boolean key, reads as absent and
    // is not converted.
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

void UserDefaults::setBool(const QString &key, bool value) { write(key, value); }
void UserDefaults::setString(const QString &key, const QString &value) { write(key, value); }
void UserDefaults::setDouble(const QString &key, double value) { write(key, value); }

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    // save() runs while m_mutex is still held, so concurrent changes write the file one at a time,
    // in the order they were made.
    save();
}

void UserDefaults::write(const QString &key, const QJsonValue &value)
{
    QMutexLocker lock(&m_mutex);
    // Storing what is there already leaves the file alone: start-up sets the
    // same selection more than once.
    const auto existing = m_values.constFind(key);
    if (existing != m_values.constEnd() && *existing == value)
        return;
    m_values.insert(key, value);
    save();
}

void UserDefaults::save() const
{
    // It holds the selected org's id: the member's alone.
    PrivateFile::write(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
}
