// `mirvon --quick-add`, the command a member binds to a key where the desktop
// gives the app no hot key: on the private desktop it starts the program with
// the panel up when none runs, and otherwise hands the request to the running
// copy, which shows its panel (and keeps it up when it already shows), and
// leaves at once.
#include "DesktopPeer.h"
#include "ProgramHome.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Visible windows titled exactly `title`; none is no failure (xdotool exits 1).
QStringList visibleWindows(const QString &title)
{
    QProcess p;
    p.setProcessEnvironment(DesktopPeer::environment());
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", u'^' + title + u'$'});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool panelShows()
{
    return !visibleWindows(QStringLiteral("Quick Add")).isEmpty();
}

class QuickAddCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        env = home.environment(DesktopPeer::environment());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        if (first.state() == QProcess::NotRunning)
            return;
        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished();
        }
    }

    // A later start with the command: it must leave, having handed it over.
    void runCommand()
    {
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(MIRVON_BINARY), {QStringLiteral("--quick-add")});
        ASSERT_TRUE(later.waitForFinished(20000)) << "the later start did not leave";
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    }

    ProgramHome home;
    QProcessEnvironment env;
    QProcess first;
};

TEST_F(QuickAddCommand, StartsTheProgramWithThePanelOrOpensItInTheRunningOne)
{
    ASSERT_FALSE(panelShows()) << "a panel of another run is still on the desktop";
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(MIRVON_BINARY), {QStringLiteral("--quick-add")});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(DesktopPeer::waitFor(
        [&] {
            out += first.readAllStandardOutput();
            return out.contains("tray-ready") || first.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_TRUE(out.contains("tray-ready")) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(DesktopPeer::waitFor(panelShows, 20000)) << "no quick-add panel at the first start";

    // Esc puts it away; the command run again brings it back in the same copy.
    const QString panel = visibleWindows(QStringLiteral("Quick Add")).value(0);
    ASSERT_FALSE(panel.isEmpty()) << "the panel went away by itself";
    DesktopPeer::run(QStringLiteral("xdotool"), {"windowactivate", "--sync", panel});
    DesktopPeer::run(QStringLiteral("xdotool"), {"key", "Escape"});
    ASSERT_TRUE(DesktopPeer::waitFor([] { return !panelShows(); }, 20000)) << "Esc did not close the panel";
    runCommand();
    EXPECT_TRUE(DesktopPeer::waitFor(panelShows, 20000)) << "the running copy did not open its panel";

    // Run once more while it shows: it stays (a bound key pressed twice).
    runCommand();
    DesktopPeer::waitFor([] { return false; }, 500); // lets a wrong hide happen
    EXPECT_TRUE(panelShows());
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
