// The task sheet's size and look in the app's style: 560 wide and as tall
// as its editor, from 600 up to the screen, where it starts to scroll; the
// header its one title; the gone text 40 below the divider.
#include "Clock.h"
#include "Divider.h"
#include "FakeTaskActions.h"
#include "PictureChecks.h"
#include "TaskDetail.h"
#include "TaskSheet.h"
#include "ThemedApplication.h"
#include "WindowFixtures.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Sets the shared Clock to 09:00 on 2026-03-10 while the object lives and resets it in the
// destructor, so dates don't depend on the real day.
struct PinnedClock
{
    PinnedClock() { Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); }
    ~PinnedClock() { Clock::reset(); }
};

// Runs four rounds of posted-event delivery and event processing, so events posted while an
// earlier round is handled (such as those from showing the sheet) are also handled before the
// checks.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One open task with `steps` steps.
void feedTask(TaskStore &tasks, int steps, const QString &due = QStringLiteral("2026-03-05"))
{
    // The sheets in this file open "t1"; day() reads the due text as Latin-1, so callers pass
    // plain ISO dates such as 2026-03-05.
    MTask task = makeTask({.id = QStringLiteral("t1"), .text = QStringLiteral("Build the win-back list for expired trials"),
                           .due = day(due.toLatin1().constData()), .tags = {QStringLiteral("growth")}});
    // Step ids start at s0 and their texts at 1: steps = 3 gives s0 "Step 1 of the plan" through
    // s2 "Step 3 of the plan".
    for (int i = 0; i < steps; ++i)
        task.subtasks.append({QStringLiteral("s%1").arg(i), QStringLiteral("Step %1 of the plan").arg(i + 1)});
    docdb::Map data = documentOf(task, 0);
    // documentOf writes no subtasks, so the step list is added to the document here.
    data.insert(QStringLiteral("subtasks"), MTask::subtasksData(task));
    // Both lists are delivered, the done one empty; unlike feed(), nothing is settled here, so the
    // caller's settle() does it.
    tasks.applyOpenSnapshot(StoreFixtures::snapshot({StoreFixtures::doc(task.id, data)}));
    tasks.applyDoneSnapshot(StoreFixtures::snapshot({}));
}

// Searches every descendant of root and returns the first button whose text matches exactly, or
// nullptr if none does.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(TaskSheetLook, GrowsWithItsStepsUpToTheScreenThenScrolls)
{
    ThemedApplication themed;
    const PinnedClock clock;
    FakeTaskActions actions;
    // Only 60 steps are expected to outgrow the tallest allowed sheet; 0, 3 and 5 must fit at some
    // height from 600 up.
    for (const int steps : {0, 3, 5, 60}) {
        SCOPED_TRACE(steps);
        TaskStore tasks;
        feedTask(tasks, steps);
        TaskSheet sheet(&tasks, &actions, QStringLiteral("t1"));
        sheet.show();
        settle();
        EXPECT_TRUE(sheet.windowFlags().testFlag(Qt::FramelessWindowHint)) << "the header is the sheet's one title";
        EXPECT_EQ(sheet.width(), 560);
        EXPECT_GE(sheet.height(), 600);
        EXPECT_LE(sheet.height(), sheet.maximumHeight());
        auto *scroll = sheet.detail()->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        const bool tooTall = steps == 60;
        // The scroll bar must show exactly when the content doesn't fit, which is true only for
        // the 60-step case.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), tooTall);
        if (tooTall) {
            EXPECT_EQ(sheet.height(), sheet.maximumHeight()) << "as tall as the screen lets it be";
            continue;
        }
        // The editor's last row is in view without scrolling.
        for (const QString &text : {QStringLiteral("Mark done"), QStringLiteral("Delete")}) {
            QPushButton *b = button(sheet.detail(), text);
            ASSERT_NE(b, nullptr) << text.toStdString();
            // The button's rectangle in viewport coordinates must lie wholly inside the viewport,
            // so a button clipped at the bottom edge fails.
            const QRect inView(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << text.toStdString();
        }
        // Any entry PictureChecks::faults returns fails the check, and PictureChecks::lines
        // formats them for the message.
        const QStringList found = PictureChecks::faults(&sheet);
        EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
    }
}

TEST(TaskSheetLook, TheDueFieldShowsTheWholeDayOfItsWidestMonths)
{
    ThemedApplication themed;
    const PinnedClock clock;
    FakeTaskActions actions;
    for (const QString &due : {QStringLiteral("2026-12-26"), QStringLiteral("2026-05-28"), QStringLiteral("2026-09-30")}) {
        SCOPED_TRACE(due.toStdString());
        TaskStore tasks;
        feedTask(tasks, 0, due);
        TaskSheet sheet(&tasks, &actions, QStringLiteral("t1"));
        sheet.show();
        settle();
        auto *date = sheet.detail()->findChild<QDateEdit *>();
        ASSERT_NE(date, nullptr);
        auto *text = date->findChild<QLineEdit *>();
        ASSERT_NE(text, nullptr);
        // The field must show the date as "d MMM yyyy" in the current locale, e.g. 2026-12-26 as
        // "26 Dec 2026" in an English locale.
        ASSERT_EQ(text->text(), QLocale().toString(QDate::fromString(due, Qt::ISODate), QStringLiteral("d MMM yyyy")));
        // The text's own margins and frame inside the field, as the line edit lays it out.
        const int inner = text->contentsRect().width() - text->textMargins().left() - text->textMargins().right() - 4;
        // Fails when the text's pixel width exceeds the room computed above, that is when its end
        // would be cut off.
        EXPECT_GE(inner, text->fontMetrics().horizontalAdvance(text->text())) << text->text().toStdString();
    }
}

TEST(TaskSheetLook, TheGoneTextSitsFortyBelowTheDivider)
{
    ThemedApplication themed;
    const PinnedClock clock;
    FakeTaskActions actions;
    TaskStore tasks;
    // An empty store, so the id "gone" opened below matches no task.
    feed(tasks, {});
    TaskSheet sheet(&tasks, &actions, QStringLiteral("gone"));
    sheet.show();
    settle();
    ASSERT_TRUE(sheet.gone());
    QLabel *gone = sheet.goneLabel();
    ASSERT_TRUE(gone->isVisible());
    // Only a Divider directly under the sheet counts, not one nested inside its children.
    auto *divider = sheet.findChild<Divider *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(divider, nullptr);
    // The text's line box starts 40 below the divider.
    const int textTop = gone->y() + gone->contentsRect().top() + gone->margin();
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row under the divider: a divider
    // at y 50 with height 1 has bottom 50, so the text must start at 91.
    EXPECT_EQ(textTop - (divider->geometry().bottom() + 1), 40);
    const QStringList found = PictureChecks::faults(&sheet);
    EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
}

} // namespace
