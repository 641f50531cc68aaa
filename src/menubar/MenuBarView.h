#pragma once

#include "AppEnvironment.h"
#include "MTask.h"
#include "Org.h"
#include "PopoverDayLists.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AgentMessageList;
class CheckInCard;
class HandButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SymbolButton;
class TaskItemModel;
class TaskItemView;
class TaskStoreActions;

// What drops down from the tray icon: a 380-wide column telling the member
// what is on their plate today. Signed out it asks them to sign in; while the
// orgs first load it spins; without an org it says so; otherwise it shows the
// day's header, the first agent message, the daily line, the week's
// check-ins, the overdue and today rows, a
// quick-add field and a footer with the org menu, the update check, settings
// and quit. It keeps nothing but the typed line: every part follows the
// stores of its environment.
class MenuBarView : public QWidget
{
    Q_OBJECT

public:
    enum class Content { signedOut, loading, noOrg, main };

    static constexpr int columnWidth = 380;
    static constexpr int scrollMaxHeight = 420;
    static inline const QString placeholder = QStringLiteral("Add to today…  #tag");
    static inline const QString returnHint = QStringLiteral("↩");

    // The first rule that holds: signed out, orgs loading for the first
    // time, no selected org among those listed, else the main column.
    static Content contentFor(bool signedIn, bool orgsLoading, const QList<Org> &orgs,
                              const std::optional<QString> &selectedOrgId);
    // The header's line for `left` tasks due (overdue and today) and `done`
    // finished today.
    static QString summaryText(int left, int done);
    // "(n) more from your agents in Mirvon →" for the messages not shown;
    // empty when every message shows.
    static QString moreText(int messageCount);
    // The day as the header writes it: weekday, short month and day, in the
    // locale's order.
    static QString dateText(const QDate &day, const QLocale &locale);

    explicit MenuBarView(const AppEnvironment &environment, QWidget *parent = nullptr);
    ~MenuBarView() override;

    Content content() const { return m_content; }
    QString summaryText() const;
    QString dateText() const;

    // Takes the date and the summary afresh, and brings the task rows to
    // what changed since they were set; the window does it on every show.
    void refresh();
    // The most the whole view may be tall (the screen's free height, less
    // the window's edges); none when 0.
    void setHeightLimit(int height);
    void focusQuickAdd();
    // Return in the quick-add field.
    void submitQuickAdd();
    void selectOrg(const Org &org);
    // Opens the window and brings it forward; the popover goes away.
    void openAndActivate(const QString &windowId);

    // The parts, for the window and for tests. A page is null until first
    // shown (the main column is always there).
    QWidget *page(Content content) const;
    QLabel *dateLabel() const { return m_date; }
    QLabel *summaryLabel() const { return m_summary; }
    // Null until the signed-out page was first shown.
    QPushButton *signInButton() const { return m_signIn; }
    SymbolButton *openMainButton() const { return m_openMain; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Null without a message store (and the check-in card without an OKR store).
    AgentMessageList *messageList() const { return m_messages; }
    CheckInCard *checkInCard() const { return m_checkIn; }
    HandButton *moreButton() const { return m_more; }
    QWidget *overdueSection() const { return m_overdueSection; }
    QWidget *todaySection() const { return m_todaySection; }
    // The overdue and today lists, compact painted rows.
    TaskItemView *overdueRows() const { return m_overdueRows; }
    TaskItemView *todayRows() const { return m_todayRows; }
    QWidget *emptyState() const { return m_empty; }
    QLineEdit *quickAddField() const { return m_field; }
    QLabel *returnHintLabel() const { return m_hint; }
    QLabel *refusalLabel() const { return m_refusal; }
    // Null with one org or none.
    QToolButton *orgMenuButton() const { return m_orgMenu; }
    SymbolButton *updateButton() const { return m_update; }
    SymbolButton *settingsButton() const { return m_settings; }
    SymbolButton *quitButton() const { return m_quit; }

Q_SIGNALS:
    // A window was opened from the popover (which then hides).
    void windowOpened(const QString &windowId);
    void checkForUpdatesRequested();
    void quitRequested();
    // The shown content or its height changed: the window sizes itself again.
    void contentResized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The page of `content`, built and placed on first use.
    QWidget *builtPage(Content content);
    QWidget *placePage(QWidget *page);
    QWidget *buildSignedOut();
    QWidget *buildLoading();
    QWidget *buildNoOrg();
    QWidget *buildMain();
    QWidget *buildHeader();
    QWidget *buildScrollContent();
    QWidget *buildTaskSection(const QString &title, const QColor &colour, TaskItemView *&rows);
    QWidget *buildQuickAddRow();
    QWidget *buildFooter();

    void showContent();
    void refreshHeader();
    void refreshMessages();
    void refreshTasks();
    void refreshFooter();
    void fitScrollArea();
    // Shows or hides a part with its transition.
    void setPresent(QWidget *part, bool present, bool fadeOnly);

    // The rows' lists, brought up to date when shown.
    PopoverDayLists m_dayLists;
    bool m_holdFit = false; // refresh() fits the scroll area once for all its parts

    AppEnvironment m_environment;
    std::unique_ptr<TaskStoreActions> m_actions;
    Content m_content = Content::signedOut;

    QVBoxLayout *m_pages = nullptr;
    QWidget *m_signedOutPage = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_noOrgPage = nullptr;
    QWidget *m_mainPage = nullptr;

    QPushButton *m_signIn = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_summary = nullptr;
    SymbolButton *m_openMain = nullptr;
    QScrollArea *m_scroll = nullptr;
    int m_heightLimit = 0;
    QWidget *m_scrollContent = nullptr;
    AgentMessageList *m_messages = nullptr;
    CheckInCard *m_checkIn = nullptr;
    QWidget *m_moreRow = nullptr;
    HandButton *m_more = nullptr;
    QLabel *m_moreLabel = nullptr;
    QWidget *m_overdueSection = nullptr;
    QWidget *m_todaySection = nullptr;
    TaskItemView *m_overdueRows = nullptr;
    TaskItemView *m_todayRows = nullptr;
    QWidget *m_empty = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_refusal = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_quickAddRow = nullptr;
    QToolButton *m_orgMenu = nullptr;
    SymbolButton *m_update = nullptr;
    SymbolButton *m_settings = nullptr;
    SymbolButton *m_quit = nullptr;
};
