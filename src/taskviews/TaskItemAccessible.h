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
// cost nothing.
class TaskItemAccessible : public QAccessibleWidget
{
public:
    explicit TaskItemAccessible(TaskItemView *view);
    ~TaskItemAccessible() override;

    // Makes Qt build this interface for every TaskItemView (once).
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Drops the interfaces of rows that went.
    void dropGoneRows();

private:
    TaskItemView *view() const;

    mutable QHash<QString, QAccessible::Id> rows_; // by row key
};
