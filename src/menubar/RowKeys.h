#pragma once

#include <QObject>

class TaskItemView;

// The popover's task rows from the keyboard. A section's rows are one Tab
// stop: reaching it picks its first task, Up and Down move between its
// tasks, Space ticks the picked one as its box does, and leaving it lets the
// pick go. A click leaves the focus where it was.
class RowKeys : public QObject
{
public:
    static void enable(TaskItemView *rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RowKeys(TaskItemView *rows);
    // The task `step` rows from the picked one, or the first task.
    void pick(int step);

    TaskItemView *rows_;
};
