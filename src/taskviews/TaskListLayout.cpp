#include "TaskListLayout.h"

#include "TaskItemModel.h"
#include "TaskRowDelegate.h"

#include <algorithm>

namespace {

constexpr int sectionGap = 28;
// A card's space above and below each run of its tasks.
constexpr int runPad = 4;
// A card's bottom edge and its shadow.
constexpr int cardFoot = 3;

} // namespace

bool TaskListLayout::lay(int width, const QString &today, const QHash<int, int> &leaving)
{
    if (!dirty_ && width == width_ && today == day_)
        return false;
    if (width != width_ || today != day_)
        known_.clear();
    width_ = width;
    day_ = today;
    dirty_ = false;
    cards_.clear();
    leaving_ = leaving;
    const int rows = model_ ? model_->rowCount() : 0;
    tops_.resize(rows + 1);
    if (!model_) {
        tops_[0] = total_ = 0;
        return true;
    }
    heights_.resize(rows);
    int y = 0;
    // One option for every row: made once, it is no small object.
    TaskRowDelegate::RowOption option;
    option.today = today;
    // Between two rows: the space their kinds keep, then the rooms of rows
    // leaving there.
    for (int row = 0; row < rows; ++row) {
        y += spaceAbove(row) + leaving_.value(row);
        tops_[row] = y;
        heights_[row] = measure(row, option);
        y += heights_[row];
    }
    y += spaceAbove(rows) + leaving_.value(rows);
    tops_[rows] = y;
    total_ = y;
    return true;
}

int TaskListLayout::slotTop(int row) const { return row > 0 ? tops_[row - 1] + heights_[row - 1] : 0; }

int TaskListLayout::slotBottom(int row) const { return tops_[row + 1] - leaving_.value(row + 1); }

int TaskListLayout::rowAt(int y) const
{
    const int rows = int(heights_.size());
    if (rows == 0 || y < 0 || y >= total_)
        return -1;
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, y);
    const int row = int(it - tops_.cbegin()) - 1;
    // Between rows is no row.
    return row >= 0 && y < tops_[row] + heights_[row] ? row : -1;
}

std::pair<int, int> TaskListLayout::rowsCrossing(int top, int bottom) const
{
    const int rows = int(heights_.size());
    const auto from = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, top);
    const auto to = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, bottom);
    return {std::max(0, int(from - tops_.cbegin()) - 1), std::min(rows - 1, int(to - tops_.cbegin()))};
}

QRect TaskListLayout::rect(int row) const
{
    const int inset = inCard(model_->item(row)) ? 1 : 0;
    return QRect(inset, tops_[row], width_ - 2 * inset, heights_[row]);
}

int TaskListLayout::spaceBetween(const TaskItem *above, const TaskItem *below)
{
    if (!above)
        return 0;
    const bool sameGroup = below && below->group == above->group;
    int space = 0;
    // A run of tasks on a card has room above it under the tab and below it.
    if (above->kind == TaskItem::Kind::tab && sameGroup && below->kind == TaskItem::Kind::task)
        space += runPad;
    if (inCard(*above)) {
        if (above->kind == TaskItem::Kind::task && !(sameGroup && below->kind == TaskItem::Kind::task))
            space += runPad;
        if (!(sameGroup && inCard(*below)))
            space += cardFoot;
    }
    return space;
}

int TaskListLayout::spaceAbove(int row) const
{
    const int rows = model_->rowCount();
    return spaceBetween(row > 0 ? &model_->item(row - 1) : nullptr, row < rows ? &model_->item(row) : nullptr);
}

bool TaskListLayout::divided(int row) const
{
    // Tasks of a card after the first of their run, and the add row.
    const TaskItem &item = model_->item(row);
    if (item.kind == TaskItem::Kind::addRow)
        return true;
    if (item.kind != TaskItem::Kind::task || !inCard(item) || row == 0)
        return false;
    const TaskItem &above = model_->item(row - 1);
    return above.kind == TaskItem::Kind::task && above.group == item.group;
}

std::pair<int, int> TaskListLayout::cardOf(int row) const
{
    const QString &group = model_->item(row).group;
    if (auto it = cards_.constFind(group); it != cards_.cend())
        return *it;
    const auto onCard = [&](int r) { return inCard(model_->item(r)) && model_->item(r).group == group; };
    int begin = row, end = row;
    while (begin > 0 && onCard(begin - 1))
        --begin;
    while (end + 1 < model_->rowCount() && onCard(end + 1))
        ++end;
    return *cards_.insert(group, {begin, end});
}

std::optional<std::pair<int, int>> TaskListLayout::foundCard(const QString &group) const
{
    const auto it = cards_.constFind(group);
    return it != cards_.cend() ? std::optional(*it) : std::nullopt;
}

int TaskListLayout::measure(int row) const
{
    TaskRowDelegate::RowOption option;
    option.today = day_;
    return measure(row, option);
}

int TaskListLayout::measure(int row, TaskRowDelegate::RowOption &option) const
{
    const TaskItem &item = model_->item(row);
    // A tab below another section stands apart from it.
    const int gap = item.kind == TaskItem::Kind::tab && row > 0 ? sectionGap : 0;
    const int above = gap + (divided(row) ? 1 : 0);
    const bool task = item.kind == TaskItem::Kind::task;
    auto it = known_.find(item.key);
    if (it != known_.end() && it->height >= 0) {
        if (!it->away && !it->recheck)
            return above + it->height;
        // A row coming back, or changed in what does not move its parts (its
        // section, say), keeps its height.
        if (task && it->print == delegate_->layoutPrint(item)) {
            it->away = it->recheck = false;
            it->done = item.task->done;
            return above + it->height;
        }
    }
    option.rect = QRect(0, 0, inCard(item) && task ? width_ - 2 : width_, 0);
    Known known;
    known.height = delegate_->sizeHint(option, model_->index(row)).height();
    known.task = task;
    if (task) {
        known.print = delegate_->layoutPrint(item);
        known.done = item.task->done;
    }
    known_.insert(item.key, known);
    return above + known.height;
}

std::optional<bool> TaskListLayout::changed(const QString &key, const TaskItem &now)
{
    const auto it = known_.find(key);
    if (it == known_.end())
        return std::nullopt;
    const std::optional<bool> done = it->task && !it->away ? std::optional(it->done) : std::nullopt;
    if (it->task && now.task) {
        // Its print tells whether it must be measured again.
        it->recheck = true;
        it->done = now.task->done;
    } else {
        it->height = -1;
    }
    return done;
}

bool TaskListLayout::isNew(const QString &key) const
{
    const auto it = known_.constFind(key);
    return it == known_.cend() || it->away;
}

void TaskListLayout::setAsideGoneRows()
{
    // Kept up to a whole list's worth; past that the rows away go, and
    // coming back they are measured afresh.
    const bool drop = known_.size() > std::max<qsizetype>(keptHeights, 2 * model_->rowCount());
    for (auto it = known_.begin(); it != known_.end();) {
        if (model_->rowOf(it.key()) >= 0) {
            ++it;
        } else if (drop || !it->task) {
            it = known_.erase(it);
        } else {
            it->away = true;
            ++it;
        }
    }
}
