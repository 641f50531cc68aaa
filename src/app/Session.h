#pragma once

#include "DateISO.h"
#include "SessionPorts.h"
#include "SessionStores.h"
#include "UIState.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class DesktopNotifier;

// The composition root of a run: owns the sign-in service, the five stores
// and the UI state, attaches the stores to the signed-in member and selected
// org, reloads the day's draft every 15 minutes and looks for the daily-line
// and overdue notifications. MIRVON_MOCK=1 fills the stores with samples and
// starts nothing live.
//
// The session drives its objects through the ports of SessionPorts.h, the
// seam its tests fill with small fakes; views never use the ports for more
// than the counts the tray shows, and reach the real objects through
// stores() (or, below a root view, AppEnvironment::of).
class Session : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        std::unique_ptr<AuthPort> auth;
        std::unique_ptr<OrgPort> orgs;
        std::unique_ptr<TaskPort> tasks;
        std::unique_ptr<DraftPort> drafts;
        std::unique_ptr<MessagePort> inbox;
        std::unique_ptr<OKRPort> okrs;
        // The objects behind the ports; owned by them.
        SessionStores stores = {};
    };

    static constexpr std::chrono::seconds dayTimerInterval{900};
    static constexpr std::chrono::seconds tickDelayAfterDraft{3};
    static constexpr int overdueAfterHour = 8; // hour > 8

    // Takes the parts; posts through `notifier` (not owned).
    Session(Parts parts, DesktopNotifier *notifier, QObject *parent = nullptr);
    ~Session() override;

    AuthPort *auth() const { return m_parts.auth.get(); }
    OrgPort *orgs() const { return m_parts.orgs.get(); }
    TaskPort *tasks() const { return m_parts.tasks.get(); }
    DraftPort *drafts() const { return m_parts.drafts.get(); }
    MessagePort *inbox() const { return m_parts.inbox.get(); }
    OKRPort *okrs() const { return m_parts.okrs.get(); }
    UIState *ui() const { return m_ui.get(); }
    const SessionStores &stores() const { return m_parts.stores; }
    DesktopNotifier *notifier() const { return m_notifier; }

    // Exactly "1", nothing else.
    static bool mockRequested();
    static QList<SessionOrg> mockOrgs();

    // Mock or live; once per run.
    void start();
    bool isMock() const { return m_mock; }
    // The repeating day timer; none before start and in mock mode.
    QTimer *dayTimer() const { return m_dayTimer; }

    void onUserChanged(const std::optional<SessionUser> &user);
    // Attaches the stores to (selected org, uid) unless they already are;
    // `force` attaches again to the same pair (a new quarter, week or day).
    // Without an org or a member it detaches them.
    void attach(bool force = false);
    void refreshOnTimer();
    void tick();

    // The wait between an attach's draft load and its tick (tests shorten it).
    void setTickDelay(std::chrono::milliseconds delay) { m_tickDelay = delay; }

Q_SIGNALS:
    // The stores were started for a pair (tests, diagnostics).
    void attached(const QString &orgId, const QString &uid);
    // A tick finished looking for notifications.
    void ticked();

private:
    // The calendar periods the store queries were built for.
    struct Period
    {
        DateISO::Quarter quarter;
        std::optional<QString> weekId;
        QString day; // the 42-day window of finished tasks moves with the day
        bool operator==(const Period &) const = default;
    };
    static Period currentPeriod();
    void startMock();
    void startLive();
    // Stops the stores and forgets the day's draft; the orgs stay.
    void detach();
    QCoro::Task<void> loadOrgsThenAttach(SessionUser user);
    QCoro::Task<void> loadDraftThenTick(QString orgId, QString uid);
    QCoro::Task<void> refreshTask();
    // Attaches again when the period moved on since the last attach.
    bool reattachIfPeriodChanged();
    void lookForNotifications();

    Parts m_parts;
    std::unique_ptr<UIState> m_ui;
    DesktopNotifier *m_notifier;
    QTimer *m_dayTimer = nullptr;
    QList<QMetaObject::Connection> m_bag;
    std::optional<std::optional<QString>> m_lastSelection; // what the org subscription saw last
    std::optional<std::optional<SessionUser>> m_lastUser; // the user onUserChanged last acted on
    std::optional<Period> m_attachedPeriod;
    std::chrono::milliseconds m_tickDelay = tickDelayAfterDraft;
    bool m_started = false;
    bool m_mock = false;
};
