#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TaskItemView;

// What assistive technology sees of a painted task list: a list whose
// children are its rows, read from the model's data (the spoken text, the
// check state) and the view's state (selection, focus, what is on screen).
// A task row is a check box, a tab or tag-group heading a heading (a tab that
// toggles is expandable, and expanded or collapsed), an add row a button; the
// spacers between cards are blank and invisible. A row's interface is made
// the first time it is asked for and kept with the row's key, so rows that
// stay keep their interfaces through any change and rows never asked for
// cost nothing. The interfaces of rows that went are dropped once the
// model's change is applied; rows coming, going and moving are told by
// QAbstractItemView itself.
class TaskItemAccessible : public QAccessibleWidget
{
public:
    explicit TaskItemAccessible(TaskItemView *view);
    ~TaskItemAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    TaskItemView *view() const;
    // Drops the interfaces of rows that went.
    void dropGoneRows();

    mutable QHash<QString, QAccessible::Id> rows_; // by row key
    QMetaObject::Connection applied_;
};

// Makes Qt build a TaskItemAccessible for every TaskItemView (a view calls
// it when made; Qt keeps a factory once however often it is installed).
void installTaskItemAccessible();
