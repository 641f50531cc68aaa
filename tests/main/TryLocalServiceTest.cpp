// scripts/try-local-service.sh on the private desktop with the built program:
// it starts both emulators, seeds the sample member and brings the app up
// signed-out; signing in with the e-mail and password it prints shows the
// sample tasks in the tray count. Whether the app quits or the script is
// stopped, nothing it started is left running. Screenshots go to the build's
// screenshots folder.
#include "DesktopPeer.h"
#include "Peers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// A process that has ended: gone, or a zombie nobody reaped yet.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) STATE ...": the name may hold spaces and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

QStringList programWindows()
{
    QProcess p;
    p.setProcessEnvironment(DesktopPeer::environment());
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "mirvon"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QSize sizeOf(const QString &window)
{
    QSize size;
    const QString out = QString::fromUtf8(DesktopPeer::run("xdotool", {"getwindowgeometry", "--shell", window}));
    for (const QString &line : out.split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.section('=', 1).toInt());
        if (line.startsWith("HEIGHT="))
            size.setHeight(line.section('=', 1).toInt());
    }
    return size;
}

// The program's visible window whose size fits, or none.
QString findWindow(const std::function<bool(QSize)> &fits)
{
    for (const QString &w : programWindows())
        if (fits(sizeOf(w)))
            return w;
    return {};
}

bool isSignIn(QSize size)
{
    return size == QSize(720, 460);
}

// The popover's 380-wide column inside its one-pixel edge (no compositor here).
bool isPopover(QSize size)
{
    return size.width() == 382;
}

bool isTrayIcon(QSize size)
{
    return size.width() > 0 && size.width() <= 64 && size.height() <= 64;
}

void screenshot(const QString &name)
{
    const QString shots = QStringLiteral(MIRVON_SCREENSHOTS_DIR);
    QDir().mkpath(shots);
    DesktopPeer::run("import", {"-window", "root", shots + "/" + name});
    EXPECT_FALSE(QImage(shots + "/" + name).isNull()) << name.toStdString();
}

// One run of the script, up to the app's first tray report.
class TryOut
{
public:
    TryOut()
    {
        m_env = DesktopPeer::environment();
        m_env.remove("MIRVON_MOCK");
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("MIRVON_REPORT_READY", "1");
        m_env.insert("MIRVON_BINARY", QStringLiteral(MIRVON_BINARY));
        m_env.insert("MIRVON_PEER_MODULES", Peers::peerModules());
        m_env.insert("HOME", m_home.path());
        // The script's temporary folder lands here, where the test can see it go.
        QDir(m_home.path()).mkpath("tmp");
        m_env.insert("TMPDIR", m_home.filePath("tmp"));
        m_script.setProcessEnvironment(m_env);
    }

    ~TryOut()
    {
        // A failed test still stops the script, which stops what it started.
        if (m_script.state() != QProcess::NotRunning) {
            m_script.terminate();
            if (!m_script.waitForFinished(30000))
                m_script.kill();
            m_script.waitForFinished();
        }
        // What a broken script left behind: each emulator leads its own process group.
        for (qint64 pid : m_peerPids)
            if (running(pid))
                ::kill(-pid_t(pid), SIGKILL);
        if (m_app > 0 && running(m_app))
            ::kill(pid_t(m_app), SIGKILL);
    }

    // Starts the script and waits for the app's tray icon; false with a test failure otherwise.
    bool start()
    {
        m_script.start("bash", {QStringLiteral(MIRVON_SOURCE_DIR "/scripts/try-local-service.sh")});
        if (!m_script.waitForStarted(10000)) {
            ADD_FAILURE() << m_script.errorString().toStdString();
            return false;
        }
        // Both emulators start cold: a minute or two on a busy machine.
        if (!waitForOutput("tray-ready", 200000)) {
            ADD_FAILURE() << "the app never reported its tray icon; output:\n" << transcript();
            return false;
        }
        const QRegularExpression printed(QStringLiteral("Sign in with:\\s+e-mail (\\S+)\\s+password (\\S+)"));
        const QRegularExpressionMatch match = printed.match(QString::fromUtf8(m_out));
        if (!match.hasMatch()) {
            ADD_FAILURE() << "no e-mail and password printed:\n" << transcript();
            return false;
        }
        email = match.captured(1);
        password = match.captured(2);
        const QStringList scratch = QDir(m_home.filePath("tmp")).entryList({"mirvon-try.*"}, QDir::Dirs);
        if (scratch.size() != 1) {
            ADD_FAILURE() << "expected one temporary folder of the script, found " << scratch.size();
            return false;
        }
        m_scratch = m_home.filePath("tmp/" + scratch.first());
        for (const char *peer : {"firestore", "auth"}) {
            QFile pid(m_scratch + "/" + peer + "/pid");
            if (pid.open(QIODevice::ReadOnly))
                m_peerPids.append(pid.readAll().trimmed().toLongLong());
        }
        if (m_peerPids.size() != 2 || !running(m_peerPids[0]) || !running(m_peerPids[1])) {
            ADD_FAILURE() << "the emulators' processes are not in the script's folder";
            return false;
        }
        return true;
    }

    bool waitForOutput(const QByteArray &line, int timeoutMs)
    {
        return DesktopPeer::waitFor(
            [&] {
                m_out += m_script.readAllStandardOutput();
                m_err += m_script.readAllStandardError();
                return m_out.contains(line) || m_script.state() == QProcess::NotRunning;
            },
            timeoutMs)
            && m_out.contains(line);
    }

    // The app's process, from one of its windows.
    qint64 appPid(const QString &window)
    {
        m_app = QByteArray(DesktopPeer::run("xdotool", {"getwindowpid", window})).trimmed().toLongLong();
        return m_app;
    }

    void terminateScript() { m_script.terminate(); }

    // The script ended by itself and left nothing running, nor its folder.
    void expectEndedAndCleanedUp(qint64 app)
    {
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return m_script.state() == QProcess::NotRunning; }, 60000))
            << "the script is still running";
        m_err += m_script.readAllStandardError();
        EXPECT_EQ(m_script.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(running(app)) << "the app is still running";
        for (qint64 pid : m_peerPids)
            EXPECT_FALSE(running(pid)) << "emulator " << pid << " is still running";
        EXPECT_FALSE(QFileInfo::exists(m_scratch)) << "the temporary folder is left: " << m_scratch.toStdString();
    }

    std::string transcript() const { return (m_out + "\n--- stderr:\n" + m_err).toStdString(); }

    QString email;
    QString password;

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_script;
    QByteArray m_out;
    QByteArray m_err;
    QString m_scratch;
    QList<qint64> m_peerPids;
    qint64 m_app = 0;
};

TEST(TryLocalService, ThePrintedMemberSignsInAndTheTrayCountsTheSampleTasksThenQuittingStopsEverything)
{
    TryOut tryOut;
    ASSERT_TRUE(tryOut.start());
    EXPECT_EQ(tryOut.email, "sam@example.com");

    QString signIn;
    DesktopPeer::waitFor([&] { return !(signIn = findWindow(isSignIn)).isEmpty(); }, 20000);
    ASSERT_FALSE(signIn.isEmpty()) << "no sign-in window; output:\n" << tryOut.transcript();
    const qint64 app = tryOut.appPid(signIn);
    ASSERT_GT(app, 0);
    DesktopPeer::waitFor([] { return false; }, 500); // the window's entry motion
    screenshot("try-local-sign-in.png");

    // Google sign-in is off there: the e-mail form is up. Tab reaches the
    // e-mail field, Return moves to the password, Return signs in.
    DesktopPeer::run("xdotool", {"windowactivate", "--sync", signIn});
    DesktopPeer::run("xdotool", {"key", "Tab"});
    DesktopPeer::run("xdotool", {"type", "--delay", "20", tryOut.email});
    DesktopPeer::run("xdotool", {"key", "Return"});
    DesktopPeer::run("xdotool", {"type", "--delay", "20", tryOut.password});
    screenshot("try-local-sign-in-filled.png");
    DesktopPeer::run("xdotool", {"key", "Return"});

    // One overdue task and two for today among the six.
    EXPECT_TRUE(tryOut.waitForOutput("tray-ready count=3", 60000))
        << "the tray never counted the sample tasks; output:\n" << tryOut.transcript();
    EXPECT_TRUE(DesktopPeer::waitFor([&] { return findWindow(isSignIn).isEmpty(); }))
        << "the sign-in window stayed up";
    DesktopPeer::waitFor([] { return false; }, 1000);
    screenshot("try-local-signed-in.png");

    // A click on the icon drops the popover with the member's tasks down.
    const QString icon = findWindow(isTrayIcon);
    ASSERT_FALSE(icon.isEmpty()) << "no tray icon window";
    DesktopPeer::run("xdotool", {"mousemove", "--window", icon, "8", "8", "click", "1"});
    EXPECT_TRUE(DesktopPeer::waitFor([&] { return !findWindow(isPopover).isEmpty(); }))
        << "the click opened no popover";
    DesktopPeer::waitFor([] { return false; }, 1000); // its entry motion
    screenshot("try-local-popover.png");

    ASSERT_EQ(::kill(pid_t(app), SIGTERM), 0);
    tryOut.expectEndedAndCleanedUp(app);
}

TEST(TryLocalService, StoppingTheScriptStopsTheAppAndTheEmulators)
{
    TryOut tryOut;
    ASSERT_TRUE(tryOut.start());
    QString signIn;
    DesktopPeer::waitFor([&] { return !(signIn = findWindow(isSignIn)).isEmpty(); }, 20000);
    ASSERT_FALSE(signIn.isEmpty()) << "no sign-in window; output:\n" << tryOut.transcript();
    const qint64 app = tryOut.appPid(signIn);
    ASSERT_GT(app, 0);

    tryOut.terminateScript();
    tryOut.expectEndedAndCleanedUp(app);
}

// A build run through MIRVON_BINARY with the emulators' packages read from a
// folder that lacks them stops before starting anything and says what to run.
TEST(TryLocalService, WithoutTheEmulatorsPackagesSaysWhatToRun)
{
    QTemporaryDir home;
    QTemporaryDir emptyModules;
    ASSERT_TRUE(home.isValid() && emptyModules.isValid());
    QDir(home.path()).mkpath("tmp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("TMPDIR", home.filePath("tmp"));
    env.insert("MIRVON_BINARY", QStringLiteral(MIRVON_BINARY));
    env.insert("MIRVON_PEER_MODULES", emptyModules.path());
    QProcess script;
    script.setProcessEnvironment(env);
    script.start("bash", {QStringLiteral(MIRVON_SOURCE_DIR "/scripts/try-local-service.sh")});
    ASSERT_TRUE(script.waitForFinished(60000)) << "the script did not stop";
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    const QString err = QString::fromUtf8(script.readAllStandardError());
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_TRUE(err.contains("firebase-tools @google-cloud/firestore")) << err.toStdString();
    EXPECT_TRUE(err.contains("Run scripts/install-deps.sh peers")) << err.toStdString();
    EXPECT_FALSE(out.contains("starting the emulators")) << out.toStdString();
    EXPECT_TRUE(QDir(home.filePath("tmp")).isEmpty()) << "nothing was started, nothing is left";
}

} // namespace
