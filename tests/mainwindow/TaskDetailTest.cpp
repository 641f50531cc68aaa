// The task editor's writes as the member makes them, through a recording
// fake: the wheel over a control the member is not working in scrolls and
// writes nothing, a due day is written once it is chosen, the tag and step
// lists show what the store holds once a write is over, and the date field
// starts from the app's clock.
#include "FakeTaskActions.h"

#include "Clock.h"
#include "SymbolButton.h"
#include "TaskDetail.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

MTask sample()
{
    MTask task;
    task.id = QStringLiteral("t1");
    task.text = QStringLiteral("Ship the deck");
    task.dueDate = QStringLiteral("2026-03-12");
    task.tags = {QStringLiteral("eng")};
    // Enough steps for the editor to scroll in a short sheet.
    for (int i = 1; i <= 10; ++i)
        task.subtasks.append({QStringLiteral("s%1").arg(i), QStringLiteral("step %1").arg(i), false});
    return task;
}

class TaskDetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
        detail.resize(560, 320);
        detail.setTask(sample());
        detail.show();
        QApplication::setActiveWindow(&detail);
        detail.titleField()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { Clock::reset(); }

    // The values written to one field, in order.
    QList<docdb::Value> writesOf(const QString &field) const
    {
        QList<docdb::Value> values;
        for (const docdb::Map &fields : actions.fields)
            if (fields.contains(field))
                values.append(fields.value(field));
        return values;
    }
    QStringList shownTags() const
    {
        QStringList tags;
        for (const char *tag : {"eng", "alpha", "beta", "gamma", "ops", "urgent"})
            if (detail.tagRemoveButton(tag))
                tags.append(tag);
        return tags;
    }
    static docdb::Array texts(const QStringList &list)
    {
        docdb::Array array;
        for (const QString &text : list)
            array.append(text);
        return array;
    }
    void typeTag(const char *tag)
    {
        QTest::keyClicks(detail.tagField(), tag);
        QTest::keyClick(detail.tagField(), Qt::Key_Return);
    }
    // The store lists a new version of the task with these tags.
    void deliverTags(const QStringList &tags)
    {
        MTask task = detail.task();
        task.tags = tags;
        detail.setTask(task);
    }

    FakeTaskActions actions;
    TaskDetail detail{&actions};
};

// One notch down over the control, as the pointer passes it.
void wheelOver(QWidget *control)
{
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

TEST_F(TaskDetailTest, AWheelOverAControlWithoutTheFocusScrollsTheSheetAndWritesNothing)
{
    QScrollBar *bar = detail.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the editor must scroll for this test";
    const struct
    {
        const char *name;
        QWidget *control;
        std::function<QString()> value;
    } controls[] = {
        {"date", detail.dateEdit(), [&] { return detail.dateEdit()->date().toString(Qt::ISODate); }},
        {"repeat", detail.repeatBox(), [&] { return detail.repeatBox()->currentText(); }},
        {"priority", detail.priorityBox(), [&] { return detail.priorityBox()->currentText(); }},
        {"effort", detail.effortBox(), [&] { return detail.effortBox()->currentText(); }},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        bar->setValue(0);
        const QString before = c.value();
        wheelOver(c.control);
        wheelOver(c.control);
        EXPECT_GT(bar->value(), 0) << "the sheet scrolled";
        EXPECT_EQ(c.value(), before);
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel takes no focus";
    }
    QApplication::processEvents();
    EXPECT_EQ(actions.calls, QStringList());
}

// Typing, stepping or turning the wheel in the date field moves the day it
// shows; the day is written once, when the member has chosen it.
TEST_F(TaskDetailTest, TheDueDayIsWrittenOnceWhenChosen)
{
    QDateEdit *date = detail.dateEdit();
    const struct
    {
        const char *name;
        std::function<void()> edit;
        std::function<void()> choose;
        docdb::Value written;
    } cases[] = {
        {"typing 10 over the 12th, then Return",
         [&] {
             date->setSelectedSection(QDateTimeEdit::DaySection);
             QTest::keyClicks(date, "10");
         },
         [&] { QTest::keyClick(date, Qt::Key_Return); }, "2026-03-10"},
        {"typing, then leaving the field",
         [&] {
             date->setSelectedSection(QDateTimeEdit::DaySection);
             QTest::keyClicks(date, "20");
         },
         [&] { detail.titleField()->setFocus(); }, "2026-03-20"},
        {"two wheel notches in the focused field, then Return",
         [&] {
             date->setCurrentSection(QDateTimeEdit::DaySection);
             wheelOver(date);
             wheelOver(date);
         },
         [&] { QTest::keyClick(date, Qt::Key_Return); }, "2026-03-10"},
        {"a day picked in the calendar", [] {}, [&] { Q_EMIT date->calendarWidget()->clicked(QDate(2026, 3, 25)); },
         "2026-03-25"},
        {"the field entered and left unchanged writes nothing", [] {}, [&] { detail.titleField()->setFocus(); },
         docdb::Value()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        actions.fields.clear();
        detail.setTask(sample());
        date->setFocus();
        ASSERT_TRUE(date->hasFocus());
        c.edit();
        EXPECT_EQ(writesOf("dueDate"), QList<docdb::Value>()) << "nothing while the day is being chosen";
        c.choose();
        // Leaving the field afterwards writes nothing more.
        detail.titleField()->setFocus();
        QApplication::processEvents();
        const QList<docdb::Value> expected =
            c.written.isNull() ? QList<docdb::Value>() : QList<docdb::Value>{c.written};
        EXPECT_EQ(writesOf("dueDate"), expected);
    }
}

TEST_F(TaskDetailTest, TheDateFieldOfATaskWithoutADueDayShowsTheClocksDay)
{
    Clock::set(QDateTime(QDate(2031, 7, 4), QTime(9, 0)));
    MTask undated = sample();
    undated.id = QStringLiteral("t2");
    undated.dueDate.reset();
    detail.setTask(undated);
    EXPECT_EQ(detail.dateEdit()->date(), QDate(2031, 7, 4));
    EXPECT_FALSE(detail.clearButton()->isVisibleTo(&detail));
}

// A write that ends without the store having shown its list did not store
// it: the editor shows the stored list again.
TEST_F(TaskDetailTest, AListWriteThatEndsUnstoredShowsTheStoredListAgain)
{
    typeTag("ops");
    detail.stepCheck("s2")->click();
    ASSERT_EQ(writesOf("tags"), (QList<docdb::Value>{texts({"eng", "ops"})}));
    ASSERT_EQ(writesOf("subtasks").size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(shownTags(), QStringList{"eng"});
    ASSERT_NE(detail.stepCheck("s2"), nullptr);
    EXPECT_FALSE(detail.stepCheck("s2")->isChecked());

    // The next edit starts from the stored list.
    typeTag("alpha");
    EXPECT_EQ(writesOf("tags").last(), docdb::Value(texts({"eng", "alpha"})));
}

TEST_F(TaskDetailTest, QuickEditsLandAndAChangeFromElsewhereWins)
{
    actions.holdUpdates = true;
    typeTag("alpha");
    typeTag("beta");
    EXPECT_EQ(writesOf("tags").last(), docdb::Value(texts({"eng", "alpha", "beta"}))) << "the second builds on the first";
    EXPECT_EQ(shownTags(), (QStringList{"eng", "alpha", "beta"}));

    // The store shows the first write: the second is still on its way.
    deliverTags({"eng", "alpha"});
    EXPECT_EQ(shownTags(), (QStringList{"eng", "alpha", "beta"}));

    // Another device's list: shown, and the next edit builds on it.
    deliverTags({"eng", "urgent"});
    EXPECT_EQ(shownTags(), (QStringList{"eng", "urgent"}));
    typeTag("gamma");
    EXPECT_EQ(writesOf("tags").last(), docdb::Value(texts({"eng", "urgent", "gamma"})));

    // All three end; the last never reached the store's list.
    actions.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownTags() == QStringList{"eng", "urgent"}; }))
        << shownTags().join(" ").toStdString();
}

TEST_F(TaskDetailTest, ATitleLongerThanALineEditHoldsIsKeptWholeWhenReturnIsPressed)
{
    // A line edit holds 32,767 characters unless told otherwise; a title
    // from the service may be longer, and Return must not save it cut.
    MTask task = sample();
    task.id = QStringLiteral("t2");
    task.text = QString(40000, QLatin1Char('a')) + QStringLiteral(" end");
    detail.setTask(task);
    QApplication::processEvents();
    EXPECT_EQ(detail.titleField()->text(), task.text);

    QTest::keyClick(detail.titleField(), Qt::Key_End);
    QTest::keyClicks(detail.titleField(), "!");
    QTest::keyClick(detail.titleField(), Qt::Key_Return);
    ASSERT_FALSE(writesOf("text").isEmpty());
    EXPECT_EQ(writesOf("text").last(), docdb::Value(task.text + QStringLiteral("!")));
}

} // namespace
