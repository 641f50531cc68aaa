// The notifier against a real notification server (dunst on the desktop
// peer's private bus): what reaches the server, the daily guards and clicks.
#include "Clock.h"
#include "DesktopNotifications.h"
#include "DesktopPeer.h"
#include "DesktopNotifier.h"
#include "UserDefaults.h"

#include <QDBusMessage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Local time on a December 2026 day; day 16 is the day the fixture's clock starts on.
QDateTime at(int hour, int minute, int day = 16)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

class NotifierTest : public ::testing::Test
{
protected:
    // Defaults go to a fresh temporary file before the notifier exists, so every test starts with
    // no daily slot used. The clock sits at 10:00, after the 08:00 start of the daily line.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
        Clock::set(at(10, 0));
        bus = std::make_unique<QDBusConnection>(DesktopPeer::bus());
        ASSERT_TRUE(bus->isConnected());
        center = std::make_unique<DesktopNotifications>(*bus);
        notifier = std::make_unique<DesktopNotifier>(center.get());
        // posted records what the notifier hands over, whether or not the server shows it.
        QObject::connect(notifier.get(), &DesktopNotifier::posted, [this](const DesktopNotifier::Content &c) { posted.append(c); });
    }
    void TearDown() override { Clock::reset(); }

    // Waits until the server has given the key an id, then returns what the
    // server holds for it (summary, body) after closing every bubble.
    std::pair<QString, QString> shown(const QString &key)
    {
        // The center knows a server id only once the server has answered the Notify call.
        if (!DesktopPeer::waitFor([&] { return center->serverId(key).has_value(); })) {
            ADD_FAILURE() << "the server never acknowledged " << key.toStdString();
            return {};
        }
        const uint id = *center->serverId(key);
        // Closing every bubble moves it into dunst's history, the only place the summary and body
        // are read back from.
        DesktopPeer::run(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
        // The center drops the id when the server reports the close, so the history is complete
        // after this.
        DesktopPeer::waitFor([&] { return !center->serverId(key).has_value(); });
        for (const QJsonValue &entry : DesktopPeer::notificationHistory()) {
            const QJsonObject o = entry.toObject();
            // Each history field is an object whose value sits under "data"; entries are matched
            // on the server id, not the key.
            if (o.value(QStringLiteral("id")).toObject().value(QStringLiteral("data")).toInt() == int(id))
                return {o.value(QStringLiteral("summary")).toObject().value(QStringLiteral("data")).toString(),
                        o.value(QStringLiteral("body")).toObject().value(QStringLiteral("data")).toString()};
        }
        ADD_FAILURE() << "no history entry for server id " << id;
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<DesktopNotifications> center;
    std::unique_ptr<DesktopNotifier> notifier;
    QList<DesktopNotifier::Content> posted;
};

TEST_F(NotifierTest, MessageNotificationsReachTheServerWithTheirTitlesAndEscapedBodies)
{
    struct Case
    {
        DesktopNotifier::Message message;
        QString title, body;
    };
    // The rule the cases trace: a count of 1 says "task", 2 says "tasks"; an empty title with
    // count 0 becomes "Message from <sender>"; a body replaces the count line. An empty sender
    // still gives " · update".
    const QList<Case> cases = {
        {{"m1", "planner", "proposal", "Plan your week", "", 2}, "planner · proposal", "Plan your week\n2 tasks proposed"},
        {{"m2", "coach", "update", "", "", 0}, "coach · update", "Message from coach"},
        {{"m3", "coach", "update", "One thing", "", 1}, "coach · update", "One thing\n1 task proposed"},
        {{"m4", "agent", "update", "Ship <b>it</b> & go", "Body wins over the count", 3},
         "agent · update", "Ship <b>it</b> & go\nBody wins over the count"},
        {{"m5", "", "update", "", "", 0}, " · update", "Message from "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.id.toStdString());
        notifier->notify(c.message);
        // Message notifications are keyed "msg-" plus the message id.
        const auto [summary, body] = shown(QStringLiteral("msg-") + c.message.id);
        EXPECT_EQ(summary, c.title);
        // dunst reads markup, so the body travels escaped and shows as typed.
        EXPECT_EQ(body, c.body.toHtmlEscaped());
    }
}

TEST_F(NotifierTest, TheDailyLineIsPostedFromEightOnceADayAndOnlyForTodaysDraft)
{
    const DesktopNotifier::Draft draft{"2026-12-16", "# Stand-up\n\nShip the **tray** today.\n\nMore later."};
    // One minute before eight: nothing is posted and the day's slot is left unrecorded.
    Clock::set(at(7, 59));
    notifier->notifyDailyLine(draft);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(UserDefaults::shared().stringValue("mirvon.notified.line").has_value()) << "07:59 must leave the slot free";

    Clock::set(at(8, 0));
    notifier->notifyDailyLine(draft);
    ASSERT_EQ(posted.size(), 1);
    // The heading is skipped, the bold markers are dropped, and only the first paragraph is
    // posted.
    EXPECT_EQ(posted[0], (DesktopNotifier::Content{"line-2026-12-16", "Mirvon", "Ship the tray today."}));
    EXPECT_EQ(shown("line-2026-12-16"), std::make_pair(QString("Mirvon"), QString("Ship the tray today.")));

    Clock::set(at(15, 0));
    notifier->notifyDailyLine(draft);
    EXPECT_EQ(posted.size(), 1) << "a later tick the same day posts nothing";

    // A draft dated another day, or no draft at all, posts nothing and leaves today's used slot
    // alone.
    notifier->notifyDailyLine(DesktopNotifier::Draft{"2026-12-15", "Yesterday's line"});
    notifier->notifyDailyLine(std::nullopt);
    EXPECT_EQ(posted.size(), 1);

    // 08:30 on the 17th, a new date, so the slot recorded for the 16th no longer blocks.
    Clock::set(at(8, 30, 17));
    notifier->notifyDailyLine(DesktopNotifier::Draft{"2026-12-17", "Next day"});
    EXPECT_EQ(posted.size(), 2) << "the next day has its own slot";
}

TEST_F(NotifierTest, OverdueTitlesAndTheSwitchUsingUpTheDay)
{
    // Keyed by kind and date, so one overdue bubble per day.
    notifier->notifyOverdueOnce("overdue", "2026-12-16", 1);
    EXPECT_EQ(shown("overdue-2026-12-16"),
              std::make_pair(QString("1 task slipped"), QString("Push them or do them. Either is fine; leaving them isn't.")));
    EXPECT_EQ(DesktopNotifier::overdueContent(3).title, "3 tasks slipped");

    // Off on a new day: nothing shown, yet both slots are used up.
    Clock::set(at(10, 0, 17));
    // Switched off: every notify call shows nothing, yet the line and overdue calls still record
    // today's date as their slot.
    UserDefaults::shared().setBool("mirvon.notify", false);
    notifier->notifyDailyLine(DesktopNotifier::Draft{"2026-12-17", "Line"});
    notifier->notifyOverdueOnce("overdue", "2026-12-17", 2);
    notifier->notify({"m9", "a", "b", "t", "", 0});
    EXPECT_EQ(posted.size(), 1);
    EXPECT_EQ(UserDefaults::shared().stringValue("mirvon.notified.line"), "2026-12-17");
    EXPECT_EQ(UserDefaults::shared().stringValue("mirvon.notified.overdue"), "2026-12-17");

    UserDefaults::shared().setBool("mirvon.notify", true);
    // Both slots already hold the 17th, so turning notifications back on posts nothing more that
    // day.
    notifier->notifyDailyLine(DesktopNotifier::Draft{"2026-12-17", "Line"});
    notifier->notifyOverdueOnce("overdue", "2026-12-17", 2);
    EXPECT_EQ(posted.size(), 1) << "switching back on the same day repeats nothing";

    // A non-Boolean value counts as on.
    UserDefaults::shared().setString("mirvon.notify", "false");
    EXPECT_TRUE(DesktopNotifier::isEnabled());
}

TEST_F(NotifierTest, AClickRunsTheHandedOverActionOnlyForOurNotifications)
{
    // Only the action set last should run; replaced counts runs of the one it replaced.
    int opened = 0, replaced = 0;
    notifier->setOpenMain([&] { ++replaced; });
    notifier->setOpenMain([&] { ++opened; }); // the label's later appearance replaces it

    // Another program's notification, clicked: not ours, nothing runs.
    QDBusMessage foreign = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                          "org.freedesktop.Notifications", "Notify");
    // Notify's arguments in order: app name, replaces id, icon, summary, body, actions, hints,
    // timeout; -1 leaves the timeout to the server.
    foreign << QString("other") << uint(0) << QString() << QString("Other app") << QString("hi")
            << QStringList{"default", "Open"} << QVariantMap() << int(-1);
    // A separate connection, so the bubble comes from another sender on the same bus.
    QDBusConnection other = QDBusConnection::connectToBus(DesktopPeer::busAddress(), "other-program");
    ASSERT_FALSE(other.call(foreign).type() == QDBusMessage::ErrorMessage);
    // Clicks the bubble dunst lists first, then clears it before our own notification is posted.
    DesktopPeer::run("dunstctl", {"action", "0"});
    DesktopPeer::run("dunstctl", {"close-all"});

    notifier->notify({"click", "agent", "update", "Click me", "", 0});
    ASSERT_TRUE(DesktopPeer::waitFor([&] { return center->serverId("msg-click").has_value(); }));
    DesktopPeer::run("dunstctl", {"action", "0"});
    // Clicks run through the server's signal asynchronously, so the test waits rather than checks
    // at once.
    ASSERT_TRUE(DesktopPeer::waitFor([&] { return opened == 1; })) << "the click never ran the action";
    // The bubble is closed by us after the click.
    EXPECT_TRUE(DesktopPeer::waitFor([&] { return !center->serverId("msg-click").has_value(); }));
    EXPECT_EQ(replaced, 0);
    // Still 1 after both clicks, so the foreign click ran nothing.
    EXPECT_EQ(opened, 1) << "the foreign click must not have run it";
}

} // namespace
