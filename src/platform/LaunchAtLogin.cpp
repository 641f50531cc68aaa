/*
 * Writes and removes an XDG autostart entry for one program. forThisProgram picks the app id,
 * display name and program path from the running app. desktopEntry builds the text, escaping the
 * name with escapeString and the Exec line with execValue. setEnabled then calls either write,
 * which makes the autostart folder and saves the file through QSaveFile, or remove, where a
 * missing file counts as success.
 */
#include "LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace {

void report(const QString &what)
{
    qWarning().noquote() << QStringLiteral("LaunchAtLogin: ") + what;
}

} // namespace

LaunchAtLogin::LaunchAtLogin(QString appId, QString name, QString program)
    : m_appId(std::move(appId)), m_name(std::move(name)), m_program(std::move(program))
{
}

LaunchAtLogin LaunchAtLogin::forThisProgram()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    QString appId = QGuiApplication::desktopFileName();
    // The fallback id names both the autostart file and the executable installedProgram looks for
    // on PATH.
    if (appId.isEmpty())
        appId = QStringLiteral("mirvon");
    QString name = QGuiApplication::applicationDisplayName();
    // A build folder's program moves or goes; the installed one stays.
    QString program = appImage;
    if (program.isEmpty())
        program = installedProgram(appId);
    if (program.isEmpty())
        program = QCoreApplication::applicationFilePath();
    return LaunchAtLogin(appId, name.isEmpty() ? QStringLiteral("Mirvon") : name, program);
}

QString LaunchAtLogin::installedProgram(const QString &appId)
{
    const QString found = QStandardPaths::findExecutable(appId);
    if (found.isEmpty())
        return {};
    QDir prefix = QFileInfo(found).absoluteDir();
    // Only an executable directly in a folder named bin counts. For example, /usr/bin/mirvon gives
    // the prefix /usr and needs /usr/share/applications/mirvon.desktop. A program found elsewhere
    // returns empty.
    if (prefix.dirName() != QLatin1String("bin") || !prefix.cdUp())
        return {};
    return QFileInfo::exists(prefix.filePath(QStringLiteral("share/applications/") + appId + QStringLiteral(".desktop")))
        ? found
        : QString();
}

QString LaunchAtLogin::entryPath() const
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config without it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + m_appId + QStringLiteral(".desktop");
}

bool LaunchAtLogin::setEnabled(bool enabled) const
{
    return enabled ? write() : remove();
}

QString LaunchAtLogin::escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Each character is handled once, so the doubled backslashes are not escaped again. Quotes and
    // % pass unchanged here; execValue handles those.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString LaunchAtLogin::execValue(const QString &program)
{
    // Quoting rule first (inside the quotes " ` $ and \ take a backslash, and
    // a literal % is a field code %%), then the string escapes of every
    // value, which double each backslash again.
    QString quoted;
    quoted.reserve(program.size() + 2);
    // Example: /opt/a$b%c quotes to "/opt/a\$b%%c", and escapeString then doubles the backslash,
    // giving "/opt/a\\$b%%c".
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return escapeString(u'"' + quoted + u'"');
}

QString LaunchAtLogin::desktopEntry() const
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapeString(m_name)
        + QStringLiteral("\nExec=") + execValue(m_program) + QStringLiteral("\nTerminal=false\n");
}

bool LaunchAtLogin::write() const
{
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        report(QStringLiteral("cannot create the folder ") + folder);
        return false;
    }
    QSaveFile file(path);
    const QByteArray text = desktopEntry().toUtf8();
    // A short write or failed commit leaves any earlier entry in place, since QSaveFile only
    // replaces the target on commit and otherwise discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        report(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

bool LaunchAtLogin::remove() const
{
    QFile file(entryPath());
    if (!file.exists())
        return true;
    if (!file.remove()) {
        report(QStringLiteral("cannot remove ") + file.fileName() + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}
