// The popover's quick-add row against the database emulator: a typed line is
// written as the member's task and comes back into the TODAY rows through the
// store's listener; the field is empty again at once.
#include "MenuBarView.h"
#include "OrgStore.h"
#include "ReduceMotion.h"
#include "StoreEmulator.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "Theme.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Org id used both for the store's start and for the database path that storedTask reads.
const QString org = QStringLiteral("org-1");
// Signed-in member whose id each stored task must carry as ownerId.
const QString uid = QStringLiteral("member-1");

// Each test runs against the database emulator that StoreEmulator sets up and tears down around
// the fixture's own steps.
class PopoverQuickAdd : public StoreEmulator
{
protected:
    void SetUp() override
    {
        StoreEmulator::SetUp();
        // A failed ASSERT in SetUp ends the test before the body runs.
        ASSERT_TRUE(Theme::registerFonts());
        // Sections and the empty state change at once.
        ReduceMotion::setOverride(true);
        auth.signIn(uid);
        orgs.setOrgs({{org, "Acme", std::nullopt}});
        orgs.setSelectedOrgId(org);
        // The listener starts before the view is built, and the wait lets the view's first show
        // see lists that were already delivered.
        tasks.start(org, uid);
        ASSERT_TRUE(waitUntil([&] { return tasks.loaded(); })) << "the task listener never delivered";
        AppEnvironment env;
        env.auth = &auth.service;
        env.orgs = &orgs;
        env.tasks = &tasks;
        view = std::make_unique<MenuBarView>(env);
        view->show();
    }
    void TearDown() override
    {
        // The view goes first because it reaches auth, orgs and tasks only through the raw
        // pointers in its environment; the listener then stops before the emulator is torn down.
        view.reset();
        tasks.stop();
        StoreEmulator::TearDown();
    }

    void submit(const QString &line)
    {
        QLineEdit *field = view->quickAddField();
        // Clearing first keeps a leftover line from running into the new one.
        field->clear();
        QTest::keyClicks(field, line);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Polls the org's personalTasks collection until a document's text equals the given text, and
    // returns its fields, or an empty map after EXPECT_FALSE records the failure, so the caller's
    // checks fail rather than crash.
    docdb::Map storedTask(const QString &text)
    {
        docdb::Map found;
        waitUntil([&] {
            for (const docdb::DocumentSnapshot &d : readAll(QStringLiteral("orgs/") + org + QStringLiteral("/personalTasks")))
                if (d.data.value(QStringLiteral("text")) == docdb::Value(text))
                    found = d.data;
            return !found.isEmpty();
        });
        EXPECT_FALSE(found.isEmpty()) << text.toStdString() << " never reached the database";
        return found;
    }

    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    std::unique_ptr<MenuBarView> view;
};

TEST_F(PopoverQuickAdd, ALineWithoutADateLandsInTodayAndInTheDatabase)
{
    submit(QStringLiteral("buy milk"));
    // Checked before any wait: the field empties without waiting on the database write.
    EXPECT_EQ(view->quickAddField()->text(), QString()) << "the field empties at once";

    const bool listed = waitUntil([&] {
        for (const TaskItem &item : view->todayRows()->itemModel()->items())
            if (item.task && item.task->text == QLatin1String("buy milk"))
                return true;
        return false;
    });
    EXPECT_TRUE(listed) << "the new task never showed in TODAY";
    EXPECT_TRUE(view->todaySection()->isVisible());
    EXPECT_FALSE(view->emptyState()->isVisible());

    const docdb::Map task = storedTask(QStringLiteral("buy milk"));
    // With no date in the line, todayDate is the day this test expects as today, and dueDate stays
    // null.
    EXPECT_EQ(task.value(QStringLiteral("todayDate")), docdb::Value(QStringLiteral("2026-03-11")));
    EXPECT_TRUE(task.value(QStringLiteral("dueDate")).isNull());
    EXPECT_EQ(task.value(QStringLiteral("ownerId")), docdb::Value(uid));
    EXPECT_EQ(task.value(QStringLiteral("repeat")), docdb::Value(QStringLiteral("none")));
    EXPECT_EQ(task.value(QStringLiteral("description")), docdb::Value(QString()));
    EXPECT_TRUE(task.value(QStringLiteral("link")).isNull());
    EXPECT_TRUE(task.value(QStringLiteral("effort")).isNull());
}

TEST_F(PopoverQuickAdd, TagsDueDayAndPriorityComeFromTheGrammar)
{
    // "friday", "#eng" and "!high" are taken out of the text, leaving "ship the deck"; the 13th is
    // the Friday two days after Wednesday the 11th.
    submit(QStringLiteral("ship the deck friday #eng !high"));
    EXPECT_EQ(view->quickAddField()->text(), QString());
    const docdb::Map task = storedTask(QStringLiteral("ship the deck"));
    EXPECT_EQ(task.value(QStringLiteral("tags")), docdb::Value(docdb::Array{docdb::Value(QStringLiteral("eng"))}));
    EXPECT_EQ(task.value(QStringLiteral("dueDate")), docdb::Value(QStringLiteral("2026-03-13")));
    // With a due day parsed, no todayDate is set.
    EXPECT_TRUE(task.value(QStringLiteral("todayDate")).isNull());
    EXPECT_EQ(task.value(QStringLiteral("priority")), docdb::Value(QStringLiteral("high")));
}

} // namespace
