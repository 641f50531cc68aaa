// The top bar: link addresses, the Tasks badge from the task store's
// buckets, and the selected org's name.
#include "BarEntry.h"
#include "Clock.h"
#include "OrgStore.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "TopBar.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include "TextPrinting.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

class TopBarTest : public ::testing::Test
{
protected:
    // Fixing the clock first makes 2026-03-11 "today" for every date the tests feed the task
    // store. Org "a" is selected so the bar starts on "Acme". The opener records each URL the bar
    // asks to open in `opened`, so clicks can be checked as strings.
    void SetUp() override
    {
        Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("a"));
        bar.setOpener([this](const QUrl &url) { opened.append(url.toString()); });
        bar.show();
    }
    // Undoes the fixed clock so later tests see no borrowed date.
    void TearDown() override { Clock::reset(); }

    // Callers pass only the fields under test, such as dates. This adds the text and order each
    // task also carries, then wraps them as snapshot document `id`.
    static docdb::DocumentSnapshot task(const QString &id, docdb::Map fields)
    {
        fields.insert("text", "Task " + id);
        fields.insert("order", 1.0);
        return doc(id, fields);
    }

    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    // Declared after auth, orgs and tasks because members are built in declaration order and the
    // bar takes their addresses.
    TopBar bar{&auth.service, &orgs, &tasks, nullptr, QUrl("https://web.example")};
    QStringList opened;
};

TEST_F(TopBarTest, EachLinkOpensTheBaseFollowedByItsPath)
{
    for (const char *title : {"Company", "OKRs", "Reports", "Mirvon", "Advisor", "Agent"}) {
        BarEntry *entry = bar.entry(title);
        ASSERT_NE(entry, nullptr) << title;
        EXPECT_EQ(entry->toolTip(), "Opens on the web") << title;
        EXPECT_EQ(entry->cursor().shape(), Qt::PointingHandCursor) << title;
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    // The URLs are in click order. Company and OKRs both land on the base followed by "/".
    EXPECT_EQ(opened, (QStringList{"https://web.example/", "https://web.example/", "https://web.example/reports",
                                   "https://web.example/mirvon", "https://web.example/advisor",
                                   "https://web.example/agent"}));
    // Tasks is the current page: no link, no tooltip, no hand.
    opened.clear();
    BarEntry *current = bar.entry("Tasks");
    QTest::mouseClick(current, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(current->toolTip().isEmpty());
    EXPECT_NE(current->cursor().shape(), Qt::PointingHandCursor);

    // One slash between base and path, whatever the setting ends with.
    EXPECT_EQ(TopBar::linkUrl(QUrl("https://web.example/"), "/mirvon")->toString(), "https://web.example/mirvon");
    // With no slash at the end of the base, exactly one slash still appears.
    EXPECT_EQ(TopBar::linkUrl(QUrl("https://web.example"), "/")->toString(), "https://web.example/");
    // A base that is not a web address, or an empty one, gives no link at all rather than a joined
    // string.
    EXPECT_EQ(TopBar::linkUrl(QUrl("javascript:alert(1)"), "/mirvon"), std::nullopt);
    EXPECT_EQ(TopBar::linkUrl(QUrl(), "/mirvon"), std::nullopt);
}

TEST_F(TopBarTest, TheTasksBadgeCountsOverdueAndTodayAndNeverShowsZero)
{
    BarEntry *current = bar.entry("Tasks");
    EXPECT_EQ(current->badgeText(), "");
    // A task due in April is neither today nor overdue on 2026-03-11, so the badge stays empty
    // rather than showing "0".
    tasks.applyOpenSnapshot(snapshot({task("later", {{"dueDate", "2026-04-20"}})}));
    EXPECT_EQ(current->badgeText(), "") << "nothing due today: no badge at all";

    tasks.applyOpenSnapshot(snapshot({
        task("t1", {{"dueDate", "2026-03-11"}}),
        task("t2", {{"todayDate", "2026-03-11"}}),
        task("t3", {{"dueDate", "2026-03-11"}}),
        task("o1", {{"dueDate", "2026-03-09"}}),
        // Marked for today but overdue: counted once.
        task("o2", {{"dueDate", "2026-03-01"}, {"todayDate", "2026-03-11"}}),
        task("n", {}),
    }));
    // 5 = t1, t2 and t3 (due or marked today) plus o1 and o2 (overdue), with o2 counted once
    // despite its today mark. "n" has no date and is left out.
    EXPECT_EQ(current->badgeText(), "5");
    EXPECT_TRUE(current->accessibleName().contains("5"));
    // Stopping the store empties its buckets, and the badge goes blank with them.
    tasks.stop();
    EXPECT_EQ(current->badgeText(), "");
}

TEST_F(TopBarTest, TheOrgNameFollowsTheSelection)
{
    EXPECT_EQ(bar.orgName(), "Acme");
    orgs.setSelectedOrgId(QStringLiteral("b"));
    EXPECT_EQ(bar.orgName(), "Birch");
    // An id no org has and no selection at all both give an empty name, not the previous one.
    orgs.setSelectedOrgId(QStringLiteral("gone"));
    EXPECT_EQ(bar.orgName(), "");
    orgs.setSelectedOrgId(std::nullopt);
    EXPECT_EQ(bar.orgName(), "");
}

// A name that fits shows whole however it came: with the bar already on
// screen (a sign-in through the form), while the bar was hidden, or after a
// shorter name.
TEST(TopBarOrgName, ANameThatFitsShowsWhole)
{
    const QString name = QStringLiteral("Sample Org");
    const struct
    {
        const char *order;
        std::function<void(OrgStore &, QWidget &)> arrive;
    } cases[] = {
        {"while shown", [&](OrgStore &orgs, QWidget &) {
             orgs.setOrgs({{"s", name, std::nullopt}});
             orgs.setSelectedOrgId(QStringLiteral("s"));
         }},
        {"while hidden", [&](OrgStore &orgs, QWidget &window) {
             window.hide();
             orgs.setOrgs({{"s", name, std::nullopt}});
             orgs.setSelectedOrgId(QStringLiteral("s"));
             window.show();
         }},
        {"after a shorter name", [&](OrgStore &orgs, QWidget &) {
             // "S" is shown and laid out first. The same org then gets the longer name with no new
             // selection, so only its text changes.
             orgs.setOrgs({{"s", QStringLiteral("S"), std::nullopt}});
             orgs.setSelectedOrgId(QStringLiteral("s"));
             QCoreApplication::processEvents();
             orgs.setOrgs({{"s", name, std::nullopt}});
         }},
    };
    // Each case builds its own auth, stores, window and bar, so nothing carries over between
    // orders.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        TestAuth auth;
        OrgStore orgs;
        TaskStore tasks;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new TopBar(&auth.service, &orgs, &tasks, nullptr, QUrl("https://web.example"));
        column->addWidget(bar);
        column->addStretch();
        window.resize(960, 120);
        window.show();
        // Lets the bar lay out at full width before the name arrives, as it would already be on
        // screen.
        QCoreApplication::processEvents();
        c.arrive(orgs, window);
        // Several rounds let posted layout and resize work finish before the label is read.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        const auto *label = bar->findChild<QLabel *>(QStringLiteral("orgName"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(bar->orgName(), name);
        EXPECT_EQ(label->text(), name) << "shown as " << label->text().toStdString() << " in " << label->width();
        // Checks that the label has room for the whole name, not only that its text matches.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(name));
    }
}

} // namespace
