// The header pieces on the sample data, drawn in the app's style, checked
// for what a member sees: the top bar and the day-plan card at the usual
// width and at the main window's narrowest, the account menu open below the
// bar, and the draft popover as its check-in card grows.
#include "AccountMenu.h"
#include "BarEntry.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "Clock.h"
#include "DayPlanCard.h"
#include "MirvonPopover.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "PictureChecks.h"
#include "PopoverWindow.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "ThemedApplication.h"
#include "TopBar.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    const QString longName = QStringLiteral("Northwind Labs International Company");
    orgs.setOrgs({{"mock", longName, "northwind.example"}, {"mock2", "Harbour Studio", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("mock"));
    TaskStore tasks;
    tasks.loadMock();
    OKRStore okrs;
    okrs.loadMock();

    // A window-like column: the bar across the top, the card below it.
    QWidget window;
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    auto *bar = new TopBar(&auth.service, &orgs, &tasks, nullptr, QUrl("https://web.example"));
    column->addWidget(bar);
    auto *card = new DayPlanCard(&auth.service, [&okrs] { return new CheckInCard(&okrs); });
    card->setCounts(int(tasks.open().size()), int(tasks.overdue().size() + tasks.today().size()),
                    int(tasks.doneToday().size()));
    card->setDraft(MirvonDraft{"standup", "2026-03-10",
                               "**Yesterday** I shipped the *pricing page* draft.\n\nToday: finish the "
                               "[Q2 deck](https://web.example/okrs) and review `#eng` tasks."});
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(24, 0, 24, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);
    column->addStretch();
    window.resize(960, 360);
    window.show();
    expectWhole(&window, "at 960");

    // The main window's narrowest: the entries keep their titles, the org
    // name gives way with an ellipsis and keeps its whole text as tooltip.
    window.setMinimumSize(1, 1);
    window.resize(760, 360);
    expectWhole(&window, "at 760");
    EXPECT_LE(bar->minimumSizeHint().width(), 760) << "the bar fits the window's narrowest";
    auto *name = bar->findChild<QLabel *>(QStringLiteral("orgName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_TRUE(name->toolTip().contains(longName));
    BarEntry *tasksEntry = bar->entry(QStringLiteral("Tasks"));
    ASSERT_NE(tasksEntry, nullptr);
    auto *badge = tasksEntry->findChild<QLabel *>(QStringLiteral("badge"));
    ASSERT_NE(badge, nullptr);
    for (QLabel *label : tasksEntry->findChildren<QLabel *>())
        if (label != badge && !label->text().isEmpty())
            EXPECT_FALSE(label->geometry().intersects(badge->geometry())) << "the count sits beside \"Tasks\"";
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
        for (QWidget *row : checkIn->findChildren<CheckInRow *>())
            if (row->isVisibleTo(checkIn))
                EXPECT_LE(row->mapTo(list->viewport(), QPoint(0, row->height())).y(), list->viewport()->height())
                    << "a row is cut by the list's bottom";
    }
    card->toggleDraft();
    Clock::reset();
}

} // namespace
