/*
 * Builds the main window's frame and swaps its central widget between the signed-out placeholder,
 * the task page and the no-org view as the sign-in and org state change. The constructor sizes and
 * places the window, then connects the auth and org stores' signals to refreshBody. refreshBody
 * asks wantedBody which body fits and rebuilds only when that differs from the one shown. The
 * model's open-task id drives refreshSheet, which keeps at most one task sheet and replaces it
 * when the id names another task. The actions and the model are made before any body, since the
 * task page and the sheet both take them.
 */
#include "MainWindowView.h"

#include "AppCommands.h"
#include "AppConfig.h"
#include "AuthService.h"
#include "MainWindow.h"
#include "NoOrgView.h"
#include "OrgStore.h"
#include "SignedOutPlaceholder.h"
#include "TaskPage.h"
#include "TaskSheet.h"
#include "TaskStoreActions.h"
#include "Theme.h"
#include "WindowIds.h"
#include "WindowRouter.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

namespace {

// Vertical room for the title bar the window manager adds above the client area. It is taken off
// the available height when sizing and added back when centring.
constexpr int titleBarRoom = 48;
// The window manager's borders at the sides.
constexpr int frameSideRoom = 8;

} // namespace

// Members are initialised in header order, so actions_ exists before model_ and actions_.get() is
// valid when the model takes it. The model's parent is this window, so Qt deletes it with the
// window.
MainWindowView::MainWindowView(const AppEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
    , env_(environment)
    , actions_(std::make_unique<TaskStoreActions>(environment.tasks))
    , model_(new MainWindow(environment.tasks, environment.ui, actions_.get(), this))
{
    setObjectName(WindowIds::mainWindow);
    setWindowTitle(QString::fromUtf8(MainWindow::title));
    setMinimumSize(760, 480);
    // The first size leaves room on a short screen for the title bar the
    // window manager adds.
    QSize size(960, 820);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Example: on an available area of 1440×800, the bound is 1432×752, giving 960×752. On a
        // 700-tall area the height bound is 652. expandedTo keeps at least the 760×480 minimum
        // even on a smaller screen.
        size = size.boundedTo(available.size() - QSize(frameSideRoom, titleBarRoom)).expandedTo(minimumSize());
        resize(size);
        // Placed in the middle of the available area, title bar included: a
        // window manager's own first place for it can run off a short screen.
        const QSize framed = size + QSize(frameSideRoom, titleBarRoom);
        // Example: a 960×752 window framed to 968×800 on an area at 0,0 that is 1440×800 gives x =
        // (1440−968)/2 = 236 and y = 0. max(0, …) keeps a window larger than the area from
        // starting above or left of it.
        move(available.left() + std::max(0, (available.width() - framed.width()) / 2),
             available.top() + std::max(0, (available.height() - framed.height()) / 2));
    } else {
        // Without a primary screen the 960×820 default is used unbounded, and placement is left to
        // the window manager.
        resize(size);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);
    setAutoFillBackground(true);
    AppCommands::addTo(menuBar(), env_);

    // Either store may be absent. Its signals are then not connected, and wantedBody treats a
    // missing auth service as signed out and a missing org store as having no org.
    if (env_.auth)
        connect(env_.auth, &AuthService::userChanged, this, &MainWindowView::refreshBody);
    if (env_.orgs) {
        connect(env_.orgs, &OrgStore::orgsChanged, this, &MainWindowView::refreshBody);
        connect(env_.orgs, &OrgStore::selectedOrgIdChanged, this, &MainWindowView::refreshBody);
    }
    connect(model_, &MainWindow::openTaskIdChanged, this, &MainWindowView::refreshSheet);
    // Called once here so the window has a body before it is shown. built_ is still false, which
    // makes this first call build even though body_ already starts as signedOut.
    refreshBody();
}

MainWindowView::~MainWindowView()
{
    // sheet_ is a QPointer, so a sheet that is already destroyed leaves it null and this delete
    // does nothing.
    delete sheet_;
    // The page's rows write through the actions: they go first.
    delete takeCentralWidget();
}

MainWindowView::Body MainWindowView::wantedBody() const
{
    // tasks needs both a signed-in member and an org store with a selected org. Any other
    // signed-in case is noOrg.
    if (!env_.auth || !env_.auth->isSignedIn())
        return Body::signedOut;
    if (env_.orgs && env_.orgs->selectedOrg())
        return Body::tasks;
    return Body::noOrg;
}

void MainWindowView::refreshBody()
{
    const Body wanted = wantedBody();
    // Repeated auth or org signals that leave the wanted body unchanged keep the current body, so
    // the task page is not torn down and rebuilt.
    if (built_ && wanted == body_)
        return;
    built_ = true;
    body_ = wanted;
    QWidget *body = nullptr;
    switch (wanted) {
    case Body::signedOut: {
        WindowRouter *router = env_.router;
        // Opened without taking the focus from whatever the member is doing.
        body = new SignedOutPlaceholder([router] {
            if (router)
                router->open(WindowIds::signIn, false);
        });
        break;
    }
    case Body::tasks:
        body = new TaskPage(env_, model_, actions_.get());
        break;
    case Body::noOrg:
        body = new NoOrgView(env_.auth, AppConfig::current().webAppUrl);
        break;
    }
    // Leaving the task page also clears the open task, which through refreshSheet closes any
    // sheet.
    if (wanted != Body::tasks)
        model_->setOpenTaskId(std::nullopt);
    delete takeCentralWidget();
    setCentralWidget(body);
    body->show();
}

TaskPage *MainWindowView::taskPage() const { return qobject_cast<TaskPage *>(centralWidget()); }

SignedOutPlaceholder *MainWindowView::signedOutPlaceholder() const
{
    return qobject_cast<SignedOutPlaceholder *>(centralWidget());
}

NoOrgView *MainWindowView::noOrgView() const { return qobject_cast<NoOrgView *>(centralWidget()); }

void MainWindowView::refreshSheet()
{
    const std::optional<QString> &id = model_->openTaskId();
    // sheet_ is cleared before close() so the closed handler below sees another sheet and leaves
    // the model's id alone, which may already name the next task. deleteLater defers destruction
    // to the event loop.
    if (sheet_ && (!id || sheet_->taskId() != *id)) {
        TaskSheet *closing = sheet_;
        sheet_ = nullptr;
        closing->close();
        closing->deleteLater();
    }
    // No sheet is made without an open id, when the right sheet is already up, or without a task
    // store.
    if (!id || sheet_ || !env_.tasks)
        return;
    sheet_ = new TaskSheet(env_.tasks, actions_.get(), *id, this);
    withSessionEnvironment(sheet_, env_);
    // The handler captures this sheet's pointer, so only the close of the current sheet clears the
    // open id. Its context is the model, so the connection ends when the model goes.
    connect(sheet_, &TaskSheet::closed, model_, [this, sheet = sheet_.data()] {
        if (sheet_ == sheet)
            model_->setOpenTaskId(std::nullopt);
    });
    sheet_->open();
}
