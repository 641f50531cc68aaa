#include "TaskListView.h"

#include "EmptyState.h"
#include "KeyedList.h"
#include "SectionView.h"
#include "SystemColor.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel *message(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->hide();
    return label;
}
} // namespace

TaskListView::TaskListView(MainWindow *model, TaskStore *tasks, TaskActions *actions, OnInlineAdd onAdd,
                           QWidget *parent)
    : QWidget(parent), model_(model), tasks_(tasks)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    error_ = ::message(Theme::interFont(12), SystemColor::red(), this);
    loading_ = ::message(Theme::interFont(13), Theme::muted(), this);
    loading_->setText(loadingText);
    empty_ = new EmptyState(this);
    empty_->hide();

    SectionView::Hooks hooks;
    hooks.toggle = [model](const MainWindow::Section &section) { model->toggleCollapsed(section); };
    hooks.open = [model](const MTask &task) { model->openTask(task.id); };
    hooks.add = std::move(onAdd);
    sections_ = new KeyedList([actions, hooks](const QString &) -> QWidget * { return new SectionView(actions, hooks); },
                              this);
    sections_->setTransition(&Motion::cardTransition);
    sections_->setSpacing(28);
    for (QWidget *w : {static_cast<QWidget *>(error_), static_cast<QWidget *>(loading_),
                       static_cast<QWidget *>(empty_), static_cast<QWidget *>(sections_)})
        box->addWidget(w);
    box->addStretch();

    connect(model, &MainWindow::sectionsChanged, this, &TaskListView::refresh);
    connect(tasks, &TaskStore::loadedChanged, this, &TaskListView::refresh);
    connect(tasks, &TaskStore::lastErrorChanged, this, &TaskListView::refresh);
    connect(model, &MainWindow::selectedIdChanged, this, [this] {
        for (SectionView *view : sectionViews())
            view->setSelectedId(model_->selectedId());
    });
    refresh();
}

void TaskListView::refresh()
{
    const bool failed = tasks_->lastError() && !tasks_->loaded();
    const bool loaded = tasks_->loaded();
    error_->setVisible(failed);
    if (failed)
        error_->setText(errorPrefix + *tasks_->lastError());
    loading_->setVisible(!failed && !loaded);

    QList<MainWindow::Section> sections;
    if (!failed && loaded)
        sections = model_->sections();
    const bool searching = model_->isSearching();
    const bool empty = !failed && loaded && sections.isEmpty();
    empty_->setVisible(empty);
    if (empty)
        empty_->setState(model_->view(), searching);

    QStringList ids;
    for (const MainWindow::Section &section : std::as_const(sections))
        ids.append(section.id);
    sections_->setKeys(ids);
    for (const MainWindow::Section &section : std::as_const(sections))
        sectionView(section.id)->setSection(section, model_->collapsed().contains(section.id),
                                            InlineAdd::defaultsFor(section, model_->view(), searching),
                                            model_->selectedId());
}

QLabel *TaskListView::message() const
{
    if (!error_->isHidden())
        return error_;
    if (!loading_->isHidden())
        return loading_;
    return nullptr;
}

QList<SectionView *> TaskListView::sectionViews() const
{
    QList<SectionView *> views;
    for (const QString &id : sections_->keys())
        views.append(sectionView(id));
    return views;
}

SectionView *TaskListView::sectionView(const QString &id) const
{
    return static_cast<SectionView *>(sections_->widget(id));
}

TaskRow *TaskListView::row(const QString &taskId) const
{
    for (SectionView *view : sectionViews())
        if (TaskRow *r = view->row(taskId))
            return r;
    return nullptr;
}
