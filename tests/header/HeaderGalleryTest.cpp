// The header pieces on the sample data, drawn in the app's style, checked
// for what a member sees: the top bar and the day-plan card at the usual
// width and at the main window's narrowest, the account menu open below the
// bar, and the draft popover as its check-in card grows.
#include "AccountMenu.h"
#include "BarEntry.h"
#include "CheckInRow.h"
#include "Clock.h"
#include "HeaderScene.h"
#include "MirvonPopover.h"
#include "PictureChecks.h"
#include "PopoverWindow.h"
#include "ThemedApplication.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace PictureChecks;

namespace {

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Nothing reaches out of its parent, no text is cut, all text reads.
void expectWhole(QWidget *root, const char *what)
{
    settle();
    const QStringList found = faults(root);
    EXPECT_TRUE(found.isEmpty()) << what << ":\n" << lines(found);
}

TEST(HeaderGallery, TopBarCardAndOpenMenus)
{
    ThemedApplication themed;
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    HeaderScene scene;
    QWidget &window = scene.window;
    TopBar *bar = scene.bar;
    DayPlanCard *card = scene.card;
    window.show();
    expectWhole(&window, "at 960");

    // The main window's narrowest: the entries keep their titles, the org
    // name gives way with an ellipsis and keeps its whole text as tooltip.
    scene.narrowest();
    expectWhole(&window, "at 760");
    EXPECT_LE(bar->minimumSizeHint().width(), 760) << "the bar fits the window's narrowest";
    auto *name = bar->findChild<QLabel *>(QStringLiteral("orgName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_TRUE(name->toolTip().contains(HeaderScene::longOrgName));
    BarEntry *tasksEntry = bar->entry(QStringLiteral("Tasks"));
    ASSERT_NE(tasksEntry, nullptr);
    auto *badge = tasksEntry->findChild<QLabel *>(QStringLiteral("badge"));
    ASSERT_NE(badge, nullptr);
    for (QLabel *label : tasksEntry->findChildren<QLabel *>()) {
        if (label != badge && !label->text().isEmpty()) {
            EXPECT_FALSE(label->geometry().intersects(badge->geometry())) << "the count sits beside \"Tasks\"";
        }
    }
    window.resize(960, 360);
    settle();

    // The account menu open below the bar.
    bar->accountMenu()->toggleOpen();
    PopoverWindow *menu = bar->accountMenu()->menu();
    ASSERT_TRUE(menu->isVisible());
    expectWhole(menu, "account menu");
    menu->close();

    // The draft popover keeps 14 below its check-in card, and the card's list
    // grows with a note row and with every key result, without a scroll bar
    // of its own while they fit in 300.
    card->toggleDraft();
    MirvonPopover *draft = card->draftPopover();
    ASSERT_NE(draft, nullptr);
    auto *checkIn = draft->findChild<CheckInCard *>();
    ASSERT_NE(checkIn, nullptr);
    auto *list = checkIn->findChild<QScrollArea *>();
    ASSERT_NE(list, nullptr);
    auto states = std::vector<std::pair<const char *, std::function<void()>>>{
        {"closed", [] {}},
        {"a note row open", [&] { checkIn->row(QStringLiteral("k2"))->pick(QStringLiteral("red")); }},
        {"every key result", [&] { checkIn->toggleShowAll(); }}};
    for (const auto &[state, change] : states) {
        SCOPED_TRACE(state);
        change();
        settle();
        QWidget *popover = draft->window();
        expectWhole(popover, state);
        EXPECT_EQ(draft->height() - (checkIn->geometry().bottom() + 1), 14);
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        for (QWidget *row : checkIn->findChildren<CheckInRow *>()) {
            if (row->isVisibleTo(checkIn)) {
                EXPECT_LE(row->mapTo(list->viewport(), QPoint(0, row->height())).y(), list->viewport()->height())
                    << "a row is cut by the list's bottom";
            }
        }
    }
    card->toggleDraft();
    Clock::reset();
}

} // namespace
