// The window's adds and the task sheet's editor on a real TaskStore over the
// database emulator: every write lands in the task's document, opening the
// sheet and a change made elsewhere write nothing, and the edits that used
// to be lost (notes closed at once or left waiting at an org switch, two
// quick whole-list edits) all land.
#include "StoreEmulator.h"

#include "ShellFixture.h"

#include "InlineAdd.h"
#include "MainWindowView.h"
#include "SymbolButton.h"
#include "TaskDetail.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TaskSheet.h"
#include "Composer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The path prefix of org o1's task documents; the tests append a task id such as "t1".
const QString tasksPath = QStringLiteral("orgs/o1/personalTasks/");

// One subtask entry as the store keeps it, used both to seed and to compare stored step lists.
docdb::Map step(const char *id, const char *text, bool done)
{
    return {{"id", id}, {"text", text}, {"done", done}};
}

// The seeded task: three open steps s1 to s3, due 2026-03-12, tag "eng" and notes "first notes",
// which the expected values below build on.
docdb::Map taskData(const QString &text, double order)
{
    return {{"ownerId", "mock-uid"}, {"text", text}, {"year", 2026}, {"quarter", 1}, {"done", false},
            {"order", order}, {"tags", docdb::Array{"eng"}}, {"dueDate", "2026-03-12"}, {"description", "first notes"},
            {"subtasks", docdb::Array{step("s1", "draft", false), step("s2", "review", false), step("s3", "send", false)}}};
}

// Turns a string list into a docdb::Array so it compares equal to a stored tag list.
docdb::Array texts(const QStringList &list)
{
    docdb::Array array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

class WindowOnTheStore : public StoreEmulator
{
protected:
    // The base SetUp runs first; if it failed fatally, the rest is skipped. The task is written
    // before the store starts, so its first open list holds exactly that one task, which is
    // awaited before the window is built.
    void SetUp() override
    {
        StoreEmulator::SetUp();
        if (HasFatalFailure())
            return;
        put(tasksPath + "t1", taskData("Ship the deck", 1));
        shell = std::make_unique<Shell>();
        shell->tasks.start(QStringLiteral("o1"), QStringLiteral("mock-uid"));
        ASSERT_TRUE(waitUntil([&] { return shell->tasks.open().size() == 1; }))
            << shell->tasks.lastError().value_or("").toStdString();
        window = std::make_unique<MainWindowView>(shell->environment());
        window->show();
        // Marking the window active lets its shortcuts work in the tests.
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override
    {
        // Destroys in reverse order of creation: the window, which was built from the shell's
        // environment, before the shell, and both before the emulator's own teardown.
        window.reset();
        shell.reset();
        StoreEmulator::TearDown();
    }

    TaskDetail *openSheet()
    {
        // Returns nullptr when opening t1 gives the window no sheet, which callers assert against.
        window->model()->openTask(QStringLiteral("t1"));
        if (!window->sheet())
            return nullptr;
        // Shortcuts work in the active window, as the sheet is once it is up.
        QApplication::setActiveWindow(window->sheet());
        return window->sheet()->detail();
    }
    // Reads the server's current data for t1 on each call, so it can be polled.
    docdb::Map stored() { return read(tasksPath + "t1").data; }
    bool storedIs(const char *field, const docdb::Value &value)
    {
        // Polls until the stored field equals the value, so writes that land later still pass.
        return waitUntil([&] { return stored().value(QString::fromLatin1(field)) == value; });
    }
    // Lets writes that were wrongly started reach the server.
    void linger()
    {
        // Runs events for 1.2 s with no condition to wait on, so a write that shouldn't happen has
        // time to reach the server before the document is compared.
        QDeadlineTimer deadline(1200);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<Shell> shell;
    std::unique_ptr<MainWindowView> window;
};

TEST_F(WindowOnTheStore, ComposerAndAddRowsWriteTheirLinesWithTheSectionDefaults)
{
    TaskPage *page = window->taskPage();
    ASSERT_NE(page, nullptr);
    // Wednesday 2026-03-11: the line names Friday; a section's line without a
    // day takes the section's.
    QTest::keyClicks(page->composer()->field(), "ship the deck friday #eng");
    QTest::keyClick(page->composer()->field(), Qt::Key_Return);
    // Submitting with Return clears the composer field.
    EXPECT_EQ(page->composer()->field()->text(), "");

    // Reads the whole collection on each call and returns the first document whose text matches
    // exactly, or nullopt, so it can be polled.
    auto added = [&](const QString &text) -> std::optional<docdb::Map> {
        for (const docdb::DocumentSnapshot &doc : readAll(QStringLiteral("orgs/o1/personalTasks")))
            if (doc.data.value("text") == docdb::Value(text))
                return doc.data;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return added("ship the deck").has_value(); }));
    // The stored text drops "friday" and "#eng", which become the due date 2026-03-13 and the tag
    // list.
    EXPECT_EQ(added("ship the deck")->value("dueDate"), docdb::Value("2026-03-13"));
    EXPECT_EQ(added("ship the deck")->value("tags"), docdb::Value(docdb::Array{"eng"}));

    // "thisWeek" holds the seeded task: its row adds for tomorrow, and stays
    // open and focused once its own task has come back through the listener.
    InlineAdd *add = page->taskList()->beginInlineAdd(QStringLiteral("thisWeek"));
    ASSERT_NE(add, nullptr);
    QTest::keyClicks(add->field(), "book the room later");
    QTest::keyClick(add->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return added("book the room").has_value(); }));
    // The stored text drops the trailing word; the due day 2026-03-12 is the seeded task's, and no
    // todayDate is written.
    EXPECT_EQ(added("book the room")->value("dueDate"), docdb::Value("2026-03-12"));
    EXPECT_TRUE(added("book the room")->value("todayDate").isNull());
    // Three open tasks: the seeded one and the two just added.
    ASSERT_TRUE(waitUntil([&] { return shell->tasks.open().size() == 3; }));
    // The same InlineAdd object is still in place after the list took in the new tasks, so it
    // wasn't rebuilt.
    ASSERT_EQ(page->taskList()->inlineAdd(QStringLiteral("thisWeek")), add);
    EXPECT_TRUE(add->editing());
    EXPECT_TRUE(add->field()->hasFocus());

    // A tag section adds its tag after the typed ones, once.
    window->model()->setView(MainWindow::ListView::tags);
    InlineAdd *tagged = page->taskList()->beginInlineAdd(QStringLiteral("tag_eng"));
    ASSERT_NE(tagged, nullptr);
    QTest::keyClicks(tagged->field(), "plan the offsite #ops today");
    QTest::keyClick(tagged->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return added("plan the offsite").has_value(); }));
    // The typed tag "ops" comes first and the section's "eng" after it, once.
    EXPECT_EQ(added("plan the offsite")->value("tags"), docdb::Value(docdb::Array{"ops", "eng"}));
    // "today" sets both the due date and todayDate to 2026-03-11.
    EXPECT_EQ(added("plan the offsite")->value("dueDate"), docdb::Value("2026-03-11"));
    EXPECT_EQ(added("plan the offsite")->value("todayDate"), docdb::Value("2026-03-11"));
}

TEST_F(WindowOnTheStore, OpeningTheSheetAndAChangeFromElsewhereWriteNothing)
{
    const docdb::Map before = stored();
    TaskDetail *detail = openSheet();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->titleField()->text(), "Ship the deck");
    // Typing into the title without Return, and changing the notes and typing them back to their
    // stored text, should leave the document untouched.
    QTest::keyClicks(detail->titleField(), " now");
    QTest::keyClicks(detail->notes(), " and more");
    detail->notes()->clear();
    QTest::keyClicks(detail->notes(), "first notes");
    linger();
    EXPECT_EQ(stored(), before) << "seeding and typing back to the stored notes write nothing";

    docdb::Map elsewhere = taskData("Ship the deck v2", 1);
    elsewhere.insert(QStringLiteral("priority"), "high");
    // A new version with a changed text and a priority arrives through putElsewhere, not through
    // the window.
    putElsewhere(tasksPath + "t1", elsewhere);
    ASSERT_TRUE(waitUntil([&] { return detail->task().text == "Ship the deck v2"; }));
    // The editor takes the new priority, showing it as "High".
    EXPECT_EQ(detail->priorityBox()->currentText(), "High");
    // The unsent title typing stays in the field over the new version.
    EXPECT_EQ(detail->titleField()->text(), "Ship the deck now") << "typing survives a new version";
    linger();
    // After waiting, the document must equal the other writer's version exactly, so the sheet
    // wrote nothing back.
    EXPECT_EQ(stored(), elsewhere);
}

TEST_F(WindowOnTheStore, EveryEditorControlWritesItsFields)
{
    TaskDetail *detail = openSheet();
    ASSERT_NE(detail, nullptr);

    detail->titleField()->setText(QStringLiteral("  Ship it  "));
    QTest::keyClick(detail->titleField(), Qt::Key_Return);
    // The title is stored as given, with its surrounding spaces.
    EXPECT_TRUE(storedIs("text", "  Ship it  "));

    // A day typed over the 12th is written once Return chooses it: a later
    // one is a push, an earlier one is not.
    for (const char *day : {"20", "10"}) {
        // Focusing the date edit and selecting its day section makes the typed digits replace the
        // day.
        detail->dateEdit()->setFocus();
        detail->dateEdit()->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(detail->dateEdit(), day);
        QTest::keyClick(detail->dateEdit(), Qt::Key_Return);
        const QString written = QStringLiteral("2026-03-%1").arg(QString::fromLatin1(day));
        EXPECT_TRUE(storedIs("dueDate", written));
        // The count stays 1 across both rounds: moving to the 20th raises it, moving back to the
        // 10th does not.
        EXPECT_TRUE(storedIs("rescheduleCount", qint64(1)));
        // Waits for the editor to hold the written day, so the next round starts from it.
        ASSERT_TRUE(waitUntil([&] { return detail->task().dueDate == written; }));
    }
    detail->clearButton()->click();
    // Clearing stores a null dueDate.
    EXPECT_TRUE(storedIs("dueDate", docdb::Value()));
    detail->todayButton()->click();
    EXPECT_TRUE(storedIs("todayDate", "2026-03-11"));
    // Waits until the today button's text shows the task is now marked for today.
    ASSERT_TRUE(waitUntil([&] { return detail->todayButton()->text() == "Not today"; }));

    // Each pick names a combo box, the entry to choose, the field written and the value expected;
    // a null Value means the field is cleared.
    const struct
    {
        QComboBox *box;
        const char *label;
        const char *field;
        docdb::Value stored;
    } picks[] = {
        {detail->repeatBox(), "Every week", "repeat", "weekly"},
        {detail->priorityBox(), "Medium", "priority", "medium"},
        {detail->priorityBox(), "None", "priority", docdb::Value()},
        {detail->effortBox(), "A day or more", "effort", "deep"},
        {detail->effortBox(), "Unsized", "effort", docdb::Value()},
    };
    for (const auto &pick : picks) {
        const int index = pick.box->findText(QString::fromLatin1(pick.label));
        ASSERT_GE(index, 0) << pick.label;
        pick.box->setCurrentIndex(index);
        // setCurrentIndex doesn't emit activated, which Qt sends only on a user's choice, so the
        // signal is emitted here to act like one.
        Q_EMIT pick.box->activated(index);
        EXPECT_TRUE(storedIs(pick.field, pick.stored)) << pick.label;
    }

    QTest::keyClicks(detail->tagField(), "  ##Ops ");
    QTest::keyClick(detail->tagField(), Qt::Key_Return);
    // "  ##Ops " is stored as "ops" after "eng", and the field is then emptied.
    EXPECT_TRUE(storedIs("tags", texts({"eng", "ops"})));
    EXPECT_EQ(detail->tagField()->text(), "");
    ASSERT_NE(detail->tagRemoveButton("eng"), nullptr);
    detail->tagRemoveButton("eng")->click();
    EXPECT_TRUE(storedIs("tags", texts({"ops"})));

    // Waits for the step's check box, as the step rows can be rebuilt after a write.
    ASSERT_TRUE(waitUntil([&] { return detail->stepCheck("s2") != nullptr; }));
    detail->stepCheck("s2")->click();
    // Only s2 turns done; the other steps keep their state.
    EXPECT_TRUE(storedIs("subtasks", docdb::Array{step("s1", "draft", false), step("s2", "review", true),
                                                  step("s3", "send", false)}));
    // Waits again, since the write just made can rebuild the rows.
    ASSERT_TRUE(waitUntil([&] { return detail->stepRemoveButton("s2") != nullptr; }));
    detail->stepRemoveButton("s2")->click();
    EXPECT_TRUE(storedIs("subtasks", docdb::Array{step("s1", "draft", false), step("s3", "send", false)}));
    // A blank step writes nothing and is left in the field.
    QTest::keyClicks(detail->stepField(), "   ");
    QTest::keyClick(detail->stepField(), Qt::Key_Return);
    EXPECT_EQ(detail->stepField()->text(), "   ") << "blanks write nothing and stay";
    detail->stepField()->setText(QStringLiteral("  ship  "));
    QTest::keyClick(detail->stepField(), Qt::Key_Return);
    // "  ship  " is appended as the third step, trimmed to "ship", not done, with an id in the
    // lowercase 8-4-4-4-12 hex form of a UUID.
    ASSERT_TRUE(waitUntil([&] { return stored().value("subtasks").toArray().size() == 3; }));
    const docdb::Map added = stored().value("subtasks").toArray().at(2).toMap();
    EXPECT_EQ(added.value("text"), docdb::Value("ship"));
    EXPECT_EQ(added.value("done"), docdb::Value(false));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(added.value("id").toString())
                    .hasMatch());

    detail->notes()->moveCursor(QTextCursor::End);
    QTest::keyClicks(detail->notes(), " plus");
    // Right after typing, the notes are pending, and the write lands later.
    EXPECT_TRUE(detail->notesPending());
    EXPECT_TRUE(storedIs("description", "first notes plus"));

    // Ctrl+Return in the notes marks the task done, after which the done button offers "Reopen".
    QTest::keyClick(detail->notes(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(storedIs("done", true));
    ASSERT_TRUE(waitUntil([&] { return detail->doneButton()->text() == "Reopen"; }));
    EXPECT_FALSE(window->sheet()->gone()) << "found again among the recently done";
    detail->doneButton()->click();
    // Reopening stores done as false and clears doneAt.
    EXPECT_TRUE(storedIs("done", false));
    EXPECT_TRUE(storedIs("doneAt", docdb::Value()));
}

TEST_F(WindowOnTheStore, NotesClosedAtOnceAndQuickListEditsAllLand)
{
    TaskDetail *detail = openSheet();
    ASSERT_NE(detail, nullptr);
    // Two tags are added back to back without waiting for either write.
    for (const char *tag : {"alpha", "beta"}) {
        QTest::keyClicks(detail->tagField(), tag);
        QTest::keyClick(detail->tagField(), Qt::Key_Return);
    }
    // Two steps are checked at once, and then the notes are typed and the sheet closed straight
    // away.
    detail->stepCheck("s1")->click();
    detail->stepCheck("s3")->click();
    detail->notes()->moveCursor(QTextCursor::End);
    QTest::keyClicks(detail->notes(), " typed");
    window->sheet()->doneButton()->click();
    // Clicking the sheet's done button leaves no task open.
    EXPECT_EQ(window->model()->openTaskId(), std::nullopt);

    // Each of the quick edits must land: both tags, both checked steps and the typed notes.
    EXPECT_TRUE(storedIs("tags", texts({"eng", "alpha", "beta"})));
    EXPECT_TRUE(storedIs("subtasks", docdb::Array{step("s1", "draft", true), step("s2", "review", false),
                                                  step("s3", "send", true)}));
    EXPECT_TRUE(storedIs("description", "first notes typed"));
}

TEST_F(WindowOnTheStore, NotesWaitingAtAnOrgSwitchGoToTheTasksOwnOrg)
{
    TaskDetail *detail = openSheet();
    ASSERT_NE(detail, nullptr);
    detail->notes()->moveCursor(QTextCursor::End);
    QTest::keyClicks(detail->notes(), " typed");
    // The notes are still waiting to be written when the org changes.
    ASSERT_TRUE(detail->notesPending());
    // What the session does once the member has picked another org.
    shell->tasks.start(QStringLiteral("o2"), QStringLiteral("mock-uid"));
    // The pending notes are dealt with during the switch itself, not left for later.
    EXPECT_FALSE(detail->notesPending());
    EXPECT_TRUE(window->sheet()->gone());
    // The notes land in t1's document under o1, and on failure the store's last error is shown.
    EXPECT_TRUE(storedIs("description", "first notes typed")) << shell->tasks.lastError().value_or("").toStdString();
}

TEST_F(WindowOnTheStore, DeletingFromTheSheetClosesItAndAGoneTaskSaysSo)
{
    TaskDetail *detail = openSheet();
    ASSERT_NE(detail, nullptr);
    // A QPointer becomes null if the sheet is deleted, so the check below accepts a closed sheet
    // that was either deleted or hidden.
    QPointer<TaskSheet> sheet = window->sheet();
    detail->deleteButton()->click();
    EXPECT_EQ(window->model()->openTaskId(), std::nullopt);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    // The deletion reaches the server: t1's document no longer exists.
    EXPECT_TRUE(waitUntil([&] { return !read(tasksPath + "t1").exists; }));

    // Deleted elsewhere while open: the sheet stays, saying so, and closes on Escape.
    put(tasksPath + "t2", taskData("Other", 2));
    // One open task again: t1 is gone and t2 has arrived.
    ASSERT_TRUE(waitUntil([&] { return shell->tasks.open().size() == 1; }));
    window->model()->openTask(QStringLiteral("t2"));
    ASSERT_NE(window->sheet(), nullptr);
    putElsewhere(tasksPath + "t2", taskData("Other", 2)); // make sure the listener is live
    // The other client deletes t2 and waits for the deletion to finish.
    auto deleted = others->document(tasksPath + "t2").value().remove();
    await(std::move(deleted));
    // The sheet doesn't close on its own; it becomes gone and shows its gone label until Escape
    // closes it.
    ASSERT_TRUE(waitUntil([&] { return window->sheet()->gone(); }));
    EXPECT_TRUE(window->sheet()->goneLabel()->isVisible());
    QTest::keyClick(window->sheet(), Qt::Key_Escape);
    EXPECT_EQ(window->model()->openTaskId(), std::nullopt);
}

} // namespace
