// The key monitor on real, active offscreen windows: presses go through the
// window system path (shortcut override, then the key press to the focus
// widget), as typed keys do.
#include "WindowFixtures.h"

#include "AppCommands.h"
#include "AppEnvironment.h"
#include "HandButton.h"
#include "KeyMonitor.h"
#include "MenuRow.h"
#include "Segmented.h"
#include "SymbolButton.h"
#include "UIState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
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

// The keys a widget was sent, seen after the application's filters.
class KeysSeen : public QObject
{
public:
    explicit KeysSeen(QWidget *widget) { widget->installEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

template<typename T>
T *readOnly(T *widget)
{
    widget->setReadOnly(true);
    return widget;
}

QComboBox *combo(bool editable)
{
    auto *box = new QComboBox;
    box->addItems({QStringLiteral("one"), QStringLiteral("two")});
    box->setEditable(editable);
    return box;
}

const QList<Key> allKeys{Key::up, Key::down, Key::space, Key::enter, Key::cmdEnter,
                         Key::remove, Key::escape, Key::today, Key::cmdN, Key::cmdK};

// The activity test the main window gives its monitor, for `main`.
KeyMonitor::ActiveTest mainWindowTest(const QWidget *main)
{
    return [main](const QWidget *window) { return KeyMonitor::isMainWindow(window, main); };
}

class KeyMonitorTest : public ::testing::Test
{
protected:
    std::unique_ptr<KeyMonitor> monitor(const TestWindow &main)
    {
        return std::make_unique<KeyMonitor>(mainWindowTest(main.window), [this](Key key) {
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
    auto keys = monitor(main);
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
    auto keys = monitor(main);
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
    // Windows of their own may carry the main window's title too.
    TestWindow other(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    auto keys = monitor(main);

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
    // A press sent to the main window's focus while its sheet is active (as
    // Qt sends the shortcut check on some desktops) is not the sheet's.
    QTest::keyClick(main.sink, Qt::Key_J);
    EXPECT_EQ(handled, QList<Key>{Key::escape});

    TestWindow otherSheet(QStringLiteral("Mirvon"), other.window);
    EXPECT_TRUE(KeyMonitor::isMainWindow(main.window, main.window));
    EXPECT_TRUE(KeyMonitor::isMainWindow(sheet.window, main.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(other.window, main.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(otherSheet.window, main.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(nullptr, main.window));
    EXPECT_FALSE(KeyMonitor::isMainWindow(main.window, nullptr));
}

TEST_F(KeyMonitorTest, WhileAPopupIsUpItAloneReceivesKeys)
{
    TestWindow main(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    auto keys = monitor(main);
    main.sink->setFocus();

    // A popup of the app's own, as the tray popover is: Qt leaves the main
    // window active under it, and its keys are its own.
    QWidget popup(nullptr, Qt::Popup);
    popup.setWindowTitle(QStringLiteral("Mirvon"));
    auto *inPopup = new KeySink(&popup);
    popup.resize(200, 100);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    inPopup->setFocus();
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_T, Qt::Key_Return})
        QTest::keyClick(popup.windowHandle(), key);
    QTest::keyClick(popup.windowHandle(), Qt::Key_Backspace, Qt::ControlModifier);
    // The same keys sent to the main window's focus meanwhile.
    QTest::keyClick(main.sink, Qt::Key_Space);
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(inPopup->received, (QList<int>{Qt::Key_Space, Qt::Key_T, Qt::Key_Return, Qt::Key_Backspace}));
    popup.close();

    // A popup of the main window's own (its draft popover) keeps the commands.
    QWidget draft(main.sink, Qt::Popup);
    auto *inDraft = new KeySink(&draft);
    draft.resize(200, 100);
    draft.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&draft));
    inDraft->setFocus();
    QTest::keyClick(draft.windowHandle(), Qt::Key_T);
    EXPECT_EQ(handled, QList<Key>{Key::today});
    draft.close();
}

TEST(KeyMonitorFocus, OnlyTheWindowLevelGivesEveryKeyToTheHandler)
{
    using Kind = KeyMonitor::FocusKind;
    QWidget window;
    auto *segmented = new Segmented({{QStringLiteral("a"), QStringLiteral("A"), std::nullopt},
                                     {QStringLiteral("b"), QStringLiteral("B"), std::nullopt}},
                                    false, &window);
    struct Case
    {
        const char *name;
        QWidget *focus;
        Kind kind;
    } cases[] = {
        {"no focus", nullptr, Kind::window},
        {"plain widget", new QWidget, Kind::window},
        {"item view", new QListView, Kind::window},
        {"read-only field", readOnly(new QLineEdit), Kind::window},
        {"read-only editor", readOnly(new QTextEdit), Kind::window},
        {"field", new QLineEdit, Kind::text},
        {"editor", new QTextEdit, Kind::text},
        {"plain editor", new QPlainTextEdit, Kind::text},
        {"spin box", new QSpinBox, Kind::text},
        {"date field", new QDateEdit, Kind::text},
        {"editable combo box", combo(true), Kind::text},
        {"read-only spin box", readOnly(new QSpinBox), Kind::control},
        {"read-only date field", readOnly(new QDateEdit), Kind::control},
        {"combo box", combo(false), Kind::control},
        {"push button", new QPushButton(QStringLiteral("OK")), Kind::control},
        {"check box", new QCheckBox(QStringLiteral("Done")), Kind::control},
        {"slider", new QSlider, Kind::control},
        {"hand button", new HandButton, Kind::control},
        {"symbol button", new SymbolButton(QStringLiteral("xmark"), 9, {20, 20}), Kind::control},
        {"menu row", new MenuRow(false), Kind::control},
        {"segmented control", segmented, Kind::control},
        {"segment", segmented->findChild<HandButton *>(), Kind::control},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.focus && !c.focus->parent())
            c.focus->setParent(&window);
        EXPECT_EQ(KeyMonitor::focusKind(c.focus), c.kind);
        for (Key key : allKeys) {
            SCOPED_TRACE(int(key));
            const bool menuCommand = key == Key::cmdN || key == Key::cmdK;
            EXPECT_EQ(KeyMonitor::reachesHandler(key, c.focus), menuCommand || c.kind == Kind::window);
        }
    }
}

TEST_F(KeyMonitorTest, AFocusedControlKeepsSpaceAndReturnAndTheMenuCommandsStillRun)
{
    TestWindow main(QStringLiteral("Mirvon"));
    auto *column = static_cast<QVBoxLayout *>(static_cast<QMainWindow *>(main.window)->centralWidget()->layout());
    auto *hand = new HandButton;
    hand->setFocusPolicy(Qt::TabFocus);
    hand->setFixedSize(40, 20);
    auto *row = new MenuRow(false);
    auto *push = new QPushButton(QStringLiteral("OK"));
    auto *check = new QCheckBox(QStringLiteral("Done"));
    auto *box = combo(false);
    auto *segmented = new Segmented({{QStringLiteral("a"), QStringLiteral("A"), std::nullopt},
                                     {QStringLiteral("b"), QStringLiteral("B"), std::nullopt}},
                                    false);
    segmented->setSelection(QStringLiteral("a"));
    auto *segment = segmented->findChildren<HandButton *>().value(1);
    for (QWidget *w : std::initializer_list<QWidget *>{hand, row, push, check, box, segmented})
        column->addWidget(w);
    ASSERT_TRUE(main.activate());
    auto keys = monitor(main);

    struct Case
    {
        const char *name;
        QWidget *control;
        std::function<bool()> pressed; // after Space and Return; none for the combo box, whose list opens
    };
    QSignalSpy handClicks(hand, &QAbstractButton::clicked);
    QSignalSpy rowClicks(row, &QAbstractButton::clicked);
    QSignalSpy segmentClicks(segment, &QAbstractButton::clicked);
    QSignalSpy pushClicks(push, &QAbstractButton::clicked);
    const QList<Case> cases{
        {"hand button", hand, [&] { return handClicks.count() == 2; }},
        {"menu row", row, [&] { return rowClicks.count() == 2; }},
        {"segment", segment, [&] { return segmentClicks.count() == 2 && segmented->selection() == "b"; }},
        // Stock buttons outside a dialog take Space only, as Qt has them.
        {"push button", push, [&] { return pushClicks.count() == 1; }},
        {"check box", check, [&] { return check->isChecked(); }},
        {"combo box", box, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeysSeen seen(c.control);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.control);
        main.press(Qt::Key_Space);
        QWidget *list = QApplication::activePopupWidget();
        // Return goes to the combo box's list while it is open.
        QTest::keyClick((list ? list : main.window)->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(handled.isEmpty());
        EXPECT_EQ(seen.keys.value(0), Qt::Key_Space);
        if (c.pressed) {
            EXPECT_TRUE(c.pressed());
            EXPECT_EQ(seen.keys, (QList<int>{Qt::Key_Space, Qt::Key_Return}));
        } else {
            EXPECT_NE(list, nullptr) << "Space opens the list";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Return picks from it and closes it";
        }
    }

    // On a focused control the other commands do nothing either, but the
    // menu's two chords are the window's.
    push->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_T, Qt::Key_J, Qt::Key_Escape})
        main.press(key);
    main.press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(handled.isEmpty());
    main.press(Qt::Key_N, Qt::ControlModifier);
    main.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(handled, (QList<Key>{Key::cmdN, Key::cmdK}));
}

TEST_F(KeyMonitorTest, StopsWhenDropped)
{
    TestWindow main(QStringLiteral("Mirvon"));
    ASSERT_TRUE(main.activate());
    main.sink->setFocus();
    {
        auto keys = monitor(main);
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
    KeyMonitor keys(mainWindowTest(main.window), [&](Key key) {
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
