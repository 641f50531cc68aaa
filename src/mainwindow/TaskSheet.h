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
// written as it closes. It is 560 wide and as tall as the editor needs, from
// 600 up to the screen's height (less than 600 on a shorter screen); beyond
// that the editor scrolls.
class TaskSheet : public QDialog
{
    Q_OBJECT

public:
    static inline const QString goneText = QStringLiteral("This task is gone.");
    static constexpr int sheetWidth = 560;
    static constexpr int sheetMinimumHeight = 600;

    TaskSheet(TaskStore *tasks, TaskActions *actions, QString taskId, QWidget *parent = nullptr);

    const QString &taskId() const { return taskId_; }
    // True while the task is in neither list.
    bool gone() const;
    TaskDetail *detail() const { return detail_; }
    QLabel *goneLabel() const { return gone_; }
    QPushButton *doneButton() const { return done_; }

    void done(int result) override;
    // The tallest the sheet grows: its screen's free height, less a margin.
    int maximumHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

Q_SIGNALS:
    void closed();

private:
    void refresh();
    void fitHeight();

    // The drawn edge around the frameless sheet.
    static constexpr int edge = 1;
    // Room left above and below the sheet on its screen.
    static constexpr int screenMargin = 48;

    TaskStore *tasks_;
    QString taskId_;
    TaskDetail *detail_;
    QLabel *gone_;
    QPushButton *done_;
    QWidget *content_;
};
