// Pictures of the header pieces with sample data, under the build folder's
// gallery/: the top bar, the day-plan card, the account menu open below the
// bar, and the draft popover.
#include "AccountMenu.h"
#include "Clock.h"
#include "DayPlanCard.h"
#include "MirvonPopover.h"
#include "OrgStore.h"
#include "PopoverWindow.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "Theme.h"
#include "TopBar.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString galleryPath(const QString &name)
{
    const QString dir = QStringLiteral(MIRVON_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

TEST(HeaderGallery, TopBarCardAndOpenMenus)
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    orgs.setOrgs({{"mock", "Northwind Labs", "northwind.example"}, {"mock2", "Harbour Studio", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("mock"));
    TaskStore tasks;
    tasks.loadMock();

    // A window-like column: the bar across the top, the card below it.
    QWidget window;
    window.setFont(Theme::bodyFont());
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Theme::background());
    window.setPalette(palette);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    auto *bar = new TopBar(&auth.service, &orgs, &tasks, nullptr, QUrl("https://web.example"));
    column->addWidget(bar);
    auto *card = new DayPlanCard(&auth.service, [] {
        auto *slot = new QLabel(QStringLiteral("This week's check-ins"));
        slot->setContentsMargins(14, 10, 14, 14);
        return slot;
    });
    card->setCounts(int(tasks.open().size()), int(tasks.overdue().size() + tasks.today().size()),
                    int(tasks.doneToday().size()));
    card->setDraft(MirvonDraft{"standup", "2026-03-10",
                               "**Yesterday** I shipped the *pricing page* draft.\n\nToday: finish the "
                               "[Q2 deck](https://web.example/okrs) and review `#eng` tasks."});
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(24, 0, 24, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);
    window.resize(960, 360);
    window.show();
    ASSERT_TRUE(window.grab().save(galleryPath("header-window")));

    // The account menu open: drawn below the bar where it drops down.
    bar->accountMenu()->toggleOpen();
    PopoverWindow *menu = bar->accountMenu()->menu();
    ASSERT_TRUE(menu->isVisible());
    QImage composed(window.size(), QImage::Format_ARGB32);
    {
        QPainter p(&composed);
        window.render(&p);
        const QPoint at = window.mapFromGlobal(menu->pos());
        menu->render(&p, at);
    }
    ASSERT_TRUE(composed.save(galleryPath("header-account-menu")));
    menu->close();

    card->toggleDraft();
    ASSERT_NE(card->draftPopover(), nullptr);
    ASSERT_TRUE(card->draftPopover()->window()->grab().save(galleryPath("header-draft-popover")));
    card->toggleDraft();
    Clock::reset();
}

} // namespace
