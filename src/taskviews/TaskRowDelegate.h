#pragma once

#include "TaskItem.h"
#include "TaskRowPainter.h"

#include <QAbstractItemDelegate>
#include <QCache>
#include <QStyleOptionViewItem>

#include <functional>
#include <optional>

// Draws, measures and hit-tests the rows of a painted task list (tasks
// through TaskRowPainter, and the sections' tabs, tag-group headings and add
// rows), read from the model's ItemRole, as Qt's views use their delegates.
// A view passes what moves and what it laid out of a row in a RowOption;
// a plain option draws the row at rest. An add row's editor is made by the
// maker its host gives (none: add rows have no editor).
//
// It keeps no row's layout for measuring: a size hint lays the row out on a
// scratch painter and the view keeps the height. Painters with their text
// layouts are kept only for the rows last drawn or pointed at, a few
// screens' worth at most.
class TaskRowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    // What a view knows of one row beyond the model's data.
    class RowOption : public QStyleOptionViewItem
    {
    public:
        enum { Type = SO_CustomBase + 0x3a9, Version = 1 };
        RowOption() { type = Type; version = Version; }

        QString today;              // the day the row is laid out against
        bool divided = false;       // a line above the row (its top pixel)
        TaskRowPainter::State task; // a task row's look now
        qreal enter = 1;            // a task row coming in: 0 .. 1
        bool pressed = false;       // a tab or add row held down
        bool editorShown = false;   // an add row: its field is open over it
        qreal chevron = 0;          // a tab's chevron angle
        qreal roll = 1;             // a tab's count rolling in: 0 .. 1
        int rollingFrom = 0;        // the count rolling out
    };

    // What a point of a row hits: a task's part, or the row itself (a tab
    // only on its drawn tab).
    struct Hit
    {
        bool row = false;
        TaskRowPainter::Part part = TaskRowPainter::Part::none;
    };

    // Makes an add row's editor, and fills it from the row before each edit.
    struct EditorMaker
    {
        std::function<QWidget *(QWidget *parent, const QModelIndex &index)> create;
        std::function<void(QWidget *editor, const QModelIndex &index)> load;
    };

    explicit TaskRowDelegate(QObject *parent = nullptr);

    void setEditorMaker(EditorMaker maker) { editorMaker_ = std::move(maker); }

    // Compact rows (the popover's): smaller titles cut to two lines, no trash.
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    // Titles open their task (a pointing hand over them).
    void setOpenable(bool openable);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The row's own height at option.rect's width, without the divider above it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A release on the part that was pressed (RowOption::task.pressed)
    // clicks it: `clicked` tells which.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Tooltips of a shown hover button or a meta item.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // An add row's editor, from the host's maker; null for other rows.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Over the row's body, below its divider.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    Hit hitAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &point) const;
    // The drawn tab of a tab row in `rect`.
    static QRect tabRect(const TaskItem &item, const QRect &rect);
    // The task row's body: the row without its divider.
    static QRect body(const QStyleOptionViewItem &option);

    // The painter drawing a task row, kept while the row is among those last
    // drawn; null for other rows.
    const TaskRowPainter *painterFor(const QModelIndex &index) const;
    // How many task rows' painters are kept (at most a few screens' worth).
    int keptRows() const { return int(painters_.count()); }
    // What of a task decides its row's height, as one number: a row whose
    // task differs in any of it is measured again.
    size_t layoutPrint(const TaskItem &item) const;

    static const TaskItem *itemOf(const QModelIndex &index);

Q_SIGNALS:
    // A row was clicked: a task's part (none: the row beside its parts),
    // or a tab or add row as a whole.
    void clicked(const QModelIndex &index, TaskRowPainter::Part part);

private:
    TaskRowPainter::Options optionsFor(const TaskItem &item) const;
    TaskRowPainter &painterFor(const TaskItem &item) const;
    void paintTab(QPainter &p, const TaskItem &item, const QRect &rect, const RowOption &row) const;
    void paintAddRow(QPainter &p, const QRect &rect, const RowOption &row) const;
    static const RowOption &rowOption(const QStyleOptionViewItem &option);

    EditorMaker editorMaker_;
    bool compact_ = false;
    bool openable_ = false;
    // Rows last drawn or pointed at, by key: their painters keep the title's
    // layouts. A screen holds a few dozen rows.
    static constexpr int keptPainters = 256;
    mutable QCache<QString, TaskRowPainter> painters_{keptPainters};
    // Lays out rows only measured.
    mutable TaskRowPainter scratch_;
};
