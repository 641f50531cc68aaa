/*
 * Paints and measures the rows of a task list from the TaskItem that each model index carries
 * under ItemRole: tasks, section tabs, tag headings and the add row. Task rows use a
 * TaskRowPainter kept per item key in painters_, which is given the task and options each time it
 * is fetched. sizeHint measures with a kept painter when there is one and otherwise with the one
 * scratch_ painter. Per-row state from the view arrives in a RowOption carried inside the style
 * option, with a default used for a plain option. Clicks and tooltips are worked out from the same
 * painter geometry used for painting.
 */
#include "TaskRowDelegate.h"

#include "Icons.h"
#include "SectionTab.h"
#include "TagGroupHeading.h"
#include "TaskItemModel.h"
#include "Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int addRowHeight = 33;
constexpr int dividerIndent = 40;

// Draws a one-pixel line from left up to right, not including right, in the border colour at 60%
// of its own alpha.
void drawDivider(QPainter &p, int left, int right, int y)
{
    QColor line = Theme::border();
    line.setAlphaF(line.alphaF() * 0.6f);
    p.fillRect(QRect(left, y, right - left, 1), line);
}

size_t hashOf(const std::optional<QString> &text, size_t seed)
{
    // Hashes whether a value is present as well as the value itself, so an absent value and a
    // present empty string give different prints.
    return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

} // namespace

TaskRowDelegate::TaskRowDelegate(QObject *parent) : QAbstractItemDelegate(parent) {}

void TaskRowDelegate::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    // Every kept painter was set up with the old flag, so all of them are dropped and get made
    // again on next use.
    painters_.clear();
}

void TaskRowDelegate::setOpenable(bool openable)
{
    if (openable == openable_)
        return;
    openable_ = openable;
    painters_.clear();
}

const TaskItem *TaskRowDelegate::itemOf(const QModelIndex &index)
{
    return index.data(TaskItemModel::ItemRole).value<const TaskItem *>();
}

const TaskRowDelegate::RowOption &TaskRowDelegate::rowOption(const QStyleOptionViewItem &option)
{
    // A static default lets the function always return a reference. qstyleoption_cast gives null
    // unless the option really is a RowOption.
    static const RowOption resting;
    const auto *row = qstyleoption_cast<const RowOption *>(&option);
    return row ? *row : resting;
}

TaskRowPainter::Options TaskRowDelegate::optionsFor(const TaskItem &item) const
{
    return {compact_, item.hideTag, openable_};
}

TaskRowPainter &TaskRowDelegate::painterFor(const TaskItem &item) const
{
    TaskRowPainter *painter = painters_.object(item.key);
    if (!painter) {
        // A painter is made the first time a key is asked for and is kept under that key after
        // that.
        painter = new TaskRowPainter;
        painters_.insert(item.key, painter);
    }
    // Keeps its layouts while the task and options are the same.
    painter->setTask(*item.task, optionsFor(item));
    return *painter;
}

const TaskRowPainter *TaskRowDelegate::painterFor(const QModelIndex &index) const
{
    const TaskItem *item = itemOf(index);
    // Null for rows that are not tasks and for indexes that carry no item.
    return item && item->kind == TaskItem::Kind::task ? &painterFor(*item) : nullptr;
}

size_t TaskRowDelegate::layoutPrint(const TaskItem &item) const
{
    // Everything the row's geometry reads: the title, the buttons (open
    // rows), the meta line's items and the options.
    const MTask &t = *item.task;
    // Only whether a description exists goes into the print. So changing one non-empty description
    // to another keeps the print, and TaskListLayout keeps the row's height without measuring it
    // again.
    size_t seed = qHashMulti(0, t.text, t.done, t.tags, t.description.isEmpty(), t.repeatRule, compact_, openable_);
    seed = hashOf(item.hideTag, seed);
    seed = hashOf(t.dueDate, seed);
    seed = hashOf(t.priority, seed);
    seed = hashOf(t.effort, seed);
    seed = hashOf(t.link ? t.link->label : std::nullopt, seed);
    // Subtasks count only by how many there are and how many are done, not by their text.
    const auto done = std::count_if(t.subtasks.cbegin(), t.subtasks.cend(), [](const MTask::Subtask &s) { return s.done; });
    return qHashMulti(seed, t.subtasks.size(), done);
}

QRect TaskRowDelegate::tabRect(const TaskItem &item, const QRect &rect)
{
    const QSize size = SectionTab::tabSize(item.label, item.count, item.toggles);
    // QRect's bottom is inclusive, hence the +1. For a row at top 100 and height 40, bottom is
    // 139, so a 24-high tab starts at 116 and sits on the row's bottom-left corner.
    return QRect(rect.left(), rect.bottom() + 1 - size.height(), size.width(), size.height());
}

QRect TaskRowDelegate::body(const QStyleOptionViewItem &option)
{
    QRect rect = option.rect;
    // A divided row gives its top pixel to the divider line, and the content starts below it.
    if (rowOption(option).divided)
        rect.setTop(rect.top() + 1);
    return rect;
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskItem *item = itemOf(index);
    if (!item)
        return {};
    const int width = option.rect.width();
    switch (item->kind) {
    case TaskItem::Kind::task: {
        const QString &today = rowOption(option).today;
        // A row on screen has its painter; another is laid out and let go.
        if (TaskRowPainter *kept = painters_.object(item->key)) {
            kept->setTask(*item->task, optionsFor(*item));
            return {width, kept->heightForWidth(width, today)};
        }
        scratch_.setTask(*item->task, optionsFor(*item));
        // With no day in the option the painter is asked for its height without one, and so is the
        // paint call below.
        return {width, today.isEmpty() ? scratch_.heightForWidth(width) : scratch_.heightForWidth(width, today)};
    }
    case TaskItem::Kind::tab:
        return {width, SectionTab::tabSize(item->label, item->count, item->toggles).height()};
    case TaskItem::Kind::heading:
        return {width, TagGroupHeading::headingSize(item->tag, item->count).height()};
    case TaskItem::Kind::addRow:
        return {width, addRowHeight};
    }
    return {};
}

void TaskRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskItem *item = itemOf(index);
    if (!item)
        return;
    const RowOption &row = rowOption(option);
    const QRect &rect = option.rect;
    switch (item->kind) {
    case TaskItem::Kind::task: {
        if (row.divided)
            drawDivider(*p, rect.left() + dividerIndent, rect.right() + 1, rect.top());
        const QRect body = TaskRowDelegate::body(option);
        p->save();
        // While entering, the row fades and slides in. At enter 0.25 it is drawn at a quarter of
        // the opacity and raised by three quarters of the body's height; save and restore undo
        // both.
        if (row.enter < 1) {
            // Moves in from the top while fading in.
            p->setOpacity(p->opacity() * qBound<qreal>(0, row.enter, 1));
            p->translate(0, -(1 - row.enter) * body.height());
        }
        const TaskRowPainter &painter = painterFor(*item);
        if (row.today.isEmpty())
            painter.paint(*p, body, row.task);
        else
            painter.paint(*p, body, row.task, row.today);
        p->restore();
        break;
    }
    case TaskItem::Kind::tab:
        paintTab(*p, *item, rect, row);
        break;
    case TaskItem::Kind::heading:
        // The key names everything the heading's look depends on, including the ink colour in hex,
        // so a change of ink gives a different key.
        TaskRowPainter::drawKept(*p, rect,
                                 QStringLiteral("row-heading|%1|%2|%3|%4")
                                     .arg(item->tag.value_or(QString()))
                                     .arg(item->tag.has_value())
                                     .arg(item->count)
                                     .arg(QString::number(Theme::ink().rgba64(), 16)),
                                 [&](QPainter &piece, const QRectF &in) {
                                     TagGroupHeading::paint(piece, in, item->tag, item->count, Theme::ink());
                                 });
        break;
    case TaskItem::Kind::addRow:
        paintAddRow(*p, rect, row);
        break;
    }
}

void TaskRowDelegate::paintTab(QPainter &p, const TaskItem &item, const QRect &rect, const RowOption &row) const
{
    p.save();
    // A pressed tab or add row is dimmed by the painter's shared pressed factor.
    if (row.pressed)
        p.setOpacity(p.opacity() * TaskRowPainter::pressedOpacity);
    SectionTab::paint(p, tabRect(item, rect), item.style, item.label, item.count, row.rollingFrom, row.roll,
                      row.chevron, item.toggles);
    p.restore();
}

void TaskRowDelegate::paintAddRow(QPainter &p, const QRect &rect, const RowOption &row) const
{
    // The divider above the add row is drawn even while the editor is shown, since the editor
    // covers only the body below it.
    drawDivider(p, rect.left(), rect.right() + 1, rect.top());
    if (row.editorShown)
        return;
    p.save();
    if (row.pressed)
        p.setOpacity(p.opacity() * TaskRowPainter::pressedOpacity);
    // The body leaves out the divider pixel, like body() does for the editor.
    const QRectF body(rect.left(), rect.top() + 1, rect.width(), rect.height() - 1);
    const qreal midY = body.center().y();
    Icons::paint(p, QStringLiteral("plus"), Theme::muted(), QRectF(body.left() + 12, midY - 5, 10, 10));
    p.setFont(Theme::interFont(12));
    p.setPen(Theme::muted());
    // The text starts after the 12 of margin, the 10-wide icon and a gap of 8. Taking 42 off the
    // width leaves 12 on the right.
    p.drawText(QRectF(body.left() + 12 + 10 + 8, body.top(), body.width() - 42, body.height()),
               Qt::AlignVCenter | Qt::AlignLeft, tr("Add task"));
    p.restore();
}

QWidget *TaskRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const TaskItem *item = itemOf(index);
    // Only the add row gets an editor, and only when a maker is set. A null return leaves the row
    // not editable.
    if (!item || item->kind != TaskItem::Kind::addRow || !editorMaker_.create)
        return nullptr;
    return editorMaker_.create(parent, index);
}

void TaskRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (editorMaker_.load)
        editorMaker_.load(editor, index);
}

void TaskRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    // The editor covers the row below its divider line, like the add row's text.
    editor->setGeometry(body(option));
}

TaskRowDelegate::Hit TaskRowDelegate::hitAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                            const QPoint &point) const
{
    const TaskItem *item = itemOf(index);
    // A point outside the row gives the default Hit.
    if (!item || !option.rect.contains(point))
        return {};
    switch (item->kind) {
    case TaskItem::Kind::tab:
        // A tab counts as hit only on its drawn tab, not across the rest of the row's width.
        return {tabRect(*item, option.rect).contains(point), TaskRowPainter::Part::none};
    case TaskItem::Kind::task: {
        const QRect rect = body(option);
        // What is drawn is what is hit: a hover button not shown takes no click.
        TaskRowPainter::Part part = painterFor(*item).partAt(rect.width(), QPointF(point - rect.topLeft()),
                                                             rowOption(option).task.hovering);
        // Without an opener the title is reported as no part, so a click there counts only as a
        // click on the row.
        if (part == TaskRowPainter::Part::title && !openable_)
            part = TaskRowPainter::Part::none;
        return {true, part};
    }
    default:
        // Headings and the add row are hit anywhere in their rect.
        return {true, TaskRowPainter::Part::none};
    }
}

bool TaskRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Hit hit = hitAt(option, index, mouse->position().toPoint());
    // Other buttons, and releases off the row's hit area, return false so the view can handle
    // them.
    if (mouse->button() != Qt::LeftButton || !hit.row)
        return false;
    // A part clicks only where the press began.
    const TaskRowPainter::Part pressed = rowOption(option).task.pressed;
    // For example, a press on the title and a release on the box still emits a click on the row,
    // but with no part.
    Q_EMIT clicked(index, hit.part == pressed ? hit.part : TaskRowPainter::Part::none);
    return true;
}

bool TaskRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const TaskItem *item = itemOf(index);
    QString text;
    if (event->type() == QEvent::ToolTip && item && item->kind == TaskItem::Kind::task) {
        const QRect rect = body(option);
        text = painterFor(*item).toolTipAt(rect.width(), QPointF(event->pos() - rect.topLeft()),
                                           rowOption(option).task.hovering);
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, view ? view->viewport() : nullptr);
    // Returns true even when the text is empty. An old tooltip is hidden, and the view does not
    // show one of its own.
    return true;
}
