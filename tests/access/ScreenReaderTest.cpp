// What a screen reader reads of each window, over the real AT-SPI bus with
// Debian's python3-pyatspi, as Orca reads it: every element that takes the
// focus or offers an action has a name; pickers are named by their labels;
// tooltips reach the reader as plain text; windows are frames or dialogs;
// segments and the check-in dots say which one is picked. Runs on a private
// desktop with the accessibility bus (with-accessibility.sh).
#include "ScreenReaderTree.h"

#include "AccessibleWindows.h"
#include "AgentMessage.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "Clock.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "MenuBarPopover.h"
#include "OrgStore.h"
#include "PopoverScene.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "SettingsView.h"
#include "SampleWindow.h"
#include "ShellFixture.h"
#include "TextPrinting.h"
#include "SignInWindow.h"
#include "TaskSheet.h"
#include "TestAuth.h"
#include "ThemedApplication.h"
#include "UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString showing = QStringLiteral("showing");

// As the program does, before the application exists.
const bool windowsRead = (AccessibleWindows::install(), true);

// Scroll bars are read by their role and value, as in every app.
// Qt 6.4's bridge has no "checkable" state: a button that can be checked
// reads as a toggle button (or says it is checkable on later versions).
bool checkable(const ScreenReaderNode &node)
{
    static const QStringList roles{QStringLiteral("toggle button"), QStringLiteral("radio button"),
                                   QStringLiteral("check box")};
    return node.has(QStringLiteral("checkable")) || roles.contains(node.role);
}

bool reached(const ScreenReaderNode &node)
{
    return node.has(showing) && node.role != QLatin1String("scroll bar")
        && (node.has(QStringLiteral("focusable")) || !node.actions.isEmpty());
}

// Everything a window shows that the reader cannot tell apart, each line the
// element's path from the window.
QStringList faultsOf(const ScreenReaderNode &window)
{
    QStringList faults;
    // A message box reads as an alert, a kind of dialog.
    static const QStringList windowRoles{QStringLiteral("frame"), QStringLiteral("dialog"), QStringLiteral("alert")};
    if (!windowRoles.contains(window.role))
        faults.append(QStringLiteral("window '%1' is a %2, not a frame or dialog").arg(window.name, window.role));
    if (window.name.trimmed().isEmpty())
        faults.append(QStringLiteral("a %1 window has no title").arg(window.role));
    static const QRegularExpression markup(QStringLiteral("<\\s*/?\\s*(qt|p|span|b|i|br|html)\\b"));
    window.visit([&](const ScreenReaderNode &node, const QString &path) {
        if (reached(node) && node.spokenName().trimmed().isEmpty()) {
            // Where it is, by the first text inside it.
            const auto inside = node.findAll([](const ScreenReaderNode &n) { return !n.name.isEmpty(); });
            faults.append(path + QStringLiteral(": takes the focus or acts (%1), and has no name").arg(node.actions.join(QLatin1Char(',')))
                          + (inside.isEmpty() ? QString() : QStringLiteral(" (around '%1')").arg(inside[0].name)));
        }
        if (node.role == QLatin1String("combo box") && node.has(showing)) {
            const bool labelled = std::any_of(node.labelledBy.begin(), node.labelledBy.end(),
                                              [](const QString &l) { return !l.trimmed().isEmpty(); });
            if (!labelled)
                faults.append(path + QStringLiteral(": a picker with no label"));
        }
        if (markup.match(node.description).hasMatch() || markup.match(node.name).hasMatch())
            faults.append(path + QStringLiteral(": markup read aloud: ") + node.description);
    });
    return faults;
}

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The one window on screen titled `title`, read now.
std::optional<ScreenReaderNode> readWindow(const QString &title)
{
    settle();
    // Qt's bridge tells the bus of new windows as they map; a window the
    // bus does not list yet is read again.
    QStringList seen;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ScreenReaderTree tree = ScreenReaderTree::read();
        seen.clear();
        for (const ScreenReaderNode &window : tree.windows)
            seen.append(QStringLiteral("%1 '%2' [%3]").arg(window.role, window.name, window.states.join(QLatin1Char(' '))));
        if (!tree.error.isEmpty()) {
            ADD_FAILURE() << qPrintable(tree.error);
            return std::nullopt;
        }
        for (const ScreenReaderNode &window : tree.shownWindows())
            if (window.name == title)
                return window;
        QTest::qWait(100);
    }
    ADD_FAILURE() << "no window titled '" << qPrintable(title) << "' on the accessibility bus; it lists "
                  << qPrintable(seen.join(QStringLiteral(", ")));
    return std::nullopt;
}

// The elements inside `window` named `name`.
QList<ScreenReaderNode> named(const ScreenReaderNode &window, const QString &name)
{
    QList<ScreenReaderNode> found;
    for (const ScreenReaderNode &child : window.children)
        found += child.findAll([&](const ScreenReaderNode &n) { return n.name == name && n.has(showing); });
    return found;
}

class ScreenReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(windowsRead);
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "Qt's bridge did not reach the accessibility bus";
    }

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    ThemedApplication themed;
};

TEST_F(ScreenReader, MainWindowInEachViewNamesEveryControlAndItsPickedView)
{
    SampleWindow sample;
    Shell &shell = sample.shell;
    MainWindowView &window = sample.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        MainWindow::ListView view;
        QString segment;
    };
    const Case cases[] = {{MainWindow::ListView::dates, QStringLiteral("Dates")},
                          {MainWindow::ListView::tags, QStringLiteral("By tag")},
                          {MainWindow::ListView::completed, QStringLiteral("Completed")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.segment));
        window.model()->setView(c.view);
        const auto read = readWindow(window.windowTitle());
        ASSERT_TRUE(read);
        EXPECT_EQ(faultsOf(*read), QStringList());
        for (const Case &other : cases) {
            const QList<ScreenReaderNode> segment = named(*read, other.segment);
            ASSERT_EQ(segment.size(), 1) << "segment " << qPrintable(other.segment);
            EXPECT_TRUE(checkable(segment[0])) << qPrintable(other.segment) << " reads as " << qPrintable(segment[0].role) << " "
                                           << qPrintable(segment[0].states.join(QLatin1Char(' ')));
            EXPECT_EQ(segment[0].has(QStringLiteral("checked")), other.view == c.view) << qPrintable(other.segment);
            // The chosen one is the group's Tab stop; the arrows reach the others.
            EXPECT_EQ(segment[0].has(QStringLiteral("focusable")), other.view == c.view) << qPrintable(other.segment);
        }
        // The scope and the draft button say what they are.
        const auto scope = read->findAll([](const ScreenReaderNode &n) { return n.name.startsWith(QLatin1String("Mine (")); });
        ASSERT_EQ(scope.size(), 1);
        EXPECT_TRUE(checkable(scope[0]));
        EXPECT_TRUE(scope[0].has(QStringLiteral("focusable")));
        // The draft button says what it opens, not the app's name.
        const auto draft = read->findAll([](const ScreenReaderNode &n) {
            return n.description == QLatin1String("Today's draft") && n.has(showing);
        });
        ASSERT_EQ(draft.size(), 1);
        EXPECT_EQ(draft[0].name, QStringLiteral("Today's draft"));
    }
    // A proposal's button says which task it adds.
    window.model()->setView(MainWindow::ListView::dates);
    const auto read = readWindow(window.windowTitle());
    ASSERT_TRUE(read);
    QStringList proposals;
    for (const AgentMessage &message : shell.inbox.messages())
        for (const AgentMessage::Proposal &proposal : message.tasks)
            proposals.append(proposal.text);
    const auto adds = read->findAll([](const ScreenReaderNode &n) {
        return n.role.contains(QLatin1String("button")) && n.name.startsWith(QLatin1String("Add task: "));
    });
    ASSERT_FALSE(adds.isEmpty()) << "no proposal's button names its task";
    for (const ScreenReaderNode &add : adds)
        EXPECT_TRUE(proposals.contains(add.name.mid(QStringLiteral("Add task: ").size()))) << qPrintable(add.name);
}

TEST_F(ScreenReader, TaskSheetNamesEveryFieldAndPickerByItsLabel)
{
    SampleWindow sample;
    Shell &shell = sample.shell;
    MainWindowView &window = sample.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.model()->openTask(shell.tasks.open().at(0).id);
    settle();
    ASSERT_TRUE(window.sheet());
    const auto read = readWindow(window.sheet()->windowTitle());
    ASSERT_TRUE(read);
    EXPECT_EQ(faultsOf(*read), QStringList());
    for (const QString &label : {QStringLiteral("Repeat"), QStringLiteral("Priority"), QStringLiteral("Effort")}) {
        const auto pickers = read->findAll([&](const ScreenReaderNode &n) {
            return n.role == QLatin1String("combo box") && n.labelledBy.contains(label);
        });
        EXPECT_EQ(pickers.size(), 1) << "no picker labelled " << qPrintable(label);
    }
}

TEST_F(ScreenReader, PopoverNamesItsRowsButtonsAndPickedDots)
{
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    scene.popover->showFor(scene.icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scene.popover.get()));
    CheckInCard *card = scene.popover->findChild<CheckInCard *>();
    ASSERT_TRUE(card) << "the sample day has key results to check in";
    CheckInRow *row = card->row(QStringLiteral("k2"));
    ASSERT_TRUE(row);
    row->pick(QStringLiteral("red"));
    const auto read = readWindow(scene.popover->windowTitle());
    ASSERT_TRUE(read);
    EXPECT_EQ(faultsOf(*read), QStringList());

    // Each dot names its key result and its confidence; the picked one is checked.
    const auto dots = read->findAll([](const ScreenReaderNode &n) {
        return n.has(QStringLiteral("focusable")) && n.has(showing) && !n.name.startsWith(QLatin1String("Save "))
            && (n.name.contains(QLatin1String("On track")) || n.name.contains(QLatin1String("At risk"))
            || n.name.contains(QLatin1String("Off track")));
    });
    ASSERT_FALSE(dots.isEmpty());
    int checked = 0;
    for (const ScreenReaderNode &dot : dots) {
        EXPECT_TRUE(checkable(dot)) << qPrintable(dot.name) << " " << qPrintable(dot.role) << " " << qPrintable(dot.states.join(QLatin1Char(' ')));
        EXPECT_NE(dot.name, QStringLiteral("On track")) << "a dot does not name its key result";
        EXPECT_NE(dot.name, QStringLiteral("At risk")) << "a dot does not name its key result";
        EXPECT_NE(dot.name, QStringLiteral("Off track")) << "a dot does not name its key result";
        if (dot.has(QStringLiteral("checked"))) {
            ++checked;
            EXPECT_TRUE(dot.name.contains(QLatin1String("Off track"))) << qPrintable(dot.name);
        }
    }
    QStringList heard;
    for (const ScreenReaderNode &dot : dots)
        heard.append(dot.name + QStringLiteral(" [") + dot.states.join(QLatin1Char(' ')) + QLatin1Char(']'));
    EXPECT_EQ(checked, 1) << "the picked dot reads as checked, and only it: " << qPrintable(heard.join(QStringLiteral("; ")));
}

TEST_F(ScreenReader, QuickAddNamesItsField)
{
    TaskStore tasks;
    QuickAddPanel *panel = nullptr;
    QuickAddPanel owner([&]() -> QWidget * {
        auto *view = new QuickAddView(QuickAddView::Context{&tasks, [] { return true; }});
        QObject::connect(view, &QuickAddView::hideRequested, panel, &QuickAddPanel::hide);
        return view;
    });
    panel = &owner;
    panel->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isShown(); }, 5000));
    const auto read = readWindow(QStringLiteral("Quick Add"));
    ASSERT_TRUE(read);
    EXPECT_EQ(faultsOf(*read), QStringList());
    const auto fields = read->findAll([](const ScreenReaderNode &n) { return n.has(QStringLiteral("editable")); });
    ASSERT_EQ(fields.size(), 1);
    EXPECT_FALSE(fields[0].name.isEmpty());

    // An add the store refuses (no org is open) is told as an alert.
    auto *field = panel->content()->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("buy milk"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto after = readWindow(QStringLiteral("Quick Add"));
    ASSERT_TRUE(after);
    const auto alerts = after->findAll([](const ScreenReaderNode &n) { return n.role == QLatin1String("alert") && n.has(showing); });
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].name.startsWith(QLatin1String("Not added"))) << qPrintable(alerts[0].name);
}

TEST_F(ScreenReader, SettingsNamesTheOrgPickerByItsLabel)
{
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", "birch.example"}});
    orgs.setSelectedOrgId(QStringLiteral("b"));
    SettingsView settings(&auth.service, &orgs, &UserDefaults::shared(),
                          LaunchAtLogin(QStringLiteral("mirvon-a11y-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const auto read = readWindow(settings.windowTitle());
    ASSERT_TRUE(read);
    EXPECT_EQ(faultsOf(*read), QStringList());
    const auto pickers = read->findAll([](const ScreenReaderNode &n) { return n.role == QLatin1String("combo box"); });
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0].name, QStringLiteral("Birch")) << "the picker reads its value";
    EXPECT_FALSE(pickers[0].labelledBy.isEmpty());
}

TEST_F(ScreenReader, AboutBoxIsADialogWithNamedButtons)
{
    Shell shell;
    MainWindowView window(shell.environment());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction *about = nullptr;
    for (QAction *action : window.menuBar()->findChildren<QAction *>())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("About Mirvon"))
            about = action;
    ASSERT_TRUE(about);
    bool read = false;
    // The box runs its own event loop: it is read, and closed, from inside it.
    QTimer::singleShot(0, &window, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        // The box bears the window's title: only it is left on screen.
        window.hide();
        const auto tree = readWindow(box->windowTitle());
        read = true;
        box->close();
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->role, QStringLiteral("dialog"));
        EXPECT_EQ(faultsOf(*tree), QStringList());
    });
    about->trigger();
    EXPECT_TRUE(read);
}

TEST_F(ScreenReader, SignInWindowNamesItsFieldsAndClose)
{
    TestAuth auth;
    SignInWindow window(auth.service);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *email = window.findChild<QPushButton *>(QStringLiteral("useEmailButton"));
    ASSERT_TRUE(email);
    email->click();
    auth.service.signOut(QStringLiteral("Your session ended. Sign in again."));
    const auto read = readWindow(window.windowTitle());
    ASSERT_TRUE(read);
    EXPECT_EQ(faultsOf(*read), QStringList());
    // The error reads as an alert, which a reader speaks as it shows.
    const auto alerts = read->findAll([](const ScreenReaderNode &n) { return n.role == QLatin1String("alert") && n.has(showing); });
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].name, QStringLiteral("Your session ended. Sign in again."));
    const auto close = named(*read, QStringLiteral("Close"));
    ASSERT_EQ(close.size(), 1) << "the close button reads as Close";
    EXPECT_TRUE(close[0].has(QStringLiteral("focusable")));
    const auto fields = read->findAll([](const ScreenReaderNode &n) { return n.has(QStringLiteral("editable")) && n.has(showing); });
    ASSERT_EQ(fields.size(), 2);
    for (const ScreenReaderNode &field : fields)
        EXPECT_FALSE(field.name.isEmpty());
}

} // namespace
