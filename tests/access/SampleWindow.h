#pragma once

// The main window over stores filled with the sample data (tasks, drafts,
// messages), at a size the sample's header and cards fit beside the list.
#include "MainWindowView.h"
#include "ShellFixture.h"

struct SampleWindow
{
    Shell shell;
    MainWindowView window{environment()};

    AppEnvironment environment()
    {
        shell.tasks.loadMock();
        shell.drafts.loadMock();
        shell.inbox.loadMock();
        return shell.environment();
    }

    SampleWindow() { window.resize(1000, 760); }
};
