#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A private X server for one test: Xvfb on a display number it picks itself,
// with no TCP listener, stopped when the session goes.
class XvfbSession
{
public:
    XvfbSession() = default;
    ~XvfbSession();
    XvfbSession(const XvfbSession &) = delete;
    XvfbSession &operator=(const XvfbSession &) = delete;

    // Empty on success, else why the server could not be had.
    QString start();
    QString display() const { return m_display; }
    // What a Qt client on this server needs.
    QProcessEnvironment environment() const;
    // Runs xdotool on this server; empty on success, else its complaint.
    QString xdotool(const QStringList &arguments) const;

private:
    QProcess m_server;
    QString m_display;
};

// A child process that speaks in lines on stdout.
class LineProcess
{
public:
    ~LineProcess();
    QString start(const QString &program, const QProcessEnvironment &environment);
    void send(const QByteArray &command);
    // The next line, or an empty one when none comes within the wait.
    QByteArray nextLine(int waitMs = 10000);
    // Lines that have arrived and were not taken yet.
    QByteArrayList pendingLines();

private:
    QProcess m_process;
    QByteArray m_buffer;
};
