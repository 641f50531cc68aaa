#pragma once

// The header pieces on the sample data, in a window-like column: the top bar
// across the top with a long org name selected, and the day-plan card below
// it with today's draft and a check-in card on the sample key results. The
// header's picture test checks it; the gallery draws it.
#include "CheckInCard.h"
#include "DayPlanCard.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "TopBar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

struct HeaderScene
{
    static inline const QString longOrgName = QStringLiteral("Northwind Labs International Company");

    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    OKRStore okrs;
    QWidget window;
    TopBar *bar;
    DayPlanCard *card;

    HeaderScene()
    {
        auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
        orgs.setOrgs({{"mock", longOrgName, "northwind.example"}, {"mock2", "Harbour Studio", std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("mock"));
        tasks.loadMock();
        okrs.loadMock();
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 24);
        column->setSpacing(16);
        bar = new TopBar(&auth.service, &orgs, &tasks, nullptr, QUrl(QStringLiteral("https://web.example")));
        column->addWidget(bar);
        card = new DayPlanCard(&auth.service, [this] { return new CheckInCard(&okrs); });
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
    }

    // As narrow as the main window may be, whatever the bar asks for.
    void narrowest()
    {
        window.setMinimumSize(1, 1);
        window.resize(760, 360);
    }
};
