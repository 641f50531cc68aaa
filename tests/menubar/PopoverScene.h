#pragma once

// The menu-bar popover over stores of its own, for its three faces: signed
// out, signed in without an org, and the main column on the sample day. The
// popover's picture test checks them; the gallery draws them.
#include "AppEnvironment.h"
#include "DraftStore.h"
#include "MenuBarPopover.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "TaskStore.h"
#include "TestAuth.h"

#include <memory>

struct PopoverScene
{
    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    MessageStore inbox;
    DraftStore drafts;
    OKRStore okrs;
    std::unique_ptr<MenuBarPopover> popover;
    // Where the tray icon would be.
    const QRect icon{600, 0, 24, 24};

    PopoverScene()
    {
        AppEnvironment env;
        env.auth = &auth.service;
        env.orgs = &orgs;
        env.tasks = &tasks;
        env.inbox = &inbox;
        env.drafts = &drafts;
        env.okrs = &okrs;
        popover = std::make_unique<MenuBarPopover>(env);
    }

    void signIn() { auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist"); }

    void loadSampleDay()
    {
        orgs.setOrgs({{"mock", "Northwind Labs", "northwind.example"}, {"mock2", "Harbour Studio", std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("mock"));
        tasks.loadMock();
        inbox.loadMock();
        drafts.loadMock();
        okrs.loadMock();
    }
};
