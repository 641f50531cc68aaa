#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// The member's small preferences ("mirvon.*" keys) in one JSON file in the XDG
// config folder. Reads are typed: a key that is missing or holds another kind
// of value reads as absent. Every change rewrites the file atomically, for the
// member's eyes only (0600 in a 0700 folder: it names the org); setting
// a key to the value it holds, or removing one it lacks, is no change.
class UserDefaults
{
public:
    explicit UserDefaults(QString filePath);

    // The process-wide store, in <XDG config>/mirvon/user-defaults.json.
    static UserDefaults &shared();
    // Points the process-wide store at another file (tests).
    static void useFile(const QString &filePath);

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setString(const QString &key, const QString &value);
    void setDouble(const QString &key, double value);
    void remove(const QString &key);

    QString filePath() const { return m_filePath; }

private:
    void write(const QString &key, const QJsonValue &value);
    void save() const;

    QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
};
