#pragma once

// The real stores a main window is built on, filled by hand: a signed-in
// (mock) member in one selected org, its own user-defaults file, and the
// stores fed through their listener handlers.
#include "AppEnvironment.h"
#include "AuthService.h"
#include "DraftStore.h"
#include "MessageStore.h"
#include "OrgStore.h"
#include "TaskStore.h"
#include "UIState.h"
#include "UserDefaults.h"
#include "WindowRouter.h"

#include <QTemporaryDir>

struct Shell
{
    QTemporaryDir dir;
    AuthService auth;
    OrgStore orgs;
    TaskStore tasks;
    DraftStore drafts;
    MessageStore inbox;
    UIState ui;
    WindowRouter router;

    explicit Shell(bool signedIn = true)
    {
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
        auth.setMock(signedIn);
        orgs.setOrgs({Org{QStringLiteral("o1"), QStringLiteral("Acme"), std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("o1"));
    }

    AppEnvironment environment()
    {
        AppEnvironment env;
        env.auth = &auth;
        env.orgs = &orgs;
        env.tasks = &tasks;
        env.drafts = &drafts;
        env.inbox = &inbox;
        env.ui = &ui;
        env.router = &router;
        return env;
    }
};
