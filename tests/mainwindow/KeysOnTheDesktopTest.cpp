// Keys typed for real (xdotool, through the X server and openbox) with a task
// selected in the main window, over a task store on the database emulator:
// typed in the tray popover, the About box or the settings window they reach
// the focused control there and leave the task and its document alone; on a
// focused control of the main window Space and Return press it; with the
// task list focused they still act on the selected task.
#include "StoreEmulator.h"

#include "ShellFixture.h"

#include "AboutWindow.h"
#include "AccountMenu.h"
#include "BarEntry.h"
#include "HandButton.h"
#include "InlineAdd.h"
#include "KeyMonitor.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "MenuRow.h"
#include "PopoverWindow.h"
#include "SettingsView.h"
#include "Switch.h"
#include "SymbolButton.h"
#include "TaskItemView.h"
#include "TaskListModel.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TaskSheet.h"
#include "TopBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The collection path under organisation o1 where the test's task documents are written and read
// back.
const QString tasksPath = QStringLiteral("orgs/o1/personalTasks/");

// An open task due 2026-03-11 owned by mock-uid. The order values 1, 2, 3 give the t1, t2, t3
// listing that expectTaskUntouched checks.
docdb::Map taskData(const QString &text, double order)
{
    return {{"ownerId", "mock-uid"}, {"text", text}, {"year", 2026}, {"quarter", 1}, {"done", false},
            {"order", order}, {"dueDate", "2026-03-11"}};
}

// Every web address the desktop is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Registering for http and https makes the desktop hand links to open() instead of launching a
    // browser, so the top bar link case can count them.
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregistering on destruction keeps later tests from delivering links to a destroyed object.
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    // The slot name must match the "open" string given to setUrlHandler, since Qt finds it by
    // name.
    void open(const QUrl &url) { urls.append(url); }
};

class KeysOnTheDesktop : public StoreEmulator
{
protected:
    void SetUp() override
    {
        // Key typing goes through xdotool and the X server, so any other platform cannot run these
        // tests.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests type on a private X desktop: run them through ctest (tests/support/with-desktop.sh)";
        StoreEmulator::SetUp();
        // An ASSERT failing inside the base SetUp returns only from that function, so the fatal
        // failure is checked here before seeding.
        if (HasFatalFailure())
            return;
        put(tasksPath + "t1", taskData("Ship the deck", 1));
        put(tasksPath + "t2", taskData("Book the room", 2));
        put(tasksPath + "t3", taskData("Read the doc", 3));
        shell = std::make_unique<Shell>();
        shell->tasks.start(QStringLiteral("o1"), QStringLiteral("mock-uid"));
        // Waits until the store has loaded the three seeded tasks; on timeout it prints the
        // store's last error, or an empty string if there is none.
        ASSERT_TRUE(waitUntil([&] { return shell->tasks.open().size() == 3; }))
            << shell->tasks.lastError().value_or("").toStdString();
        window = std::make_unique<MainWindowView>(shell->environment());
        ASSERT_TRUE(activate(window.get()));
        // t1 selected is the baseline that expectTaskUntouched checks after every foreign key.
        window->model()->setSelectedId(QStringLiteral("t1"));
    }
    void TearDown() override
    {
        // Released in reverse order of creation: window, then shell, then the emulator.
        window.reset();
        shell.reset();
        StoreEmulator::TearDown();
    }

    // Returns false if the window did not become the application's active window within
    // waitUntil's time.
    static bool activate(QWidget *w)
    {
        w->show();
        w->raise();
        w->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == w; });
    }
    // Types X key names ("space", "ctrl+BackSpace") into whatever window has
    // the X focus, as a member would.
    static void type(const QStringList &keys)
    {
        // xdotool types the keys in order with 20 ms between them. It is given 20 s to finish, and
        // a nonzero exit fails with its stderr.
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                          QStringLiteral("20")} + keys);
        ASSERT_TRUE(tool.waitForFinished(20000)) << "xdotool did not finish";
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // The ids of the store's open tasks in the order the store lists them.
    QStringList openIds() const { return MainWindow::taskIds(shell->tasks.open()); }
    // The selection, the sheet, the lists and t1's document as before.
    void expectTaskUntouched()
    {
        // No selection move, no sheet, no completion or deletion, and no todayDate written on t1.
        EXPECT_EQ(window->model()->selectedId(), "t1");
        EXPECT_FALSE(window->model()->openTaskId());
        EXPECT_EQ(openIds(), (QStringList{"t1", "t2", "t3"}));
        EXPECT_TRUE(shell->tasks.recentlyDone().isEmpty());
        const docdb::Map data = read(tasksPath + "t1").data;
        EXPECT_EQ(data.value("done"), docdb::Value(false));
        EXPECT_FALSE(data.contains("todayDate"));
        EXPECT_TRUE(read(tasksPath + "t1").exists);
    }
    TaskPage *page() const { return window->taskPage(); }

    std::unique_ptr<Shell> shell;
    std::unique_ptr<MainWindowView> window;
};

TEST_F(KeysOnTheDesktop, TypingInTheTrayPopoverStaysInItsField)
{
    MenuBarPopover popover(shell->environment());
    popover.showFor(QRect(1200, 0, 24, 24));
    QLineEdit *field = popover.view()->quickAddField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << "the popover's field has the focus";

    // Traced: "t", "t ", "t j", "t jk"; Down leaves the text; then "t jk ", "t jk w";
    // ctrl+BackSpace takes back "w"; then x, giving "t jk x".
    type({"t", "space", "j", "k", "Down", "space", "w", "ctrl+BackSpace", "x"});
    EXPECT_TRUE(waitUntil([&] { return field->text() == "t jk x"; })) << field->text().toStdString();
    expectTaskUntouched();

    // Escape puts the popover away and leaves the main window's selection.
    type({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }));
    expectTaskUntouched();

    // A button of the popover reached with Tab: the window's commands do
    // nothing there, and Space presses it.
    popover.showFor(QRect(1200, 0, 24, 24));
    // Shown again, the popover puts focus on its field, so the update button is focused by hand.
    // t, j and ctrl+BackSpace do nothing there, while Return and space each click it, giving two
    // clicks.
    QAbstractButton *update = popover.view()->updateButton();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus() && update->isVisible(); }));
    QSignalSpy clicks(update, &QAbstractButton::clicked);
    update->setFocus(Qt::TabFocusReason);
    type({"t", "j", "ctrl+BackSpace", "Return", "space"});
    EXPECT_TRUE(waitUntil([&] { return clicks.count() == 2; })) << clicks.count();
    expectTaskUntouched();
}

// Shown for the first time, the window stands whole inside the screen's
// available area, the frame the window manager gives it included.
TEST_F(KeysOnTheDesktop, TheMainWindowFirstStandsInsideTheAvailableArea)
{
    const QRect available = window->screen()->availableGeometry();
    // Framed once the window manager has put its title bar on it.
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().height() > window->height(); }))
        << "the window manager did not frame the window";
    const QRect framed = window->frameGeometry();
    EXPECT_TRUE(available.contains(framed))
        << "framed at " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height()
        << " in " << available.x() << "," << available.y() << " " << available.width() << "x" << available.height();
}

TEST_F(KeysOnTheDesktop, SpaceAndReturnInTheAboutBoxCloseIt)
{
    // The About action is found by its text with & mnemonic markers removed, searching every menu
    // of the menu bar.
    QAction *about = nullptr;
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction *action : menu->menu()->actions())
                if (action->text().remove(QLatin1Char('&')) == "About Mirvon")
                    about = action;
    ASSERT_NE(about, nullptr);

    for (const char *key : {"space", "Return"}) {
        SCOPED_TRACE(key);
        bool closedByKey = false;
        // The box runs its own loop: the keys are typed from inside it.
        QTimer::singleShot(0, [&] {
            QWidget *box = nullptr;
            if (!waitUntil([&] {
                    box = qobject_cast<AboutWindow *>(QApplication::activeModalWidget());
                    return box && QApplication::activeWindow() == box;
                })) {
                ADD_FAILURE() << "the About box did not come up active";
                if (box)
                    box->close();
                return;
            }
            type({QString::fromLatin1(key)});
            closedByKey = waitUntil([&] { return !box->isVisible(); });
            if (!closedByKey)
                box->close();
        });
        about->trigger();
        EXPECT_TRUE(closedByKey) << "the key reached the box's button";
        // The box was the active window, so the main window is activated again before the state is
        // checked.
        ASSERT_TRUE(activate(window.get()));
        expectTaskUntouched();
    }
}

TEST_F(KeysOnTheDesktop, TheSettingsWindowKeepsItsKeysAndEscClosesIt)
{
    SettingsView settings(&shell->auth, &shell->orgs, &UserDefaults::shared(),
                          LaunchAtLogin(QStringLiteral("mirvon-keys-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
    ASSERT_TRUE(activate(&settings));
    Switch *notify = nullptr;
    for (Switch *s : settings.findChildren<Switch *>())
        if (s->accessibleName() == "Notify me")
            notify = s;
    ASSERT_NE(notify, nullptr);
    // The switch's state is recorded first, so that the flip by space can be seen whichever way it
    // started.
    const bool before = notify->isChecked();
    notify->setFocus(Qt::TabFocusReason);
    type({"space"});
    EXPECT_TRUE(waitUntil([&] { return notify->isChecked() != before; })) << "Space flipped the switch";
    // Window commands typed in the settings window must not touch the selected task.
    type({"t", "j", "ctrl+BackSpace"});
    type({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !settings.isVisible(); })) << "Esc closed the settings window";
    expectTaskUntouched();
}

TEST_F(KeysOnTheDesktop, SpaceAndReturnPressTheFocusedControlOfTheMainWindow)
{
    OpenedUrls opened;
    TopBar *bar = page()->topBar();
    AccountMenu *account = bar->accountMenu();
    QSignalSpy settingsAsked(account, &AccountMenu::settingsRequested);
    MenuRow *settingsRow = nullptr;
    // The section add field open for editing, if any.
    TaskListView *list = page()->taskList();
    // Returns the first section's inline add row that is currently editing, or nullptr when none
    // is.
    auto editingAdd = [list]() -> InlineAdd * {
        for (const QString &id : list->listModel()->sectionIds())
            if (InlineAdd *add = list->inlineAdd(id); add && add->editing())
                return add;
        return nullptr;
    };

    // Each case gets its control, tells whether the key pressed it, and undoes the press so the
    // next key starts from the same state.
    struct Case
    {
        const char *name;
        std::function<QWidget *()> control;
        std::function<bool()> pressed;
        std::function<void()> undo;
    };
    const QList<Case> cases{
        {"draft button", [&] { return page()->draftButton(); }, [&] { return window->model()->mirvonOpen(); },
         [&] { window->model()->setMirvonOpen(false); }},
        {"top bar link", [&] { return bar->entry(QStringLiteral("OKRs")); }, [&] { return opened.urls.size() == 1; },
         [&] { opened.urls.clear(); }},
        {"account menu button", [&] { return account; }, [&] { return account->isOpen(); },
         [&] { account->menu()->close(); }},
        {"account menu row",
         [&] {
             // The account menu must be open for its Settings row to be found and focused.
             account->toggleOpen();
             for (MenuRow *row : account->menu()->findChildren<MenuRow *>())
                 if (row->accessibleName() == "Settings")
                     settingsRow = row;
             return settingsRow;
         },
         [&] { return settingsAsked.count() == 1; }, [&] { settingsAsked.clear(); }},
        {"inline add row reached with Tab from the list",
         [&]() -> QWidget * {
             list->itemView()->setFocus(Qt::TabFocusReason);
             if (!waitUntil([&] { return list->itemView()->hasFocus(); }))
                 return nullptr;
             // Past the section tabs that collapse, to the first add row.
             for (int stops = 0; stops < 8 && !list->itemView()->keyedAddRow(); ++stops) {
                 const std::optional<QString> from = list->itemView()->keyedRow();
                 type({"Tab"});
                 if (!waitUntil([&] { return list->itemView()->keyedRow() && list->itemView()->keyedRow() != from; }))
                     return nullptr;
             }
             return list->itemView()->keyedAddRow() ? QApplication::focusWidget() : nullptr;
         },
         [&] { return editingAdd() != nullptr; }, [&] { editingAdd()->cancel(); }},
    };
    // Each control is pressed once with space and once with Return. It is fetched again for each
    // key, since the undo may have closed its menu or moved the focus.
    for (const Case &c : cases) {
        for (const char *key : {"space", "Return"}) {
            SCOPED_TRACE(std::string(c.name) + " " + key);
            QWidget *control = c.control();
            ASSERT_NE(control, nullptr);
            ASSERT_TRUE(waitUntil([&] { return control->isVisible() && control->window()->isActiveWindow(); }));
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); }));
            type({QString::fromLatin1(key)});
            EXPECT_TRUE(waitUntil(c.pressed)) << "the key pressed the control";
            expectTaskUntouched();
            c.undo();
            // Popups and menus may have taken activation, so the main window is activated again
            // before the next key.
            ASSERT_TRUE(activate(window.get()));
        }
    }
}

TEST_F(KeysOnTheDesktop, WithTheTaskListFocusedTheKeysActOnTheSelectedTask)
{
    // The window opened with the keyboard on the list.
    ASSERT_EQ(QApplication::focusWidget(), page()->taskList()->itemView());

    // t writes t1's todayDate and keeps the selection on t1.
    type({"t"});
    EXPECT_TRUE(waitUntil([&] {
        return read(tasksPath + "t1").data.value("todayDate") == docdb::Value(QStringLiteral("2026-03-11"));
    }));
    EXPECT_EQ(window->model()->selectedId(), "t1");

    // space completes t1 and moves the selection to the next task, t2.
    type({"space"});
    EXPECT_TRUE(waitUntil([&] { return read(tasksPath + "t1").data.value("done") == docdb::Value(true); }));
    EXPECT_EQ(window->model()->selectedId(), "t2");

    // Return opens the sheet on t2. Escape then closes only the sheet, leaving t2 selected with
    // the main window active again.
    type({"Return"});
    ASSERT_TRUE(waitUntil([&] { return window->sheet() != nullptr && window->sheet()->isVisible(); }));
    EXPECT_EQ(window->model()->openTaskId(), "t2");
    type({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return !window->model()->openTaskId() && QApplication::activeWindow() == window.get(); }));
    EXPECT_EQ(window->model()->selectedId(), "t2") << "Esc closed the sheet only";

    // ctrl+BackSpace deletes t2's document, moves the selection to t3, and leaves t3's document in
    // place.
    type({"ctrl+BackSpace"});
    EXPECT_TRUE(waitUntil([&] { return !read(tasksPath + "t2").exists; }));
    EXPECT_EQ(window->model()->selectedId(), "t3");
    EXPECT_TRUE(read(tasksPath + "t3").exists);
}

} // namespace

#include "KeysOnTheDesktopTest.moc"
