// The main window's task list as the X server shows it, on a private desktop
// with a window manager: after a search typed for real (xdotool) narrows the
// list, the pixels on screen are those of the list as it is now, whether the
// pointer rests over the list or outside the window; and so after a section
// is closed and opened again from the keyboard, once its card has moved.
#include "ShellFixture.h"

#include "DesktopPeer.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskListView.h"
#include "TaskPage.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Runs xdotool against the desktop the test runs on.
void xdotool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForFinished(20000)) << "xdotool did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

QStringList taskRows(const TaskItemModel &rows)
{
    QStringList ids;
    for (const TaskItem &item : rows.items())
        if (item.kind == TaskItem::Kind::task)
            ids.append(item.task->id);
    return ids;
}

class ListOnTheScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests look at a private X desktop: run them through ctest (tests/support/with-desktop.sh)";
        shell = std::make_unique<Shell>();
        shell->tasks.loadMock();
        window = std::make_unique<MainWindowView>(shell->environment());
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return QApplication::activeWindow() == window.get(); }))
            << "the window did not become active";
        ASSERT_NE(window->taskPage(), nullptr);
    }
    void TearDown() override
    {
        window.reset();
        shell.reset();
    }

    TaskItemView *list() const { return window->taskPage()->taskList()->itemView(); }
    // The scroll area's visible part, in the window's coordinates.
    QRect listArea() const
    {
        QWidget *viewport = window->taskPage()->scrollArea()->viewport();
        return QRect(viewport->mapTo(window.get(), QPoint(0, 0)), viewport->size());
    }
    // What the X server shows there.
    QImage onScreen() const
    {
        const QRect area = listArea();
        const QPoint at = window->mapToGlobal(area.topLeft());
        return window->screen()->grabWindow(0, at.x(), at.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The same part drawn afresh from the widgets as they are now.
    QImage drawnNow() const { return window->grab(listArea()).toImage().convertToFormat(QImage::Format_RGB32); }
    // Pixels of the two pictures that differ clearly (more than a rounding
    // step of antialiasing or of a gradient's dither).
    static int differing(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size())
            return a.width() * a.height();
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                count += qMax(qMax(qAbs(qRed(p[x]) - qRed(q[x])), qAbs(qGreen(p[x]) - qGreen(q[x]))),
                              qAbs(qBlue(p[x]) - qBlue(q[x])))
                    > 40;
        }
        return count;
    }
    bool screenIsCurrent() const
    {
        lastDifference = differing(onScreen(), drawnNow());
        return lastDifference == 0;
    }
    mutable int lastDifference = 0;

    std::unique_ptr<Shell> shell;
    std::unique_ptr<MainWindowView> window;
};

TEST_F(ListOnTheScreen, ANarrowingSearchLeavesOnlyTheMatchingRowsOnScreen)
{
    struct Case
    {
        const char *name;
        bool pointerOverList;
        const char *delayMs; // between keys
    };
    for (const Case &c : {Case{"pointer resting over the list", true, "60"},
                          Case{"pointer outside the window", false, "150"}}) {
        SCOPED_TRACE(c.name);
        window->model()->setQuery(QString());
        window->taskPage()->taskList()->setFocus();
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return taskRows(*list()->itemModel()).size() == 9; }))
            << taskRows(*list()->itemModel()).join(' ').toStdString();
        const QRect area = listArea();
        const QPoint pointer = c.pointerOverList ? window->mapToGlobal(area.center())
                                                 : window->screen()->geometry().bottomRight() - QPoint(2, 2);
        xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return QCursor::pos() == pointer; }));

        // The pointer stays where it is from here on. The first letter hides
        // the head group and lays the page out again; the rest only narrow
        // the list.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k"), QStringLiteral("w")});
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return window->model()->query() == "w"; }));
        // The comparison itself holds on a list at rest.
        if (!DesktopPeer::waitFor([&] { return screenIsCurrent(); })) {
            onScreen().save(QStringLiteral("list-on-screen.png"));
            drawnNow().save(QStringLiteral("list-drawn-now.png"));
            FAIL() << "the screen never matched the window drawn afresh: " << lastDifference << " pixels differ";
        }

        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QString::fromLatin1(c.delayMs), QStringLiteral("i"),
                 QStringLiteral("n")});
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return window->model()->query() == "win"; }))
            << window->model()->query().toStdString();
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return taskRows(*list()->itemModel()) == QStringList{"a1"}; }))
            << taskRows(*list()->itemModel()).join(' ').toStdString();
        if (!DesktopPeer::waitFor([&] { return screenIsCurrent(); }, 5000)) {
            onScreen().save(QStringLiteral("list-on-screen.png"));
            drawnNow().save(QStringLiteral("list-drawn-now.png"));
            FAIL() << "rows that left the list are still on screen: " << lastDifference
                   << " pixels differ (list-on-screen.png against list-drawn-now.png)";
        }
    }
}

TEST_F(ListOnTheScreen, ASectionClosedAndOpenedWithTheKeyboardIsOnScreenAsTheListHoldsIt)
{
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(DesktopPeer::waitFor([&] { return list()->hasFocus(); }));
    const QPoint away = window->screen()->geometry().bottomRight() - QPoint(2, 2);
    xdotool({QStringLiteral("mousemove"), QString::number(away.x()), QString::number(away.y())});
    // Tab reaches the first section's tab; Space closes it, and opens it.
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(DesktopPeer::waitFor([&] { return list()->keyedRow().has_value(); }));
    const QString tab = *list()->keyedRow();
    const QString group = list()->itemModel()->item(list()->itemModel()->rowOf(tab)).group;
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "closed" : "opened");
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return window->model()->collapsed().contains(group) == closing; }));
        ASSERT_TRUE(DesktopPeer::waitFor([&] {
            return list()->leavingRows() == 0 && list()->value(QStringLiteral("group"), group) == 1;
        })) << "the card's motion ends";
        if (!DesktopPeer::waitFor([&] { return screenIsCurrent(); }, 5000)) {
            onScreen().save(QStringLiteral("section-on-screen.png"));
            drawnNow().save(QStringLiteral("section-drawn-now.png"));
            FAIL() << "the screen is not the list as it is: " << lastDifference
                   << " pixels differ (section-on-screen.png against section-drawn-now.png)";
        }
    }
}

} // namespace
