#pragma once

#include "InlineAdd.h"
#include "MainWindow.h"
#include "TaskItemModel.h"

#include <QHash>
#include <QSet>

// What the main window's task list shows, row by row: per section its tab
// and, unless collapsed, its card with the tag groups' headings, the task
// rows, the add row and the card's foot. Worked out from the window's
// sections and applied as a change to the rows before (see TaskItemModel).
class TaskListModel : public TaskItemModel
{
    Q_OBJECT

public:
    explicit TaskListModel(QObject *parent = nullptr);

    void setSections(const QList<MainWindow::Section> &sections, const QSet<QString> &collapsed,
                     MainWindow::ListView view, bool searching);

    // What the rows point to: the sections and their tag groups as given.
    struct Records
    {
        QList<MainWindow::Section> sections;
        QList<QList<MainWindow::TagGroup>> groups; // per section; empty when not grouped
    };
    // The rows of the sections, in order, pointing into `records`.
    static QList<TaskItem> itemsFor(const Records &records, const QSet<QString> &collapsed, MainWindow::ListView view,
                                    bool searching);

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
    QHash<QString, std::optional<QString>> tags_;
    QStringList sectionIds_;
    QSet<QString> collapsed_;
    QHash<QString, std::optional<InlineAdd::Defaults>> defaults_;
};
