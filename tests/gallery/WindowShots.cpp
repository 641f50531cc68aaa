// window_shots <folder>: pictures of the main window and the popover on the
// sample data, one PNG per state, at a fixed size and a pinned day, to be
// laid beside the same pictures taken from other code. Not a test: it checks
// nothing, it writes what it sees.
//
// Each state is reached the way a member reaches it, through the window's
// model and the mouse and keyboard, never through the list's own widgets, so
// the same program pictures any way of drawing the list:
// - a row to hover is found where selecting it changes the picture;
// - a section's add row is found through the accessibility tree by its name.
#include "Clock.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "OKRStore.h"
#include "SearchField.h"
#include "ShellFixture.h"
#include "TaskPage.h"
#include "Theme.h"
#include "ThemeStyle.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

const QSize windowSize(960, 1400);
// Long enough for every transition a state starts (fades, pops, collapse).
constexpr int settleMs = 900;

// The sample member's stores, as a run on sample data fills them: the
// window tests' stores with the sample orgs, tasks, messages, drafts and key
// results.
struct Scene
{
    Shell shell;
    OKRStore okrs;

    explicit Scene(bool withTasks = true)
    {
        shell.auth.setResolved(true);
        shell.orgs.setOrgs({Org{QStringLiteral("mock"), QStringLiteral("Northwind Labs"), QStringLiteral("northwind.example")},
                            Org{QStringLiteral("mock2"), QStringLiteral("Harbour Studio"), std::nullopt}});
        shell.orgs.setSelectedOrgId(QStringLiteral("mock"));
        if (withTasks) {
            shell.tasks.loadMock();
        } else {
            shell.tasks.applyOpenSnapshot(docdb::QuerySnapshot{});
            shell.tasks.applyDoneSnapshot(docdb::QuerySnapshot{});
        }
        shell.drafts.loadMock();
        shell.inbox.loadMock();
        okrs.loadMock();
    }

    AppEnvironment environment()
    {
        AppEnvironment env = shell.environment();
        env.okrs = &okrs;
        return env;
    }
};

void settle()
{
    QTest::qWait(settleMs);
}

// The smallest rectangle holding every pixel that differs; empty when none does.
QRect difference(const QImage &a, const QImage &b)
{
    QRect changed;
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), a.size());
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if (l[x] != r[x])
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// Where a task's row is drawn in the window: the part of the picture that
// its selection changes. Leaves the task unselected and its row where the
// selection scrolled it.
std::optional<QRect> rowRect(MainWindowView &window, const QString &taskId)
{
    MainWindow *model = window.model();
    // Without the keyboard focus: a focused list also rings the row the
    // keyboard would take without a selection.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // A new selection scrolls its row to the centre: once there, selecting
    // it again changes nothing but the row.
    model->setSelectedId(taskId);
    settle();
    model->setSelectedId(std::nullopt);
    settle();
    const QImage plain = window.grab().toImage();
    model->setSelectedId(taskId);
    settle();
    const QImage selected = window.grab().toImage();
    model->setSelectedId(std::nullopt);
    settle();
    // A selection that scrolled the list moves everything: no row to point at.
    if (!difference(plain, window.grab().toImage()).isEmpty())
        return std::nullopt;
    const QRect row = difference(plain, selected);
    if (row.isEmpty() || row.height() > window.height() / 3)
        return std::nullopt;
    return row;
}

void collect(QAccessibleInterface *node, const QString &name, QList<QRect> &found, int depth = 0)
{
    if (!node || depth > 40)
        return;
    if (node->text(QAccessible::Name) == name && !node->state().invisible)
        found.append(node->rect());
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), name, found, depth + 1);
}

QRect screenRect(const QWidget *widget)
{
    return widget ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
}

// The items of the item views inside the widget shown with the text, in
// each view's order: where a list paints its rows, the rows are no widgets.
void collectItems(QWidget *inside, const QString &name, QList<QRect> &found)
{
    for (QAbstractItemView *view : inside->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model || !view->isVisible() || model->rowCount() == 0)
            continue;
        const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, name, -1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        for (const QModelIndex &hit : hits) {
            const QRect rect = view->visualRect(hit);
            if (rect.isValid() && view->viewport()->rect().intersects(rect))
                found.append(QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
        }
    }
}

// The screen rectangles of the elements with the name inside the widget and
// outside `besides`: accessible elements in the tree's order, then the items
// of item views.
QList<QRect> accessibleRects(QWidget *inside, const QWidget *besides, const QString &name)
{
    QList<QRect> found;
    collect(QAccessible::queryAccessibleInterface(inside), name, found);
    collectItems(inside, name, found);
    const QRect area = screenRect(inside);
    const QRect skipped = screenRect(besides);
    QList<QRect> within;
    for (const QRect &rect : found) {
        if (area.contains(rect.center()) && !skipped.contains(rect.center()))
            within.append(rect);
    }
    return within;
}

class Shots
{
public:
    explicit Shots(QString folder) : folder_(std::move(folder)) {}

    void save(QWidget &widget, const QString &state)
    {
        const QString path = folder_ + QLatin1Char('/') + state + QStringLiteral(".png");
        if (widget.grab().toImage().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "window_shots: could not write %s\n", qPrintable(path));
            ++failures_;
        }
    }

    void fail(const QString &state, const char *why)
    {
        std::fprintf(stderr, "window_shots: %s: %s\n", qPrintable(state), why);
        ++failures_;
    }

    // A main window on a fresh scene, shown at the fixed size; `reach` takes
    // it to the state, and returns false when it could not.
    void window(const QString &state, const std::function<bool(MainWindowView &)> &reach, bool withTasks = true)
    {
        Scene scene(withTasks);
        MainWindowView window(scene.environment());
        window.resize(windowSize);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return fail(state, "the window did not become active");
        settle();
        if (!window.taskPage())
            return fail(state, "no task page");
        if (!reach(window))
            return fail(state, "the state could not be reached");
        settle();
        save(window, state);
    }

    // The popover as it drops down, its column scrolled to the part `shown`
    // gives (the task rows sit below the fold of the sample day).
    void popover(const QString &state, bool withTasks, const std::function<QWidget *(MenuBarView *)> &shown = {})
    {
        Scene scene(withTasks);
        MenuBarPopover popover(scene.environment());
        popover.showFor(QRect(600, 0, 24, 24));
        settle();
        MenuBarView *view = popover.view();
        if (view->content() != MenuBarView::Content::main)
            return fail(state, "the popover does not show the day");
        if (shown) {
            QWidget *part = shown(view);
            if (!part || !part->isVisible())
                return fail(state, "the part to scroll to is not shown");
            view->scrollArea()->ensureWidgetVisible(part, 0, 0);
            settle();
        }
        save(popover, state);
    }

    int failures() const { return failures_; }

private:
    QString folder_;
    int failures_ = 0;
};

bool hoverRow(MainWindowView &window, const QString &taskId)
{
    const std::optional<QRect> row = rowRect(window, taskId);
    if (!row)
        return false;
    // From elsewhere first: a move to where the pointer already is (as left
    // by an earlier window) is dropped and enters nothing.
    QTest::mouseMove(window.windowHandle(), QPoint(1, window.height() - 2));
    // Over the title, clear of the check box and the hover buttons. The
    // cursor is put there too: a list reads where the pointer is after a
    // change under it.
    const QPoint over(row->left() + row->width() / 3, row->center().y());
    QCursor::setPos(window.mapToGlobal(over));
    QTest::mouseMove(window.windowHandle(), over);
    return true;
}

// Holds the mouse button down on a row's title (never let go in the picture).
bool pressRow(MainWindowView &window, const QString &taskId)
{
    if (!hoverRow(window, taskId))
        return false;
    const std::optional<QRect> row = rowRect(window, taskId);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(row->left() + row->width() / 3, row->center().y()));
    return true;
}

// The list holding the keyboard focus, as Tab leaves it, on a selected row.
bool focusList(MainWindowView &window, const QString &taskId)
{
    window.model()->setSelectedId(taskId);
    auto *list = window.taskPage()->scrollArea()->widget()->findChild<QAbstractItemView *>();
    if (!list)
        return false;
    list->setFocus(Qt::TabFocusReason);
    return list->hasFocus();
}

bool typeIntoInlineAdd(MainWindowView &window, const QString &text)
{
    TaskPage *page = window.taskPage();
    // The page's "Add task" elements below the head group (whose composer has
    // one of its own): the task list's add rows.
    const QList<QRect> adds = accessibleRects(page->scrollArea(), page->headGroup(), QStringLiteral("Add task"));
    if (adds.isEmpty())
        return false;
    // The first section with an add row; in the sample day that is Today.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, window.mapFromGlobal(adds.first().center()));
    settle();
    QWidget *editor = window.focusWidget();
    if (!editor)
        return false;
    QTest::keyClicks(editor, text);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Nothing of the member's own settings or data is read or written.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_shots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "window_shots: cannot make %s\n", argv[1]);
        return 1;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A Wednesday morning: the sample tasks fall in every date section.
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    // Drawn as the app draws itself: its style for the stock controls too.
    QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());
    Theme::registerFonts();
    Theme::applyToApplication();

    using View = MainWindow::ListView;
    Shots shots(folder);
    shots.window(QStringLiteral("dates"), [](MainWindowView &) { return true; });
    shots.window(QStringLiteral("tags"), [](MainWindowView &w) {
        w.model()->setView(View::tags);
        return true;
    });
    shots.window(QStringLiteral("completed"), [](MainWindowView &w) {
        w.model()->setView(View::completed);
        return true;
    });
    shots.window(QStringLiteral("selected"), [](MainWindowView &w) {
        w.model()->setSelectedId(QStringLiteral("b1"));
        return true;
    });
    shots.window(QStringLiteral("hovered"), [](MainWindowView &w) { return hoverRow(w, QStringLiteral("b1")); });
    shots.window(QStringLiteral("pressed"), [](MainWindowView &w) { return pressRow(w, QStringLiteral("b1")); });
    shots.window(QStringLiteral("focused"), [](MainWindowView &w) { return focusList(w, QStringLiteral("b1")); });
    shots.window(QStringLiteral("collapsed"), [](MainWindowView &w) {
        w.model()->setCollapsed({QStringLiteral("overdue")});
        return true;
    });
    shots.window(QStringLiteral("expanded-again"), [](MainWindowView &w) {
        w.model()->setCollapsed({QStringLiteral("overdue")});
        settle();
        w.model()->setCollapsed({});
        return true;
    });
    // Rows of the same first tag under a heading: the date view's Overdue
    // card holds "growth" twice and "maintenance", with the row below hovered.
    shots.window(QStringLiteral("tag-groups-hovered-overdue"),
                 [](MainWindowView &w) { return hoverRow(w, QStringLiteral("a2")); });
    shots.window(QStringLiteral("inline-add"),
                 [](MainWindowView &w) { return typeIntoInlineAdd(w, QStringLiteral("Call the bank #ops")); });
    shots.window(
        QStringLiteral("empty"), [](MainWindowView &) { return true; }, false);
    shots.window(QStringLiteral("search"), [](MainWindowView &w) {
        QTest::keyClicks(w.taskPage()->searchField()->field(), QStringLiteral("growth"));
        return w.model()->query() == QLatin1String("growth");
    });
    shots.window(QStringLiteral("search-tags-view"), [](MainWindowView &w) {
        w.model()->setView(View::tags);
        QTest::keyClicks(w.taskPage()->searchField()->field(), QStringLiteral("the"));
        return w.model()->query() == QLatin1String("the");
    });
    shots.popover(QStringLiteral("popover"), true);
    shots.popover(QStringLiteral("popover-rows"), true, [](MenuBarView *v) { return v->overdueSection(); });
    shots.popover(QStringLiteral("popover-empty"), false, [](MenuBarView *v) { return v->emptyState(); });
    return shots.failures() ? 1 : 0;
}
