/*
 * Turns a MainWindow::Listing into the flat list of TaskItems a task list shows. Each section gets
 * a tab row, then either tag-group headings with their tasks or its tasks directly, then an
 * optional add row. setListing either applies a patch in place through setRecords, or rebuilds
 * every item and caches each section's id, tag and inline-add defaults. Rows that are not tasks
 * get keys from partKey.
 */
#include "TaskListModel.h"

namespace {

// Keys of the rows around the tasks start with a character no task id has,
// so they never meet a task's key (its id).
QString partKey(const char *part, const QString &sectionId, const QString &rest = {})
{
    // For example, part "group", section "inbox" and rest "work" give U+001E followed by
    // "group/inbox/work".
    QString key = QChar(0x1e) + QLatin1String(part) + QLatin1Char('/') + sectionId;
    if (!rest.isEmpty())
        key += QLatin1Char('/') + rest;
    return key;
}

// Each task row is keyed by its task id and points at the task held by the listing; hideTag
// travels with the row.
void appendTasks(QList<TaskItem> &items, const QString &sectionId, const QList<const MTask *> &tasks,
                 const std::optional<QString> &hideTag)
{
    for (const MTask *task : tasks) {
        TaskItem item;
        item.key = task->id;
        item.group = sectionId;
        item.task = task;
        item.hideTag = hideTag;
        items.append(std::move(item));
    }
}

} // namespace

TaskListModel::TaskListModel(QObject *parent) : TaskItemModel(parent) {}

QString TaskListModel::tabKey(const QString &sectionId) { return partKey("tab", sectionId); }

QString TaskListModel::addRowKey(const QString &sectionId) { return partKey("add", sectionId); }

QList<TaskItem> TaskListModel::itemsFor(const MainWindow::Listing &listing, const QSet<QString> &collapsed,
                                        MainWindow::ListView view, bool searching)
{
    QList<TaskItem> items;
    qsizetype count = 0;
    for (const MainWindow::Listing::Part &part : listing.parts)
        count += part.rows.size() + part.groups.size() + 2;
    items.reserve(count);
    for (const MainWindow::Listing::Part &part : listing.parts) {
        const MainWindow::Section &section = part.section;
        TaskItem tab;
        tab.kind = TaskItem::Kind::tab;
        tab.key = tabKey(section.id);
        tab.group = section.id;
        tab.label = section.label;
        tab.style = section.style;
        // Counts all the section's rows, even while the section is collapsed.
        tab.count = int(part.rows.size());
        tab.collapsed = collapsed.contains(section.id);
        tab.toggles = true;
        const bool collapsedNow = tab.collapsed;
        items.append(std::move(tab));
        // A collapsed section shows only its tab.
        if (collapsedNow)
            continue;
        if (section.groupByTag) {
            for (const MainWindow::Listing::Group &group : part.groups) {
                TaskItem heading;
                heading.kind = TaskItem::Kind::heading;
                heading.key = partKey("group", section.id, group.key);
                heading.group = section.id;
                heading.tag = group.tag;
                heading.count = int(group.rows.size());
                items.append(std::move(heading));
                // Rows in a group carry that group's tag as their hideTag.
                appendTasks(items, section.id, group.rows, group.tag);
            }
        } else {
            appendTasks(items, section.id, part.rows, section.tag);
        }
        if (InlineAdd::defaultsFor(section, view, searching)) {
            TaskItem add;
            add.kind = TaskItem::Kind::addRow;
            add.key = addRowKey(section.id);
            add.group = section.id;
            add.tag = section.tag;
            items.append(std::move(add));
        }
    }
    return items;
}

void TaskListModel::setListing(std::shared_ptr<const MainWindow::Listing> listing, const QSet<QString> &collapsed,
                                MainWindow::ListView view, bool searching)
{
    const auto &patch = listing->patch;
    // The patch follows only when it starts from the listing shown now and nothing else that
    // shapes the rows has changed.
    const bool follows = patch && listing_ && listing_->serial == patch->from && collapsed == collapsed_
                      && view == view_ && searching == searching_;
    view_ = view;
    searching_ = searching;
    // Only a patch marked in place skips the rebuild; the cached section data stays as it was.
    if (follows && patch->inPlace) {
        // The same rows: only the changed tasks' rows are looked at.
        listing_ = listing;
        setRecords(std::move(listing), patch->arrivals);
        return;
    }
    // A full rebuild refreshes the section caches from the new listing before setItems.
    collapsed_ = collapsed;
    sectionIds_.clear();
    defaults_.clear();
    tags_.clear();
    for (const MainWindow::Listing::Part &part : listing->parts) {
        const MainWindow::Section &section = part.section;
        sectionIds_.append(section.id);
        tags_.insert(section.id, section.tag);
        defaults_.insert(section.id, InlineAdd::defaultsFor(section, view, searching));
    }
    QList<TaskItem> items = itemsFor(*listing, collapsed, view, searching);
    listing_ = listing;
    setItems(std::move(items), std::move(listing));
}

QStringList TaskListModel::rowIds(const QString &sectionId) const
{
    QStringList ids;
    // Task rows of that section, in list order; headings, tabs and add rows are skipped, and a
    // collapsed section gives none.
    for (const TaskItem &item : items())
        if (item.kind == TaskItem::Kind::task && item.group == sectionId)
            ids.append(item.key);
    return ids;
}
