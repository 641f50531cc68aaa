#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TaskActions;
class TaskDetail;
class TaskStore;

// The window-modal sheet over the main window with one task's editor. It
// finds the task afresh in the store's lists (open first, then recently
// done) on every change, and says "This task is gone." while it is in
// neither (deleted elsewhere); the editor comes back if the task does.
// "Done", Escape and a delete made here close it, and a pending notes save is
// written as it closes.
class TaskSheet : public QDialog
{
    Q_OBJECT

public:
    static inline const QString goneText = QStringLiteral("This task is gone.");

    TaskSheet(TaskStore *tasks, TaskActions *actions, QString taskId, QWidget *parent = nullptr);

    const QString &taskId() const { return taskId_; }
    // True while the task is in neither list.
    bool gone() const;
    TaskDetail *detail() const { return detail_; }
    QLabel *goneLabel() const { return gone_; }
    QPushButton *doneButton() const { return done_; }

    void done(int result) override;

Q_SIGNALS:
    void closed();

private:
    void refresh();

    TaskStore *tasks_;
    QString taskId_;
    TaskDetail *detail_;
    QLabel *gone_;
    QPushButton *done_;
};
