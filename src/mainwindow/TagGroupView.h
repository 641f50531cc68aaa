#pragma once

#include "MainWindow.h"

#include <QWidget>

#include <functional>
#include <optional>

class TagGroupHeading;
class TaskActions;
class TaskRow;
class TaskRowList;
class QVBoxLayout;

// One tag group inside a section's card: its heading and its rows, kept by
// task id across updates.
class TagGroupView : public QWidget
{
    Q_OBJECT

public:
    explicit TagGroupView(TaskActions *actions, QWidget *parent = nullptr);

    void setGroup(const MainWindow::TagGroup &group, const std::optional<QString> &selectedId,
                  const std::function<void(const MTask &)> &onOpen);
    void setSelectedId(const std::optional<QString> &id);
    TaskRow *row(const QString &taskId) const;
    QStringList rowIds() const;
    TagGroupHeading *heading() const { return heading_; }

private:
    QVBoxLayout *box_;
    TagGroupHeading *heading_ = nullptr;
    TaskRowList *rows_;
};
