#include "TaskSheet.h"

#include "Divider.h"
#include "HandCursor.h"
#include "TaskDetail.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::optional<MTask> lookUp(const TaskStore &tasks, const QString &id)
{
    for (const QList<MTask> *list : {&tasks.open(), &tasks.recentlyDone()})
        for (const MTask &task : *list)
            if (task.id == id)
                return task;
    return std::nullopt;
}
} // namespace

TaskSheet::TaskSheet(TaskStore *tasks, TaskActions *actions, QString taskId, QWidget *parent)
    : QDialog(parent), tasks_(tasks), taskId_(std::move(taskId))
{
    setWindowTitle(QStringLiteral("Task"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(560, 600);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 10);
    auto *title = new QLabel(QStringLiteral("Task"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::interFont(13, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    done_ = new QPushButton(QStringLiteral("Done"), this);
    // Return in the editor's fields is theirs; Escape closes the dialog.
    done_->setAutoDefault(false);
    HandCursor::apply(done_);
    header->addWidget(done_);
    column->addLayout(header);
    column->addWidget(new Divider({}, this));

    detail_ = new TaskDetail(actions, this);
    column->addWidget(detail_, 1);
    gone_ = new QLabel(goneText, this);
    gone_->setTextFormat(Qt::PlainText);
    gone_->setContentsMargins(40, 40, 40, 40);
    gone_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette muted = gone_->palette();
    muted.setColor(QPalette::WindowText, Theme::muted());
    gone_->setPalette(muted);
    column->addWidget(gone_, 1);

    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    // A task deleted here needs no sheet any more.
    connect(detail_, &TaskDetail::deleted, this, &QDialog::accept);
    connect(tasks_, &TaskStore::openChanged, this, &TaskSheet::refresh);
    connect(tasks_, &TaskStore::recentlyDoneChanged, this, &TaskSheet::refresh);
    refresh();
}

bool TaskSheet::gone() const { return !lookUp(*tasks_, taskId_); }

void TaskSheet::refresh()
{
    const std::optional<MTask> task = lookUp(*tasks_, taskId_);
    if (task)
        detail_->setTask(*task);
    else
        // Gone from the lists: deleted, or the store is leaving its org or
        // member, which it empties its lists for while it still names them.
        // Notes waiting for their pause are written now, to the org the
        // task is in, not later to whichever org the store has then.
        detail_->flushNotes();
    detail_->setVisible(task.has_value());
    gone_->setVisible(!task);
}

void TaskSheet::done(int result)
{
    detail_->flushNotes();
    QDialog::done(result);
    Q_EMIT closed();
}
