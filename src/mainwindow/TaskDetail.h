#pragma once

#include "MTask.h"
#include "Value.h"
#include "WrittenList.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SymbolButton;
class TaskActions;

// The editor of one task: title, link, due day and today mark, repeat,
// priority, effort, tags, steps, notes, and done, reopen and delete. Each
// control writes its own fields the moment the member uses it (the title on
// Return, the due day once it is chosen, the notes 0.8 s after the last
// change); nothing writes when the editor is filled, and a wheel over a
// control without the keyboard focus scrolls the editor instead. A new
// version of the same task refreshes the controls but leaves the four text
// fields as typed; another task seeds them afresh.
class TaskDetail : public QWidget
{
    Q_OBJECT

public:
    using Options = QList<std::pair<QString, QString>>; // stored key, label
    static const Options &repeatOptions();
    static const Options &priorityOptions(); // "None" first, with an empty key
    static const Options &effortOptions();   // "Unsized" first, with an empty key
    static constexpr int notesDelayMs = 800;

    explicit TaskDetail(TaskActions *actions, QWidget *parent = nullptr);
    ~TaskDetail() override;

    void setTask(const MTask &task);
    const MTask &task() const { return task_; }

    // The tags after adding the typed text as one tag, the whole list
    // normalised; none when the text gives no tag.
    static std::optional<QStringList> tagsAdding(const QStringList &tags, const QString &typed);

    // The member's actions, as the controls run them.
    void submitTitle();
    // A day picked in the calendar; commitDay() takes the day typed or
    // stepped to in the field, when the member changed it there.
    void chooseDay(const QDate &day);
    void commitDay();
    void clearDue();
    void toggleToday();
    void chooseRepeat(const QString &key);
    void saveChoice(const QString &field, const QString &key);
    void addTag();
    void removeTag(const QString &tag);
    void addStep();
    void setStepDone(const QString &stepId, bool done);
    void deleteStep(const QString &stepId);
    void markDone();
    void reopen();
    void remove();
    // Writes a pending notes save now.
    void flushNotes();
    bool notesPending() const;

    QScrollArea *scrollArea() const { return scroll_; }
    QLineEdit *titleField() const { return title_; }
    QLabel *linkLabel() const { return link_; }
    QDateEdit *dateEdit() const { return date_; }
    QPushButton *clearButton() const { return clear_; }
    QPushButton *todayButton() const { return today_; }
    QComboBox *repeatBox() const { return repeat_; }
    QComboBox *priorityBox() const { return priority_; }
    QComboBox *effortBox() const { return effort_; }
    QLineEdit *tagField() const { return tagField_; }
    // A tag chip's remove button, a step's check box and remove button.
    SymbolButton *tagRemoveButton(const QString &tag) const;
    QCheckBox *stepCheck(const QString &stepId) const;
    SymbolButton *stepRemoveButton(const QString &stepId) const;
    QLineEdit *stepField() const { return stepField_; }
    QPlainTextEdit *notes() const { return notes_; }
    QPushButton *doneButton() const { return done_; }
    QLabel *pushedLabel() const { return pushed_; }
    QPushButton *deleteButton() const { return delete_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The member deleted the task here.
    void deleted();

private:
    void seed();
    void showTask();
    void rebuildTags();
    void rebuildSteps();
    // Starts the write; finished runs once it is over, while the editor lasts.
    void save(docdb::Map fields, std::function<void()> finished = {});
    // Once a whole-list write is over, the list it may have left on show.
    void listWriteFinished();
    void notesChanged();
    QStringList currentTags() const;
    QList<MTask::Subtask> currentSteps() const;
    void saveSteps(const QList<MTask::Subtask> &steps);

    TaskActions *actions_;
    QScrollArea *scroll_ = nullptr;
    MTask task_;
    bool hasTask_ = false;
    // The whole lists written here that the store has not shown yet.
    WrittenList<QStringList> writtenTags_;
    WrittenList<QList<MTask::Subtask>> writtenSteps_;
    // The member changed the day in the field and has not chosen it yet.
    bool dayEdited_ = false;
    QTimer *notesTimer_;
    QString pendingNotes_;

    QLineEdit *title_;
    QLabel *link_;
    QDateEdit *date_;
    QPushButton *clear_;
    QPushButton *today_;
    QComboBox *repeat_;
    QComboBox *priority_;
    QComboBox *effort_;
    QWidget *chips_;
    QLineEdit *tagField_;
    QVBoxLayout *steps_;
    QLineEdit *stepField_;
    QPlainTextEdit *notes_;
    QPushButton *done_;
    QLabel *pushed_;
    QPushButton *delete_;
};
