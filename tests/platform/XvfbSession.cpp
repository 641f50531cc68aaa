/*
 * Starts and stops a private Xvfb X server and runs helper processes against it.
 * XvfbSession::start checks that Xvfb and xdotool exist, launches Xvfb with -displayfd 1 so the
 * server writes its display number to stdout, and stores it as ":N". environment() and xdotool()
 * then point Qt clients and xdotool at that display. LineProcess runs a child, writes
 * newline-ended commands to its stdin, and splits its stdout into lines through one buffer shared
 * by nextLine and pendingLines. Both destructors stop a child that is still running, and kill it
 * if it does not end in time.
 */
#include "XvfbSession.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XvfbSession::~XvfbSession()
{
    // Asks the server to end first, and kills it only if it has not exited within 5 s; the final
    // wait reaps the killed process.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QString XvfbSession::start()
{
    // Missing tools are reported as a reason string rather than a test failure, so the caller can
    // decide to skip.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb is not installed (Debian package xvfb); this test needs its own X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed (Debian package xdotool)");
    // -displayfd makes the server choose a free display and print its number.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x800x24")});
    // Separate channels keep stdout to the display number alone, while stderr is kept to explain
    // an early exit.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    QByteArray number;
    const QDeadlineTimer deadline(20000);
    // Polls in 200 ms steps for up to 20 s until a whole line has arrived, since the number may
    // come in pieces.
    while (!number.contains('\n') && !deadline.hasExpired()) {
        // A server that exits before printing, for example when it cannot open the display, is
        // reported with its own stderr.
        if (m_server.state() == QProcess::NotRunning)
            return QStringLiteral("Xvfb stopped at once: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_server.waitForReadyRead(200);
        number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return QStringLiteral("Xvfb printed no display number");
    // Output such as "99\n" is trimmed and prefixed, giving the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return {};
}

QProcessEnvironment XvfbSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Forces the X11 platform plugin so a Qt client uses this server even inside a Wayland
    // desktop.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without WAYLAND_DISPLAY a child cannot reach the surrounding Wayland session, only the
    // display set above.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QString XvfbSession::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    // A timeout, a crash or a nonzero exit code all count as failure, and the message quotes the
    // arguments and stderr.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("xdotool %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAllStandardError()));
    return {};
}

LineProcess::~LineProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Closing stdin gives a child that reads commands the end of its input, so it can quit on
        // its own before the kill after 3 s.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

QString LineProcess::start(const QString &program, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    // The child's stderr goes straight to the test's stderr, so only stdout is read as lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {});
    if (!m_process.waitForStarted(10000))
        return program + QStringLiteral(" did not start: ") + m_process.errorString();
    return {};
}

void LineProcess::send(const QByteArray &command)
{
    m_process.write(command + '\n');
    // Waits up to 5 s for the command to reach the child, so a following nextLine reads the reply
    // to it.
    m_process.waitForBytesWritten(5000);
}

QByteArray LineProcess::nextLine(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    // Reads until the buffer holds a newline, the deadline passes or the child has exited,
    // whichever comes first.
    while (!m_buffer.contains('\n')) {
        m_buffer += m_process.readAllStandardOutput();
        if (m_buffer.contains('\n') || deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            break;
        // Waits at least 1 ms, because an expired deadline gives a remaining time of 0 and the
        // wait would return at once.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // Picks up output that arrived after the last read, such as a child's final line just before
    // it exited.
    m_buffer += m_process.readAllStandardOutput();
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0)
        return {};
    const QByteArray line = m_buffer.left(end);
    // Drops the line together with its newline and keeps the rest. For example, a buffer "ok\nne"
    // returns "ok" and keeps "ne".
    m_buffer.remove(0, end + 1);
    return line;
}

QByteArrayList LineProcess::pendingLines()
{
    m_buffer += m_process.readAllStandardOutput();
    // Splitting "a\nb\npar" gives a, b and par. The last piece is an unfinished line, or empty
    // when the buffer ended in a newline.
    QByteArrayList lines = m_buffer.split('\n');
    // The unfinished tail stays buffered, so a later call or nextLine completes it.
    m_buffer = lines.takeLast();
    return lines;
}
