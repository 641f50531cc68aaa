#pragma once

#include "TaskItem.h"
#include "TaskItemModel.h"
#include "TaskListLayout.h"
#include "TaskRowDelegate.h"
#include "TaskRowPainter.h"

#include <QAbstractItemView>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class KeyedRows;
class QLabel;
class QVariantAnimation;
class TaskActions;
class TaskItemModel;

// A task list that paints its rows through its delegate (TaskRowDelegate):
// tasks, and around them the sections' tabs, tag-group headings and add
// rows; the view draws the sections' cards under them. It lays out every
// row once per width (TaskListLayout: only heights kept per row, until the
// row changes) and paints only the rows crossing what is exposed. It has no scroll bars of
// its own: it is as tall as its rows and sits in the host's scroll area,
// which clips what it paints to what is visible.
//
// Clicks on a task act through TaskCommands on the given actions; a click
// anywhere on a task row also selects it (onSelect), without taking the
// click from the part under it. What moves (the selection's fade, the box's
// fill and pop, a few rows entering, a tab's chevron and count, a card
// opening) is animated per row key; a change of many rows shows at once.
//
// The keyboard: with the list focused, Tab walks through the add rows and
// the tabs that collapse (KeyedRows: a ring shows on the one keyed, Space or
// Return presses it) before the focus leaves the list, and Shift+Tab walks
// back. Assistive technology
// sees each row as a child of the list (TaskItemAccessible) and is told of
// the selection, the focus and rows coming, going and changing.
class TaskItemView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit TaskItemView(TaskActions *actions, QWidget *parent = nullptr);
    ~TaskItemView() override;

    void setItemModel(TaskItemModel *model);
    TaskItemModel *itemModel() const { return model_; }
    void setActions(TaskActions *actions) { actions_ = actions; }

    // Compact rows (the popover's): smaller titles cut to two lines, no trash.
    void setCompact(bool compact);
    bool compact() const { return delegate_->compact(); }

    // Tells assistive technology a short outcome (a task completed, what a
    // search found) through the list's one alert; nothing while none listens.
    void tell(const QString &text);

    std::function<void(const MTask &)> onOpen;     // title clicked; absent: the title is inert
    std::function<void(const QString &)> onSelect; // a task row clicked
    std::function<void(const QString &)> onToggle; // a tab clicked (its group)
    std::function<void(const QString &)> onAddRow; // an add row clicked (its group)

    void setSelectedKey(const std::optional<QString> &key);
    const std::optional<QString> &selectedKey() const { return selected_; }

    // The row's own command, as a click on it runs it: a task's box, a
    // tab's toggle, an add row's field.
    void pressRow(const QString &key);
    // A task about to be completed (its box clicked, Space): when its row
    // leaves the list, assistive technology hears "Completed:" and its title
    // as an alert, since the row it would tell by is gone; a row that stays
    // tells by its check.
    void expectCompletion(const QString &key);
    // Selects a task row, as a click on it does (onSelect).
    void selectRow(const QString &key);
    // The add row holding the keyboard focus (reached with Tab), if any.
    std::optional<QString> keyedAddRow() const;
    // The add row or collapsing tab holding the keyboard focus, if any.
    std::optional<QString> keyedRow() const;
    // An add row's name: "Add task to" its section.
    QString addRowName(int row) const;
    // The drawn tab of a tab row.
    QRect tabRect(int row) const;
    // Opens the selected task's context menu at its row, as the Menu key does.
    bool openContextMenuAtSelection();

    // An add row's editor, opened by edit(index): made by the delegate
    // (TaskRowDelegate::createEditor) the first time, filled from the row
    // (setEditorData) and shown each time. It is kept with the row's key,
    // hidden or not, and placed over the row after every layout
    // (updateEditorGeometry) until the row goes (destroyEditor).
    using QAbstractItemView::edit;
    // The editor kept over a row, or null.
    QWidget *rowEditor(const QString &key) const;

    // Geometry in the view's coordinates, worked out at its width.
    int contentHeight() const;
    QRect itemRect(const QString &key) const;
    QRect itemRect(int row) const;
    // The row at a height, or -1 (also between rows).
    int rowAt(int y) const;
    // A line above the row: a card's task after another of its run, the add row.
    bool divided(int row) const;
    // The painter drawing a task row (the delegate's, kept while the row is
    // among those last drawn), or null.
    const TaskRowPainter *taskPainter(const QString &key) const;
    TaskRowDelegate *rowDelegate() const { return delegate_; }
    // The row's look as it is drawn now.
    TaskRowPainter::State taskState(const QString &key) const;
    std::optional<QString> hoveredKey() const { return hovered_; }
    // The context menu of a task row (the caller owns it).
    QMenu *contextMenuFor(const QString &key, QWidget *parent = nullptr) const;
    // Plays a group's card opening (after its section expanded).
    void playGroupEntry(const QString &group);
    // The group's rows are about to go as a whole (its section collapses):
    // they close as one card, however many they are.
    void expectGroupExit(const QString &group);
    // Rows that went and are still drawn on their way out.
    int leavingRows() const;
    // The animated value of a row (channel: "selection", "done", "pop",
    // "enter", "group", "chevron", "roll"), or its resting value.
    qreal value(const QString &channel, const QString &key) const;

    QRect visualRect(const QModelIndex &index) const override;

Q_SIGNALS:
    // After each change of the model is applied to the rows.
    void itemsApplied();

public:
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The view keeps its add rows' editors itself: a field stays between
    // edits, hidden and holding what was typed, where the base's editors
    // would be shown again at every layout.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    // Rows that went, drawn from a picture taken as they left while the
    // space they leave before the row after them closes.
    struct Ghost
    {
        int id = 0;
        QString anchor; // the key of the row after; empty: the end
        QString group;  // a whole group closing
        QPixmap picture;
        int height = 0;
        int offset = 0; // the picture's top below the rows' top
        int lift = 0;   // the space the rows around keep above the room
        qreal shrink = 1; // the scale it leaves at
        // What it shrinks about, in parts of its width and height.
        QPointF about{0, 0.5};
        qreal t = 0;    // 0 just gone .. 1 closed (the spring overshoots)
        bool finished = false;
        QPointer<QVariantAnimation> animation;
        qreal progress() const;
        int space() const;
    };

    struct Hit
    {
        int row = -1;
        TaskRowPainter::Part part = TaskRowPainter::Part::none;
    };

    // Lays the rows out (TaskListLayout) when they or the width changed.
    void relayout() const;
    void invalidate();
    // What the delegate is told of a row in `rect` besides the model's data.
    TaskRowDelegate::RowOption rowOption(int row, const QRect &rect, const QString &today = {}) const;
    // A click the delegate saw on a row (a task's part).
    void clickRow(const QModelIndex &index, TaskRowPainter::Part part);
    Hit hitAt(const QPoint &point) const;
    void setHovered(const std::optional<QString> &key, bool checkHovered);
    // Hover and cursor for the pointer at a point of the viewport (none: not over it).
    void followPointer(const std::optional<QPoint> &point);
    // The same for wherever the pointer is now, after the rows changed under it.
    void followStillPointer();
    // What moves of a row: each an animated value, at rest when none runs.
    enum class Channel { selection, done, pop, enter, chevron, roll, group, count };
    void animate(Channel channel, const QString &key, qreal from, qreal to, int curve);
    qreal value(Channel channel, const QString &key) const;
    // The channel's value in flight, if it moves.
    const std::optional<qreal> &moving(Channel channel, const QString &key) const;
    void updateKey(const QString &key);
    void paintItem(QPainter &painter, int row, const QRect &rect, const QString &today) const;
    void paintRows(QPainter &painter, const QRect &exposed, int first, int last) const;
    void paintGhosts(QPainter &painter, const QRect &exposed) const;
    QTransform groupMotion(const QString &group, qreal entry) const;
    // The card of rows `extent` with the space below it, where it is laid out.
    QRect cardArea(const std::pair<int, int> &extent) const;
    void paintCard(QPainter &painter, const QString &group, const std::pair<int, int> &extent,
                   const QRect &exposed) const;
    // A card coming in, with its rows, clipped to its own area.
    void paintEntering(QPainter &painter, const QString &group, const std::pair<int, int> &extent,
                       const QRect &exposed, const QString &today) const;
    // Notes the counts the tabs among the rows show.
    void noteCounts(int first, int last);
    void keepLeaving(int start, int end);
    void playLeaving();
    void dropFinishedGhosts();
    Ghost *ghostOf(int id);
    QRect cardRect(int firstRow, int lastRow) const;
    // The row the focus ring is drawn on: the selected task, else the first.
    int focusRow() const;
    // The selection model's current index and selection follow selected_.
    void syncCurrent();
    // Tells assistive technology what the change did, in a bounded number of events.
    void tellChange(const TaskItemModel::Change &change);
    // Tells assistive technology about a row (when it listens).
    void tellAccessibility(int row, int event) const;

    TaskItemModel *model_ = nullptr;
    TaskActions *actions_;
    std::optional<QString> selected_;
    std::optional<QString> hovered_;
    bool checkHovered_ = false;
    Hit pressed_;

    // Row tops and heights, and each row's height kept by key.
    mutable TaskListLayout layout_;
    // A change of the model not yet laid out, sized and drawn as a whole.
    bool owed_ = false;
    std::vector<Ghost> ghosts_;
    int ghostIds_ = 0;
    int leavingTasks_ = 0; // in the change being applied
    QSet<QString> exitingGroups_;
    QSet<QString> enteringGroups_; // tabs inserted in the change being applied
    QStringList comingKeys_; // rows inserted, while few, for assistive technology
    int goingRows_ = 0;
    TaskRowDelegate *delegate_ = nullptr;

    // What is in flight for one row (or one card's entry): per channel its
    // value and animation. Kept while anything of it runs.
    struct RowMotion
    {
        std::array<std::optional<qreal>, int(Channel::count)> value;
        std::array<QPointer<QVariantAnimation>, int(Channel::count)> running;
        std::optional<int> rollingFrom; // a tab: the count rolling out
        bool idle() const;
    };
    QHash<QString, RowMotion> rowMotion_;  // by row key
    QHash<QString, RowMotion> cardMotion_; // by group: its card's entry
    // Tabs: the count drawn, noted as each tab comes (so its first change
    // rolls from it) and after each change.
    QHash<QString, int> shownCounts_;
    // Tasks expected to complete: their titles, by key.
    QHash<QString, QString> completing_;
    static constexpr qsizetype toldTitle = 200; // characters of a title told
    QPointer<QLabel> told_;

    // The focus ring is drawn: the keyboard brought the focus or acted.
    bool ringShown_ = false;
    bool pointerSelecting_ = false; // a click is selecting its row
    void showRing();

    // The rows the keyboard stops at, and the widgets over rows.
    KeyedRows *keyed_ = nullptr;
};
