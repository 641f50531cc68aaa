#include "TaskSheet.h"

#include "Divider.h"
#include "HandCursor.h"
#include "TaskDetail.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
std::optional<MTask> lookUp(const TaskStore &tasks, const QString &id)
{
    for (const TaskList *list : {&tasks.open(), &tasks.recentlyDone()})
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
    // A sheet over the main window: its header is its one title, and its
    // edge (paintEvent) sets it apart from the window under it.
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(sheetWidth, sheetMinimumHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(edge, edge, edge, edge);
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
    // The editor's scrolled column: the sheet grows with it.
    content_ = detail_->findChild<QScrollArea *>()->widget();
    content_->installEventFilter(this);
    gone_ = new QLabel(goneText, this);
    gone_->setTextFormat(Qt::PlainText);
    // The label's own margin: a frame's contents margins are reset to its
    // frame width whenever the style or frame is set again.
    gone_->setMargin(40);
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
    fitHeight();
}

int TaskSheet::maximumHeight() const
{
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // On a short screen (or large text, which makes the screen shorter in
    // pixels) the screen wins over the sheet's minimum; the editor scrolls.
    return screen ? screen->availableGeometry().height() - screenMargin : sheetMinimumHeight;
}

void TaskSheet::fitHeight()
{
    int height = sheetMinimumHeight;
    if (detail_->isVisibleTo(this)) {
        // The header, the divider and the edges, then the editor's column at
        // the sheet's inner width.
        const int chrome = layout()->sizeHint().height() - detail_->sizeHint().height();
        const QLayout *column = content_->layout();
        const int inner = sheetWidth - 2 * edge;
        height = chrome + (column->hasHeightForWidth() ? column->totalHeightForWidth(inner)
                                                       : column->totalSizeHint().height());
    }
    const int tallest = maximumHeight();
    height = qBound(qMin(sheetMinimumHeight, tallest), height, tallest);
    if (height != this->height())
        setFixedHeight(height);
}

bool TaskSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &TaskSheet::fitHeight, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TaskSheet::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(Theme::border().darker(115));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TaskSheet::done(int result)
{
    detail_->flushNotes();
    QDialog::done(result);
    Q_EMIT closed();
}
