#pragma once

#include "InlineAdd.h"
#include "MainWindow.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class EmptyState;
class QLabel;
class TaskActions;
class TaskItemView;
class TaskListModel;
class TaskStore;

// The main window's task list: the load error before the first snapshot,
// "Loading your tasks…" until it arrives, then the sections as one painted
// list (TaskItemView over TaskListModel) or the empty state. Follows the
// window's model: each change of its sections is applied to the rows as what
// changed. Clicking a row selects its task; clicking an add row opens its
// field, the one editor of the list, which the view opens through its delegate.
class TaskListView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString loadingText = QStringLiteral("Loading your tasks\u2026");
    static inline const QString errorPrefix = QStringLiteral("Couldn't load tasks: ");
    static constexpr int querySettleMs = 300;

    using OnInlineAdd = std::function<void(const QuickAddParser::Result &, const InlineAdd::Defaults &)>;

    TaskListView(MainWindow *model, TaskStore *tasks, TaskActions *actions, OnInlineAdd onAdd,
                 QWidget *parent = nullptr);

    void refresh();

    // The shown message (error or loading); null while sections or the
    // empty state are shown.
    QLabel *message() const;
    EmptyState *emptyState() const { return empty_; }
    TaskItemView *itemView() const { return items_; }
    TaskListModel *listModel() const { return rows_; }

    // The section's add field while it is being edited, else null.
    InlineAdd *inlineAdd(const QString &sectionId) const;
    // Opens the section's add field (when the section has an add row).
    InlineAdd *beginInlineAdd(const QString &sectionId);
    // A task's row in this widget's coordinates; empty when not drawn.
    QRect rowRect(const QString &taskId) const;

private:
    MainWindow *model_;
    TaskStore *tasks_;
    OnInlineAdd onAdd_;
    QLabel *error_;
    QLabel *loading_;
    EmptyState *empty_;
    TaskListModel *rows_;
    TaskItemView *items_;
    QSet<QString> collapsed_; // as last shown
    // A query is told to assistive technology once typing pauses on it:
    // the count of what it found, not one alert per key.
    QTimer querySettled_;
    int results_ = 0; // tasks listed by the search last shown
    void tellResults();
};
