#pragma once

#include "InlineAdd.h"
#include "MainWindow.h"

#include <QWidget>

#include <functional>

class EmptyState;
class KeyedList;
class QLabel;
class SectionView;
class TaskActions;
class TaskRow;
class TaskStore;

// The main window's task list: the load error before the first snapshot,
// "Loading your tasks…" until it arrives, then one SectionView per section
// (kept by section id) or the empty state. Follows the window's model.
class TaskListView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString loadingText = QStringLiteral("Loading your tasks\u2026");
    static inline const QString errorPrefix = QStringLiteral("Couldn't load tasks: ");

    using OnInlineAdd = std::function<void(const QuickAddParser::Result &, const InlineAdd::Defaults &)>;

    TaskListView(MainWindow *model, TaskStore *tasks, TaskActions *actions, OnInlineAdd onAdd,
                 QWidget *parent = nullptr);

    void refresh();

    // The shown message (error or loading); null while sections or the
    // empty state are shown.
    QLabel *message() const;
    EmptyState *emptyState() const { return empty_; }
    QList<SectionView *> sectionViews() const;
    SectionView *sectionView(const QString &id) const;
    TaskRow *row(const QString &taskId) const;

private:
    MainWindow *model_;
    TaskStore *tasks_;
    QLabel *error_;
    QLabel *loading_;
    EmptyState *empty_;
    KeyedList *sections_;
};
