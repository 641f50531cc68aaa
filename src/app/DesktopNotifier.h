#pragma once

#include "DesktopNotifications.h"
#include "Notifier.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The program's local notifications: an agent message as it arrives, the day's
// line from 08:00 and the overdue count from 09:00, the last two at most once a
// day (the day is remembered in the user defaults, so a restart keeps it).
// All of them follow the "mirvon.notify" setting; a click on any runs the
// action the menu-bar label handed over.
class DesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT
public:
    // What a message notification reads of an agent message.
    struct Message
    {
        QString id, from, kind, title, body;
        int proposalCount = 0;
    };
    // What the line notification reads of the daily draft.
    struct Draft
    {
        QString forDate, markdown;
    };
    // One notification as posted.
    struct Content
    {
        QString identifier, title, body;
        bool operator==(const Content &) const = default;
    };

    // The notifications go to `center`; the notifier does not own it.
    explicit DesktopNotifier(DesktopNotifications *center, QObject *parent = nullptr);
    // The process-wide notifier on the session bus (created on first use);
    // also installed as the message store's Notifier::shared().
    static DesktopNotifier &instance();

    DesktopNotifications *center() const { return m_center; }

    // Replaces the click action.
    void setOpenMain(std::function<void()> action) { m_openMain = std::move(action); }
    bool hasOpenMain() const { return bool(m_openMain); }

    static bool isEnabled();

    void notify(const Message &message);
    // The message store's call for each message that arrives.
    void notify(const AgentMessage &message) override;
    static Message messageOf(const AgentMessage &message);
    void notifyDailyLine(const std::optional<Draft> &draft);
    void notifyLineOnce(const QString &kind, const QString &day, const Draft &draft);
    void postLine(const QString &day, const Draft &draft);
    void notifyOverdueOnce(const QString &kind, const QString &day, int count);
    void postOverdue(int count);

    static Content messageContent(const Message &message);
    static Content lineContent(const QString &day, const Draft &draft);
    static Content overdueContent(int count);

Q_SIGNALS:
    // Every notification handed to the center (for logging and tests).
    void posted(const DesktopNotifier::Content &content);

private:
    // Stores the day under the kind's key; false when it was already there.
    static bool claimDay(const QString &kind, const QString &day);
    void post(const Content &content);
    void onActivated(const QString &key);

    DesktopNotifications *m_center;
    std::function<void()> m_openMain;
};
