// The program itself on a private X display with a window manager and a
// system tray: it starts in mock mode, its icon appears with the count, a
// click drops the popover down under it and the next click puts it away for
// good. Screenshots go to the build's screenshots folder.
#include "DesktopPeer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The popover's 380-wide column inside its one-pixel edge (no compositor here).
constexpr int popoverWidth = 382;

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometryOf(const QString &window)
{
    const QString out = QString::fromUtf8(DesktopPeer::run("xdotool", {"getwindowgeometry", "--shell", window}));
    Geometry g;
    for (const QString &line : out.split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) g.x = value.toInt();
        if (line.startsWith("Y=")) g.y = value.toInt();
        if (line.startsWith("WIDTH=")) g.width = value.toInt();
        if (line.startsWith("HEIGHT=")) g.height = value.toInt();
    }
    return g;
}

// Visible windows of the program; none is no failure (xdotool exits 1).
QStringList programWindows()
{
    QProcess p;
    p.setProcessEnvironment(DesktopPeer::environment());
    p.start("xdotool", {"search", "--onlyvisible", "--class", "mirvon"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Distinct colours in an image: a blank capture has one.
int colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// The shown popover's window (Qt may give a popup a new one on each show).
QString shownPopover(const QStringList &others)
{
    for (const QString &w : programWindows())
        if (!others.contains(w) && geometryOf(w).width == popoverWidth)
            return w;
    return {};
}

TEST(TrayDesktop, MockStartShowsTheCountInTheTrayAndClicksOpenAndCloseThePopoverUnderIt)
{
    const QString shots = QStringLiteral(MIRVON_SCREENSHOTS_DIR);
    QDir().mkpath(shots);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcess app;
    QProcessEnvironment env = DesktopPeer::environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MIRVON_MOCK", "1");
    env.insert("MIRVON_REPORT_READY", "1");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(MIRVON_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();

    // The sample data: two overdue, three for today, one message waiting.
    QByteArray out;
    const bool ready = DesktopPeer::waitFor([&] {
        out += app.readAllStandardOutput();
        return out.contains("tray-ready count=5 symbol=0");
    }, 20000);
    ASSERT_TRUE(ready) << "the tray icon never showed the count; output: " << out.toStdString()
                       << app.readAllStandardError().toStdString();

    // The icon's window is the program's small one, docked in the tray.
    QString icon;
    DesktopPeer::waitFor([&] {
        for (const QString &w : programWindows()) {
            const Geometry g = geometryOf(w);
            if (g.width > 0 && g.width <= 64 && g.height <= 64)
                icon = w;
        }
        return !icon.isEmpty();
    });
    ASSERT_FALSE(icon.isEmpty()) << "no tray icon window";
    const Geometry iconAt = geometryOf(icon);

    const QString iconShot = shots + "/tray-icon.png";
    const QString screenShot = shots + "/tray-start.png";
    DesktopPeer::run("import", {"-window", icon, iconShot});
    DesktopPeer::run("import", {"-window", "root", screenShot});
    EXPECT_GT(colours(QImage(iconShot)), 3) << "the icon capture is blank";

    // The main window opened by itself in mock mode; the click needs the icon.
    const QStringList before = programWindows();
    auto clickIcon = [&] {
        DesktopPeer::run("xdotool", {"mousemove", "--sync", QString::number(iconAt.x + iconAt.width / 2),
                                     QString::number(iconAt.y + iconAt.height / 2), "click", "1"});
    };
    clickIcon();
    QString popover;
    DesktopPeer::waitFor([&] { return !(popover = shownPopover(before)).isEmpty(); });
    ASSERT_FALSE(popover.isEmpty()) << "the click opened no popover";
    const Geometry p = geometryOf(popover);
    EXPECT_GE(p.y, iconAt.y + iconAt.height) << "the popover drops down below the icon";
    EXPECT_LE(p.x, iconAt.x + iconAt.width);
    EXPECT_GE(p.x + p.width, iconAt.x);
    DesktopPeer::waitFor([] { return false; }, 1000); // the picture once any entry motion is over
    const QString popoverShot = shots + "/tray-popover.png";
    DesktopPeer::run("import", {"-window", "root", popoverShot});
    QImage screen(popoverShot);
    ASSERT_FALSE(screen.isNull());
    EXPECT_GT(colours(screen.copy(p.x, p.y, p.width, p.height)), 3) << "the popover area is blank";

    // The second click puts it away, and the tray's report of that click
    // does not bring it back.
    clickIcon();
    EXPECT_TRUE(DesktopPeer::waitFor([&] { return shownPopover(before).isEmpty(); }))
        << "the second click left the popover up";
    DesktopPeer::waitFor([] { return false; }, 1500);
    EXPECT_TRUE(shownPopover(before).isEmpty()) << "the popover came back after the click that closed it";
    // And the next click opens it again.
    clickIcon();
    EXPECT_TRUE(DesktopPeer::waitFor([&] { return !shownPopover(before).isEmpty(); })) << "a third click opened nothing";

    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished();
    }
}

} // namespace
