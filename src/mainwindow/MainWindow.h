#pragma once

#include "Key.h"
#include "MTask.h"
#include "SectionStyle.h"
#include "TaskListing.h"
#include "TaskSection.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class TaskActions;
class TaskStore;
class UIState;

// The main window's state and everything worked out from it: the sections of
// the chosen list view or of a search, which of them are collapsed, the order
// the keyboard walks, and what each keyboard command does. No widgets: the
// window's views draw what this gives and hand back what the member does.
// Sections are worked out afresh from the task store's lists on every call.
class MainWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ListView view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(std::optional<QString> openTaskId READ openTaskId WRITE setOpenTaskId NOTIFY openTaskIdChanged)
    Q_PROPERTY(QSet<QString> collapsed READ collapsed WRITE setCollapsed NOTIFY collapsedChanged)
    Q_PROPERTY(bool mirvonOpen READ mirvonOpen WRITE setMirvonOpen NOTIFY mirvonOpenChanged)
    Q_PROPERTY(std::optional<QString> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString today READ today NOTIFY todayChanged)

public:
    enum class ListView { dates, tags, completed };
    Q_ENUM(ListView)

    using Section = TaskSection;

    // The rows of one first tag inside a section's card, identified by key.
    struct TagGroup
    {
        QString key; // "tag_" + tag, or "untagged"
        std::optional<QString> tag;
        QList<MTask> items;
    };

    // The window's title.
    static constexpr auto title = "Mirvon";
    static constexpr auto untaggedId = "untagged";
    static constexpr auto resultsId = "results";

    // Reads the lists from `tasks`, writes the keyboard's task changes through
    // `actions` and its focus requests to `ui`; owns none of them, and each
    // must outlive the window. The date view's day is today's.
    MainWindow(TaskStore *tasks, UIState *ui, TaskActions *actions, QObject *parent = nullptr);

    ListView view() const { return view_; }
    void setView(ListView view);
    const QString &scope() const { return scope_; }
    void setScope(const QString &scope);
    const QString &query() const { return query_; }
    void setQuery(const QString &query);
    // The task shown in the task sheet; the sheet is up while it is set.
    const std::optional<QString> &openTaskId() const { return openTaskId_; }
    void setOpenTaskId(const std::optional<QString> &id);
    // Ids stay when their section goes, so a section that comes back comes
    // back collapsed.
    const QSet<QString> &collapsed() const { return collapsed_; }
    void setCollapsed(const QSet<QString> &ids);
    bool mirvonOpen() const { return mirvonOpen_; }
    void setMirvonOpen(bool open);
    const std::optional<QString> &selectedId() const { return selectedId_; }
    void setSelectedId(const std::optional<QString> &id);

    // The day the date view's overdue and today tests compare against.
    const QString &today() const { return today_; }
    // Takes the current day; the window calls it when its content is built
    // or shown again, and it runs by itself at each local midnight, so a
    // window left open overnight agrees with the store's counts.
    void takeToday();

    void openTask(const QString &id) { setOpenTaskId(id); }
    void selectTask(const QString &id) { setSelectedId(id); }
    void toggleMirvonPopover() { setMirvonOpen(!mirvonOpen_); }
    void toggleCollapsed(const Section &section);

    // The query trimmed of blanks at both ends (spaces, tabs and the other
    // space separators; line breaks count as text) is not empty.
    static bool isSearching(const QString &query);
    bool isSearching() const { return isSearching(query_); }

    // The sections of the search or the list view, in display order.
    QList<Section> sections() const;

    // The sections as a listing (see TaskListing).
    //
    // A delivery of a few changes to the date or tag view is worked into the
    // listing handed out before it (its `patch` says what it changed); a new
    // view, query, collapsed set or day, or a delivery read whole, builds
    // the listing anew. Both give the same parts.
    using Listing = TaskListing;
    Listing listing() const;
    static QList<Section> sections(const TaskList &open, const TaskList &recentlyDone, ListView view,
                                   const QString &query, const QString &today);
    // One section per non-empty bucket, rows grouped by tag.
    static QList<Section> dateSections(const TaskList &open, const QString &today);
    // One section per first tag in text order, then the untagged one.
    static QList<Section> tagSections(const TaskList &open);
    // One section per local day of finishing, newest first; a task without a
    // finish time counts under the local day of the epoch.
    static QList<Section> completedSections(const TaskList &recentlyDone);
    // The one "Results" section, or none without a hit: the open tasks, then
    // the finished ones, whose text, notes or link label (lower-cased) or one
    // of whose tags (as stored) contains the lower-cased query. A task that is
    // in both lists while it moves between them is listed once, as open.
    static QList<Section> searchSections(const TaskList &open, const TaskList &recentlyDone,
                                         const QString &query);

    // Groups by first tag in text order, the untagged group last.
    static QList<TagGroup> groupByTag(const TaskList &tasks);

    QList<Section> visibleSections(const QList<Section> &sections) const;
    static QList<Section> visibleSections(const QList<Section> &sections, const QSet<QString> &collapsed);
    // The ids of a section's tasks in the order its rows are drawn.
    static QStringList sectionTaskIds(const Section &section);
    static QStringList visibleTaskIds(const QList<Section> &sections);
    static QStringList taskIds(const TaskList &tasks);
    // The ids the keyboard walks now: every row of the expanded sections.
    QStringList walkOrder() const;

    // Runs a keyboard command; true when it was handled (the key press is
    // then swallowed). Selection changes at once; task writes start on a copy
    // of the task and are not waited for.
    bool handleKey(Key key);
    // The open or recently finished task with the selected id, open first.
    std::optional<MTask> selectedTask() const;
    static std::optional<qsizetype> indexOfId(const QString &id, const QStringList &ids);
    // Where the selection goes when the task leaves the list: the task below,
    // else the one above, else none.
    static std::optional<QString> nextSelection(const QString &id, const QStringList &ids);

Q_SIGNALS:
    void viewChanged();
    void scopeChanged();
    void queryChanged();
    void openTaskIdChanged();
    void collapsedChanged();
    void mirvonOpenChanged();
    void selectedIdChanged();
    void todayChanged();
    // Something the sections or their collapsed state are worked out from
    // changed: the view, the query, the collapsed set or the day at once;
    // the store's lists, its loaded state or its error on the next turn of
    // the event loop, once for all deliveries of a turn, so that whatever
    // else hears of a delivery (the tray's count) is not kept waiting on the
    // list's rebuild.
    void sectionsChanged();
    // A key is completing the task (Space): the list tells assistive
    // technology of it when its row goes.
    void completing(const QString &taskId);

protected:
    bool event(QEvent *event) override;

private:
    void armMidnight();
    void storeChanged();
    void announceSections();
    // The last listing handed out, worked into the one for now; false when
    // only building anew gives it.
    bool patchListing(Listing &listing) const;

    // The last listing handed out and what it was worked out from.
    struct Built
    {
        Listing listing; // without its patch
        quint64 openSerial = 0;
        quint64 doneSerial = 0;
        ListView view = ListView::dates;
        QString query;
        QSet<QString> collapsed;
        QString today;
    };
    mutable std::optional<Built> built_;
    mutable quint64 listingSerial_ = 0;

    TaskStore *tasks_;
    UIState *ui_;
    TaskActions *actions_;
    ListView view_ = ListView::dates;
    QString scope_ = QStringLiteral("mine");
    QString query_;
    std::optional<QString> openTaskId_;
    QSet<QString> collapsed_;
    bool mirvonOpen_ = false;
    std::optional<QString> selectedId_;
    QString today_;
    QTimer midnight_;
    // A store change waits for the next turn; an input announced before
    // then has already shown it.
    bool storeChangePending_ = false;
};
