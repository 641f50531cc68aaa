// The program native on Wayland, on sway with swaybar as its tray host
// (tests/support/with-sway.sh starts them): its tray item registers, the hot
// key says it is off (sway has no global-shortcuts portal), `mirvon
// --quick-add` opens the panel as a floating window of its own size, keys
// typed through the compositor land in it, and the popover the tray item
// opens floats and closes on Esc. The pictures go to the build's
// screenshots folder.
#include "ProgramHome.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString shots = QStringLiteral(MIRVON_SCREENSHOTS_DIR);

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// The window titled `title` in sway's tree, or an empty object.
QJsonObject swayWindow(const QString &title)
{
    const QJsonObject tree = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {"-t", "get_tree"})).object();
    std::function<QJsonObject(const QJsonObject &)> find = [&](const QJsonObject &node) -> QJsonObject {
        if (node.value(QStringLiteral("name")).toString() == title)
            return node;
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                if (QJsonObject found = find(child.toObject()); !found.isEmpty())
                    return found;
        return {};
    };
    return find(tree);
}

QRect rectOf(const QJsonObject &node)
{
    const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

// The screen as sway composes it, saved as `name`.
QImage screenshot(const QString &name)
{
    const QString path = shots + u'/' + name;
    run(QStringLiteral("grim"), {path});
    return QImage(path);
}

// Distinct colours: a drawn line of text has many, an empty area one.
int colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

TEST(SwayDesktop, QuickAddCommandAndTrayPopoverFloatAndTakeTheKeyboard)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("SWAYSOCK")) << "run through tests/support/with-sway.sh (ctest does)";
    QDir().mkpath(shots);
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = home.environment(QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(env.value(QStringLiteral("QT_QPA_PLATFORM")), "wayland");

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(MIRVON_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitFor([&] {
        out += app.readAllStandardOutput();
        return out.contains("tray-ready") || app.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(out.contains("tray-ready")) << app.readAllStandardError().toStdString();

    // The tray item, as swaybar's watcher lists it.
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
    EXPECT_TRUE(waitFor([&] {
        return !watcher.property("RegisteredStatusNotifierItems").toStringList().isEmpty();
    })) << "no tray item registered with swaybar";

    // A keyboard of its own joins the seat first, and types once the panel is
    // up: a keyboard that joins later takes the focus away for a moment.
    QProcess typist;
    typist.start(QStringLiteral("wtype"), {"-s", "5000", "buy milk", "-s", "8000"});
    ASSERT_TRUE(typist.waitForStarted(10000));
    QProcess command;
    command.setProcessEnvironment(env);
    command.start(QStringLiteral(MIRVON_BINARY), {QStringLiteral("--quick-add")});
    ASSERT_TRUE(command.waitForFinished(20000));
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();

    QJsonObject panel;
    ASSERT_TRUE(waitFor([&] {
        panel = swayWindow(QStringLiteral("Quick Add"));
        return !panel.isEmpty() && panel.value(QStringLiteral("visible")).toBool();
    })) << "no quick-add panel in sway's tree";
    EXPECT_EQ(panel.value(QStringLiteral("type")).toString(), "floating_con") << "sway tiled the panel";
    const QRect area = rectOf(panel);
    EXPECT_LT(area.width(), 800);
    EXPECT_LT(area.height(), 200);
    // Where the placeholder's examples stand while the field is empty, away
    // from the blinking caret at its start; typed text takes their place.
    const QRect examples(area.x() + area.width() * 2 / 5, area.y(), area.width() / 2, area.height() / 2);
    QImage before;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot(QStringLiteral("sway-quick-add-empty.png")).copy(examples);
        const bool settled = !shot.isNull() && shot == before && colours(shot) > 8;
        before = shot;
        return settled;
    })) << "the panel was not drawn";

    QImage typed;
    EXPECT_TRUE(waitFor([&] {
        typed = screenshot(QStringLiteral("sway-quick-add-typed.png")).copy(examples);
        return !typed.isNull() && typed != before;
    })) << "the typed keys did not reach the panel";
    EXPECT_TRUE(swayWindow(QStringLiteral("Quick Add")).value(QStringLiteral("focused")).toBool());
    typist.kill();
    typist.waitForFinished();
    // Its keyboard leaving takes the focus from the panel, which closes it.
    ASSERT_TRUE(waitFor([] { return swayWindow(QStringLiteral("Quick Add")).isEmpty(); }));

    // The popover, opened as swaybar opens it (the item's Activate), floats
    // under a title of its own and closes on Esc, typed by a keyboard that
    // joined before it opened.
    const QStringList items = watcher.property("RegisteredStatusNotifierItems").toStringList();
    ASSERT_EQ(items.size(), 1) << items.join(u' ').toStdString();
    const QString item = items.first();
    const qsizetype slash = item.indexOf(u'/');
    ASSERT_GT(slash, 0) << item.toStdString();
    QProcess escape;
    escape.start(QStringLiteral("wtype"), {"-s", "5000", "-k", "Escape", "-s", "8000"});
    ASSERT_TRUE(escape.waitForStarted(10000));
    QDBusInterface tray(item.left(slash), item.mid(slash), QStringLiteral("org.kde.StatusNotifierItem"),
                        QDBusConnection::sessionBus());
    const QDBusMessage activated = tray.call(QStringLiteral("Activate"), 1200, 10);
    ASSERT_NE(activated.type(), QDBusMessage::ErrorMessage) << activated.errorMessage().toStdString();
    const QString popoverTitle = QStringLiteral("Today \u2014 Mirvon");
    QJsonObject popover;
    ASSERT_TRUE(waitFor([&] {
        popover = swayWindow(popoverTitle);
        return !popover.isEmpty() && popover.value(QStringLiteral("visible")).toBool();
    })) << "Activate opened no popover";
    EXPECT_EQ(popover.value(QStringLiteral("type")).toString(), "floating_con");
    screenshot(QStringLiteral("sway-popover.png"));
    EXPECT_TRUE(waitFor([&] { return swayWindow(popoverTitle).isEmpty(); })) << "Esc did not close the popover";
    EXPECT_EQ(escape.state(), QProcess::Running) << "the popover closed only when the keyboard left";
    escape.kill();
    escape.waitForFinished();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    const QString errors = QString::fromUtf8(app.readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("does not support setting window opacity"))) << errors.toStdString();
    EXPECT_EQ(errors.count(QLatin1String("global hot key is off")), 1) << errors.toStdString();
}

} // namespace
