// The key monitor on real, active offscreen windows: presses go through the
// window system path (shortcut override, then the key press to the focus
// widget), as typed keys do.
#include "WindowFixtures.h"

#include "AppCommands.h"
#include "AppEnvironment.h"
#include "KeyMonitor.h"
#include "UIState.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A focusable area that keeps the keys it was given, like the task list;
// the modifier keys pressed on their own are left out.
class KeySink : public QWidget
{
public:
    explicit KeySink(QWidget *parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            received.append(event->key());
    }
};

struct TestWindow
{
    explicit TestWindow(const QString &title, QWidget *parent = nullptr)
        : window(parent ? static_cast<QWidget *>(new QDialog(parent)) : new QMainWindow), owned(parent ? nullptr : window)
    {
        window->setWindowTitle(title);
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        sink = new KeySink;
        field = new QLineEdit;
        readOnly = new QLineEdit(QStringLiteral("read only"));
        readOnly->setReadOnly(true);
        column->addWidget(sink);
        column->addWidget(field);
        column->addWidget(readOnly);
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            main->setCentralWidget(central);
        } else {
            auto *layout = new QVBoxLayout(window);
            layout->addWidget(central);
        }
        window->resize(400, 300);
    }
    bool activate()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    QWidget *window;
    std::unique_ptr<QWidget> owned;
    KeySink *sink;
    QLineEdit *field;
    QLineEdit *readOnly;
};

class KeyMonitorTest : public ::testing::Test
{
protected:
    std::unique_ptr<KeyMonitor> monitor()
    {
        return std::make_unique<KeyMonitor>(KeyMonitor::isMainWindow, [this](Key key) {
            handled.append(key);
            return accept;
        });
    }
    QList<Key> handled;
    bool accept = true;
};

} // namespace

TEST_F(KeyMonitorTest, CommandsOutsideTextFieldsAreTakenAndSwallowed)
{
    TestWindow main(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    auto keys = monitor();
    main.sink->setFocus();
    main.press(Qt::Key_J);
    main.press(Qt::Key_Down);
    main.press(Qt::Key_Backspace);
    main.press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(handled, (QList<Key>{Key::down, Key::down, Key::remove}));
    EXPECT_EQ(main.sink->received, QList<int>{Qt::Key_Backspace}) << "only the plain Backspace is no command";

    // A read-only field takes no typing, so the commands go on working there.
    main.readOnly->setFocus();
    main.press(Qt::Key_Space);

    // A command the handler declines goes on to the focus widget, and on up
    // to its window when the widget ignores it too: the handler is asked once.
    accept = false;
    main.press(Qt::Key_Up);
    main.sink->setFocus();
    main.press(Qt::Key_Down);
    EXPECT_EQ(handled, (QList<Key>{Key::down, Key::down, Key::remove, Key::space, Key::up, Key::down}));
    EXPECT_EQ(main.sink->received, (QList<int>{Qt::Key_Backspace, Qt::Key_Down}));
}

TEST_F(KeyMonitorTest, AnEditableFieldKeepsEveryKeyButCtrlNAndCtrlK)
{
    TestWindow main(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    auto keys = monitor();
    main.field->setFocus();
    for (Qt::Key key : {Qt::Key_J, Qt::Key_K, Qt::Key_Space, Qt::Key_T, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Up})
        main.press(key);
    main.press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(main.field->text(), "jk ") << "the field's own Ctrl+Backspace takes back the last word";

    main.field->setText(QStringLiteral("ship the deck"));
    main.field->setCursorPosition(0);
    main.press(Qt::Key_K, Qt::ControlModifier);
    main.press(Qt::Key_N, Qt::ControlModifier);
    main.press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(handled, (QList<Key>{Key::cmdK, Key::cmdN, Key::cmdK}));
    // Swallowed: on X11 desktops the field's own Ctrl+K cuts the line after
    // the cursor.
    EXPECT_EQ(main.field->text(), "ship the deck");
}

TEST_F(KeyMonitorTest, ActsOnlyInTheActiveMainWindowOrItsChildWindows)
{
    TestWindow main(QStringLiteral("Mirvon"));
    TestWindow other(QStringLiteral("Mirvon Settings"));
    ASSERT_TRUE(main.activate());
    auto keys = monitor();

    ASSERT_TRUE(other.activate());
    other.sink->setFocus();
    other.press(Qt::Key_J);
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(other.sink->received, QList<int>{Qt::Key_J});
    // A press delivered to the main window while another window is active.
    QTest::keyClick(main.sink, Qt::Key_J);
    EXPECT_TRUE(handled.isEmpty());

    TestWindow sheet(QStringLiteral("Task"), main.window);
    ASSERT_TRUE(sheet.activate());
    sheet.sink->setFocus();
    sheet.press(Qt::Key_Escape);
    EXPECT_EQ(handled, QList<Key>{Key::escape});

    EXPECT_TRUE(KeyMonitor::isMainWindow(main.window));
    EXPECT_TRUE(KeyMonitor::isMainWindow(sheet.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(other.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(nullptr));
}

TEST_F(KeyMonitorTest, StopsWhenDropped)
{
    TestWindow main(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    main.sink->setFocus();
    {
        auto keys = monitor();
        main.press(Qt::Key_J);
    }
    main.press(Qt::Key_J);
    EXPECT_EQ(handled, QList<Key>{Key::down});
    EXPECT_EQ(main.sink->received, QList<int>{Qt::Key_J});
}

TEST_F(KeyMonitorTest, OneCtrlKIsOneFocusRequestBesideTheTasksMenu)
{
    UIState ui;
    TestWindow main(QStringLiteral("Mirvon"));
    TestWindow other(QStringLiteral("Mirvon Settings"));
    // The app's Tasks menu binds Ctrl+N and Ctrl+K app-wide.
    AppEnvironment environment;
    environment.ui = &ui;
    AppCommands::addTo(static_cast<QMainWindow *>(main.window)->menuBar(), environment);
    ASSERT_TRUE(main.activate());
    KeyMonitor keys(KeyMonitor::isMainWindow, [&](Key key) {
        handled.append(key);
        ui.requestFocus(key == Key::cmdK ? UIState::Target::search : UIState::Target::composer);
        return true;
    });

    // In the main window the press reaches the window's own handler, once,
    // and the menu's shortcut stays quiet.
    main.sink->setFocus();
    main.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ui.focusRequest(), (UIState::FocusRequest{UIState::Target::search, 1}));
    main.field->setFocus();
    main.press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ui.focusRequest(), (UIState::FocusRequest{UIState::Target::composer, 2}));
    EXPECT_EQ(handled, (QList<Key>{Key::cmdK, Key::cmdN}));

    // Outside it the menu alone answers.
    ASSERT_TRUE(other.activate());
    other.sink->setFocus();
    other.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(handled.size(), 2);
    EXPECT_EQ(ui.focusRequest(), (UIState::FocusRequest{UIState::Target::search, 3}));
}
