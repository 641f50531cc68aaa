#pragma once

#include "MTask.h"

#include <QWidget>

#include <functional>
#include <optional>

class HandButton;
class QHBoxLayout;
class QMenu;
class TaskActions;
class TaskCheck;
class TaskTitle;

// One task as a list row: the check box, the title (a button when the host
// gives an open action), the meta line, and for open tasks the hover buttons
// (today's sun; the trash outside compact rows) and a context menu with every
// quick action. Every action but opening goes to the task store; the row
// changes nothing itself and shows a change when the host sets the new task.
class TaskRow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal selectionOpacity READ selectionOpacity WRITE setSelectionOpacity)

public:
    explicit TaskRow(TaskActions *actions, QWidget *parent = nullptr);

    // A task equal to the one shown, on the day it was shown, is kept as the
    // row's record (its counters feed the writes) and nothing is rebuilt.
    void setTask(const MTask &task);
    // The same with today's day string as the host read it for a whole list.
    void setTask(const MTask &task, const QString &today);
    const MTask &task() const { return task_; }
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    void setHideTag(const std::optional<QString> &tag);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setOnOpen(std::function<void(const MTask &)> onOpen);
    void setActions(TaskActions *actions) { actions_ = actions; }

    bool hovering() const { return hovering_; }
    // Tests and hosts that track the pointer themselves.
    void setHovering(bool hovering);

    // Worked out from the task against today, each time.
    bool markedForToday() const;
    QStringList visibleTags() const;
    bool hasMeta() const;

    TaskCheck *check() const { return check_; }
    TaskTitle *title() const { return title_; }
    QWidget *metaLine() const { return meta_; }
    // The meta line's items in order (DueChip, MetaBit, TagChip).
    QList<QWidget *> metaItems() const;
    HandButton *sunButton() const { return sun_; }
    HandButton *trashButton() const { return trash_; }
    // The opacity a hover button is drawn at now (0 hidden, 1 shown).
    qreal sunOpacity() const;
    qreal trashOpacity() const;

    // The context menu for the current task (the caller owns it).
    QMenu *buildContextMenu(QWidget *parent = nullptr);

    qreal selectionOpacity() const { return selectionOpacity_; }
    void setSelectionOpacity(qreal value);

    // Words capitalised: first letter upper case, the others lower case.
    static QString capitalizedWords(const QString &text);
    // The effort words with their labels.
    static const QList<std::pair<QString, QString>> &effortTable();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // today: the day string the row is built for; meta: the meta line too.
    void rebuild(const QString &today, bool meta = true);
    void rebuildMeta(const QString &today);
    void updateHoverButtons();

    void onCheck();
    void doToggleToday();
    void doDelete();

    TaskActions *actions_;
    MTask task_;
    QString shownDay_; // the day the row was last built for
    bool compact_ = false;
    std::optional<QString> hideTag_;
    bool selected_ = false;
    std::function<void(const MTask &)> onOpen_;
    bool hovering_ = false;
    qreal selectionOpacity_ = 0;

    QHBoxLayout *row_;
    TaskCheck *check_;
    TaskTitle *title_;
    QWidget *meta_;
    QWidget *hoverButtons_;
    HandButton *sun_;
    HandButton *trash_;
};
