#pragma once

#include <QString>

// Opening the app at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<app id>.desktop. The entry is written
// atomically; unregistering removes it (an entry already gone is success).
// A change the system refuses is reported in one log line starting
// "LaunchAtLogin: " and in the result; nothing else happens.
class LaunchAtLogin
{
public:
    // program: the file the entry starts, as given (not resolved further).
    LaunchAtLogin(QString appId, QString name, QString program);

    // The running program: $APPIMAGE when set (the file the member
    // started, not its temporary mount), else the installed program when
    // there is one, else the executable; the app id is the desktop file name.
    static LaunchAtLogin forThisProgram();
    // The program an install put on PATH: `appId` in a bin folder whose
    // prefix holds the install's share/applications/<appId>.desktop. Empty
    // without one.
    static QString installedProgram(const QString &appId);

    QString entryPath() const;
    QString program() const { return m_program; }

    // Writes or removes the entry; false when that failed.
    bool setEnabled(bool enabled) const;

    // The entry's text.
    QString desktopEntry() const;
    // The Exec value that starts exactly `program`: one argument in double
    // quotes, the quoting rule's backslashes, the string escapes and "%%"
    // for "%" of the Desktop Entry format.
    static QString execValue(const QString &program);
    // A value of type string or localestring in Desktop Entry escaping.
    static QString escapeString(const QString &value);

private:
    bool write() const;
    bool remove() const;

    QString m_appId;
    QString m_name;
    QString m_program;
};
