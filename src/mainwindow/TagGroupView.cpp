/*
 * Stacks a heading above a task-row list for one tag group. setGroup makes a new heading when the
 * tag or count changes, and passes the group's tag, open callback, selection and tasks to the
 * rows.
 */
#include "TagGroupView.h"

#include "TagGroupHeading.h"
#include "TaskRowList.h"

#include <QVBoxLayout>

TagGroupView::TagGroupView(TaskActions *actions, QWidget *parent)
    : QWidget(parent), box_(new QVBoxLayout(this)), rows_(new TaskRowList(actions, this))
{
    box_->setContentsMargins(0, 0, 0, 4);
    box_->setSpacing(0);
    rows_->setDividers(true);
    box_->addWidget(rows_);
}

void TagGroupView::setGroup(const MainWindow::TagGroup &group, const std::optional<QString> &selectedId,
                            const std::function<void(const MTask &)> &onOpen)
{
    // The heading is small and fixed once made: a new one when it changes.
    if (!heading_ || heading_->tag() != group.tag || heading_->count() != group.items.size()) {
        delete heading_;
        heading_ = new TagGroupHeading(group.tag, int(group.items.size()), this);
        // Inserting at index 0 puts the heading above the rows, which were added to the box first.
        box_->insertWidget(0, heading_);
    }
    rows_->setHideTag(group.tag);
    rows_->setOnOpen(onOpen);
    rows_->setSelectedId(selectedId);
    rows_->setTasks(group.items);
}

void TagGroupView::setSelectedId(const std::optional<QString> &id) { rows_->setSelectedId(id); }

TaskRow *TagGroupView::row(const QString &taskId) const { return rows_->row(taskId); }

QStringList TagGroupView::rowIds() const { return rows_->keys(); }
