#pragma once

#include "MainWindow.h"
#include "QuickAddParser.h"
#include "TaskStore.h"

#include <QWidget>

#include <functional>
#include <optional>

class HandButton;
class QLabel;
class QLineEdit;

// The add row at the foot of a section's card: a muted "Add task" until
// clicked, then a field whose lines are added with the section's defaults.
// After its own add the field stays open and focused for the next line;
// Escape ends editing and empties it.
class InlineAdd : public QWidget
{
    Q_OBJECT

public:
    // What a section gives a line that names no day.
    struct Defaults
    {
        std::optional<QString> dueDate;
        bool today = false;
        bool operator==(const Defaults &) const = default;
    };

    // The section's defaults, or none when it gets no add row: none while
    // searching, in the completed view, for Overdue and for unknown ids.
    static std::optional<Defaults> defaultsFor(const MainWindow::Section &section, MainWindow::ListView view,
                                               bool searching);
    // The typed line as the store's new task: its own due day (and today
    // flag) when it names one, else the section's.
    static TaskStore::NewTask newTask(const QuickAddParser::Result &typed, const Defaults &defaults);

    using OnAdd = std::function<void(const QuickAddParser::Result &)>;

    InlineAdd(std::optional<QString> tag, OnAdd onAdd, QWidget *parent = nullptr);

    void setTag(std::optional<QString> tag) { tag_ = std::move(tag); }
    bool editing() const { return editing_; }
    void beginEditing();
    void cancel();
    void submit();

    QLineEdit *field() const { return field_; }
    HandButton *button() const { return button_; }

Q_SIGNALS:
    void editingChanged(bool editing);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEditing(bool editing);

    std::optional<QString> tag_;
    OnAdd onAdd_;
    bool editing_ = false;
    QLineEdit *field_;
    HandButton *button_;
};
