// The tray label: what it shows, which windows it opens by itself, the action
// it hands the notifier, and where the popover drops down.
#include "MenuBarLabel.h"
#include "DesktopNotifier.h"
#include "MenuBarPopover.h"
#include "PictureChecks.h"
#include "MessageStore.h"
#include "Session.h"
#include "SessionFakes.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "WindowRouter.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

using StatusIcon::Symbol;

TEST(StatusIconRules, SymbolAndCountFollowMessagesOverdueAndTheFirstSnapshot)
{
    EXPECT_EQ(StatusIcon::symbolFor(1, 4), Symbol::message);
    EXPECT_EQ(StatusIcon::symbolFor(0, 2), Symbol::overdue);
    EXPECT_EQ(StatusIcon::symbolFor(0, 0), Symbol::clear);
    EXPECT_EQ(StatusIcon::countFor(true, true, 2, 1), 3);
    EXPECT_EQ(StatusIcon::countFor(true, true, 0, 0), 0);
    EXPECT_EQ(StatusIcon::countFor(true, false, 2, 1), std::nullopt);
    EXPECT_EQ(StatusIcon::countFor(false, true, 2, 1), std::nullopt);
    // The count changes the picture.
    EXPECT_NE(StatusIcon::render(Symbol::clear, 3).toImage(), StatusIcon::render(Symbol::clear, 4).toImage());
    EXPECT_NE(StatusIcon::render(Symbol::clear, std::nullopt).toImage(), StatusIcon::render(Symbol::clear, 0).toImage());
}

// The tray icon as a panel of that colour shows it.
QImage onPanel(Symbol symbol, std::optional<int> count, int size, const QColor &panel)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(panel);
    QPainter p(&image);
    p.drawPixmap(0, 0, StatusIcon::render(symbol, count, size));
    return image;
}

double luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// The share of the icon's pixels that stand out clearly from the panel.
double contrasting(const QImage &image, const QColor &panel)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(luminance(image.pixel(x, y)) - luminance(panel.rgb())) >= 0.4)
                ++count;
    return double(count) / (image.width() * image.height());
}

const QColor lightPanel(0xf2, 0xf2, 0xf2), darkPanel(0x1e, 0x1e, 0x1e);

TEST(StatusIconPicture, EverySymbolReadsOnLightAndDarkPanels)
{
    for (const Symbol symbol : {Symbol::message, Symbol::overdue, Symbol::clear})
        for (const std::optional<int> count : {std::optional<int>(), std::optional<int>(7)})
            for (const QColor &panel : {lightPanel, darkPanel})
                for (const int size : {22, 24})
                    EXPECT_GE(contrasting(onPanel(symbol, count, size, panel), panel), 0.12)
                        << "symbol " << int(symbol) << " count " << count.value_or(-1) << " on " << panel.name().toStdString()
                        << " at " << size;
}

TEST(StatusIconPicture, TheCountIsTheWholeNumberInDigitsOfEqualWidth)
{
    // No cap: every number draws differently.
    for (const auto &[a, b] : {std::pair{99, 100}, std::pair{100, 999}, std::pair{1000, 1999}})
        EXPECT_NE(StatusIcon::render(Symbol::clear, a).toImage(), StatusIcon::render(Symbol::clear, b).toImage())
            << a << " and " << b;

    // The capsule spans the same columns whichever digits it holds.
    auto capsuleColumns = [](int count) {
        const QImage image = StatusIcon::render(Symbol::clear, count, 64).toImage();
        int left = image.width(), right = -1;
        for (int y = 56; y < 60; ++y) // below the symbol, inside the capsule
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128 && luminance(image.pixel(x, y)) < 0.3) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    EXPECT_EQ(capsuleColumns(11), capsuleColumns(88));
    EXPECT_EQ(capsuleColumns(10), capsuleColumns(74));
    EXPECT_LT(capsuleColumns(88).first, capsuleColumns(8).first) << "two digits take more room than one";
}

TEST(StatusIconPicture, DigitsStandTallAtTheUsualTraySizes)
{
    for (const int size : {22, 24}) {
        const QImage image = onPanel(Symbol::clear, 88, size, darkPanel);
        // The capsule: the dark pixels of the lower right; the digits: the
        // bright ones inside it.
        QRect capsule;
        for (int y = size / 2; y < size; ++y)
            for (int x = size / 3; x < size; ++x)
                if (luminance(image.pixel(x, y)) < 0.25 && image.pixel(x, y) != darkPanel.rgb())
                    capsule |= QRect(x, y, 1, 1);
        QRect digits;
        for (int y = capsule.top() + 1; y < capsule.bottom(); ++y)
            for (int x = capsule.left() + 1; x < capsule.right(); ++x)
                if (luminance(image.pixel(x, y)) > 0.7)
                    digits |= QRect(x, y, 1, 1);
        EXPECT_GE(digits.height(), size * 0.33) << "at " << size;
    }
}

// The tray asks the icon for the size it shows; the picture it gets is the one
// drawn for that size, whichever sizes were asked before, and drawn into a
// rect it is that size's picture, centred.
TEST(StatusIconPicture, TheIconGivesThePictureDrawnForTheSizeAsked)
{
    const QIcon icon = StatusIcon::icon(Symbol::overdue, 7);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    for (const int side : {22, 64, 24, 22, 30}) {
        EXPECT_EQ(icon.pixmap(side).toImage(), StatusIcon::render(Symbol::overdue, 7, side).toImage()) << "at " << side;
        EXPECT_EQ(icon.pixmap(QSize(side + 10, side)).size(), QSize(side, side)) << "a wide request at " << side;
    }
    EXPECT_NE(icon.pixmap(22).toImage(), StatusIcon::icon(Symbol::overdue, 8).pixmap(22).toImage());

    QImage drawn(32, 24, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        icon.paint(&p, drawn.rect());
    }
    const QImage expected = StatusIcon::render(Symbol::overdue, 7, 24).toImage().convertToFormat(drawn.format());
    EXPECT_EQ(drawn.copy(4, 0, 24, 24), expected) << "centred in the wider rect";
}

// Every count, from one digit to four (squeezed), at the tray's sizes on a
// light and a dark panel: its white digits read on their dark capsule
// (4.5:1 for the strongest pixel, as text needs), and the capsule stays in
// the icon's lower right, inside the picture.
TEST(StatusIconPicture, EveryCountsDigitsReadOnTheirCapsule)
{
    const QColor capsule(30, 35, 48);
    for (const Symbol symbol : {Symbol::message, Symbol::overdue, Symbol::clear})
        for (const int count : {0, 7, 42, 1234})
            for (const QColor &panel : {lightPanel, darkPanel})
                for (const int size : {22, 24}) {
                    SCOPED_TRACE(testing::Message() << "symbol " << int(symbol) << " count " << count << " on "
                                                    << panel.name().toStdString() << " at " << size);
                    const QImage image = onPanel(symbol, count, size, panel);
                    // The capsule: the icon's own opaque dark pixels below the
                    // symbol, which ends above 0.7 of the height.
                    const QImage icon = StatusIcon::render(symbol, count, size).toImage();
                    const int below = int(size * 0.7);
                    QRect pill;
                    for (int y = below; y < size; ++y)
                        for (int x = 0; x < size; ++x) {
                            const QColor pixel = icon.pixelColor(x, y);
                            if (pixel.alpha() == 255 && PictureChecks::contrast(pixel, capsule) < 1.1)
                                pill |= QRect(x, y, 1, 1);
                        }
                    ASSERT_FALSE(pill.isEmpty()) << "no capsule is drawn";
                    EXPECT_GE(pill.right(), size - 3) << "the capsule sits at the right";
                    EXPECT_GE(pill.left(), 1);
                    EXPECT_LT(pill.right(), size - 1) << "the halo closes it inside the picture";
                    EXPECT_LT(pill.bottom(), size - 1);
                    // Its middle, clear of the halo round its ends, holds the digits.
                    const QRect core(pill.left() + pill.width() / 4, below, pill.width() / 2, pill.bottom() - below - 1);
                    double strongest = 1;
                    for (int y = core.top(); y <= core.bottom(); ++y)
                        for (int x = core.left(); x <= core.right(); ++x)
                            strongest = std::max(strongest, PictureChecks::contrast(image.pixelColor(x, y), capsule));
                    EXPECT_GE(strongest, 4.5);
                }
}

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Session::Parts parts{std::make_unique<FakeAuth>(), std::make_unique<FakeOrgs>(), std::make_unique<FakeTasks>(),
                             std::make_unique<FakeDrafts>(), std::make_unique<FakeInbox>(), std::make_unique<FakeOKRs>()};
        auth = static_cast<FakeAuth *>(parts.auth.get());
        tasks = static_cast<FakeTasks *>(parts.tasks.get());
        inbox = static_cast<FakeInbox *>(parts.inbox.get());
        session = std::make_unique<Session>(std::move(parts), &notifier);
        for (const QString id : {"main", "signin"})
            router.registerWindow(id, [this, id] {
                auto *w = new QWidget;
                windows.append(w);
                return w;
            });
        QObject::connect(&router, &WindowRouter::opened, [this](const QString &id) { opened.append(id); });
        // The window policy follows the session's ports; the icon reads the stores.
        AppEnvironment env = AppEnvironment::forSession(session.get(), &router);
        env.auth = &member.service;
        env.tasks = &taskStore;
        env.inbox = &messageStore;
        label = std::make_unique<MenuBarLabel>(env, &notifier);
    }
    void TearDown() override { qDeleteAll(windows); }

    DesktopNotifications center{QDBusConnection(QString())};
    DesktopNotifier notifier{&center};
    WindowRouter router;
    std::unique_ptr<Session> session;
    std::unique_ptr<MenuBarLabel> label;
    FakeAuth *auth;
    FakeTasks *tasks;
    FakeInbox *inbox;
    TestAuth member;
    TaskStore taskStore;
    MessageStore messageStore;
    QStringList opened;
    QList<QWidget *> windows;
};

TEST_F(LabelTest, OpensTheFirstWindowOnceTheSessionIsReadAndSignInOnSignOut)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    label->appear();
    EXPECT_EQ(opened, QStringList{"main"}) << "without a tray the main window opens so the app stays reachable";
    opened.clear();

    auth->setUser(SessionUser{.uid = "ana"}); // the saved session is read...
    EXPECT_TRUE(opened.isEmpty());
    auth->setResolved(true); // ...then reported as read
    EXPECT_EQ(opened, QStringList{"main"});

    auth->setUser(std::nullopt);
    EXPECT_EQ(opened, (QStringList{"main", "signin"}));
    auth->setUser(SessionUser{.uid = "ana"});
    EXPECT_EQ(opened, (QStringList{"main", "signin"})) << "signing in opens nothing from the label";
}

TEST_F(LabelTest, ResolvedWithoutAMemberOpensSignInAndTheIconFollowsTheStores)
{
    std::optional<std::pair<Symbol, std::optional<int>>> last;
    QObject::connect(label.get(), &MenuBarLabel::iconChanged,
                     [&](Symbol s, std::optional<int> c) { last = std::make_pair(s, c); });
    auth->setResolved(true);
    EXPECT_EQ(opened, QStringList{"signin"});

    using StoreFixtures::doc;
    using StoreFixtures::snapshot;
    member.signIn("ana"); // signed in, tasks not loaded yet: no number
    EXPECT_EQ(label->symbol(), Symbol::clear);
    EXPECT_EQ(label->count(), std::nullopt);
    const QString today = DateISO::today();
    taskStore.applyOpenSnapshot(snapshot({doc("o1", {{"text", "a"}, {"order", 1.0}, {"dueDate", "2000-01-03"}}),
                                          doc("o2", {{"text", "b"}, {"order", 2.0}, {"dueDate", "2000-01-04"}}),
                                          doc("t1", {{"text", "c"}, {"order", 3.0}, {"todayDate", today}}),
                                          doc("n1", {{"text", "d"}, {"order", 4.0}})}));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, std::make_pair(Symbol::overdue, std::optional<int>(3)));
    messageStore.applySnapshot(snapshot({doc("m1", {{"title", "Hello"}})}));
    EXPECT_EQ(*last, std::make_pair(Symbol::message, std::optional<int>(3)));
    EXPECT_TRUE(label->trayIcon()->toolTip().contains("3 for today"));
}

TEST_F(LabelTest, OnlyAChangeOfResolvedOpensTheFirstWindow)
{
    const struct
    {
        bool resolved;
        QStringList opens;
    } steps[] = {
        {true, {"signin"}},
        {true, {}}, // the same value assigned again
        {false, {}},
        {true, {"signin"}},
    };
    for (const auto &step : steps) {
        opened.clear();
        auth->setResolved(step.resolved);
        EXPECT_EQ(opened, step.opens) << "resolved = " << step.resolved;
    }
}

TEST_F(LabelTest, ANotificationClickOpensTheMainWindowThroughTheHandedOverAction)
{
    EXPECT_FALSE(notifier.hasOpenMain());
    label->appear();
    ASSERT_TRUE(notifier.hasOpenMain());
    opened.clear();
    Q_EMIT center.activated("msg-1"); // as the server's click arrives
    EXPECT_EQ(opened, QStringList{"main"});
    label.reset();
    Q_EMIT center.activated("msg-2"); // the label is gone: nothing to run
    EXPECT_EQ(opened, QStringList{"main"});
}

// The tray icon's menu, which desktops open from the keyboard: it reaches the
// popover and the main window, each item with a mnemonic.
TEST_F(LabelTest, TheIconsMenuShowsThePopoverOrOpensTheMainWindow)
{
    QMenu *menu = label->trayMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(label->trayIcon()->contextMenu(), menu);
    const auto item = [menu](const QString &text) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text().remove(QLatin1Char('&')) == text) {
                EXPECT_TRUE(action->text().contains(QLatin1Char('&'))) << "a mnemonic on " << text.toStdString();
                return action;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    };
    QAction *today = item(QStringLiteral("Show Today"));
    QAction *open = item(QStringLiteral("Open Mirvon"));
    ASSERT_TRUE(today && open);

    today->trigger();
    ASSERT_TRUE(label->popover()->isVisible());
    EXPECT_TRUE(opened.isEmpty());
    open->trigger();
    EXPECT_EQ(opened, QStringList{"main"});
}

} // namespace
