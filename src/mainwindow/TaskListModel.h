#pragma once

#include "InlineAdd.h"
#include "MainWindow.h"
#include "TaskItemModel.h"

#include <QHash>
#include <QSet>

#include <memory>

// What the main window's task list shows, row by row: per section its tab
// and, unless collapsed, its card with the tag groups' headings, the task
// rows and the add row. Worked out from the window's
// sections and applied as a change to the rows before (see TaskItemModel).
class TaskListModel : public TaskItemModel
{
    Q_OBJECT

public:
    explicit TaskListModel(QObject *parent = nullptr);

    // The rows point into the listing's records, which the model keeps until
    // the next listing. A listing patched in place from the one shown touches
    // only the rows of the tasks that changed: the others' records are shared.
    void setListing(std::shared_ptr<const MainWindow::Listing> listing, const QSet<QString> &collapsed,
                    MainWindow::ListView view, bool searching);

    // The rows of the listing's sections, in order.
    static QList<TaskItem> itemsFor(const MainWindow::Listing &listing, const QSet<QString> &collapsed,
                                    MainWindow::ListView view, bool searching);

    // Keys of the rows that are not tasks.
    static QString tabKey(const QString &sectionId);
    static QString addRowKey(const QString &sectionId);

    QStringList sectionIds() const { return sectionIds_; }
    // The tag the section's rows share (tag view only).
    std::optional<QString> tag(const QString &sectionId) const { return tags_.value(sectionId); }
    bool collapsed(const QString &sectionId) const { return collapsed_.contains(sectionId); }
    // The section's add-row defaults; none when it has no add row.
    std::optional<InlineAdd::Defaults> defaults(const QString &sectionId) const { return defaults_.value(sectionId); }
    // The ids of a section's task rows, top to bottom (none while collapsed).
    QStringList rowIds(const QString &sectionId) const;

private:
    std::shared_ptr<const MainWindow::Listing> listing_;
    MainWindow::ListView view_ = MainWindow::ListView::dates;
    bool searching_ = false;
    QHash<QString, std::optional<QString>> tags_;
    QStringList sectionIds_;
    QSet<QString> collapsed_;
    QHash<QString, std::optional<InlineAdd::Defaults>> defaults_;
};
