/*
 * Turns agent messages, the daily draft's first line and an overdue count into desktop
 * notifications for a DesktopNotifications center, and runs the handed-over click action when the
 * center reports an activation. The static ...Content builders produce identifier, title and body.
 * notify, postLine and postOverdue drop everything while the notify setting is off. The once-a-day
 * paths claim the day in user defaults before that check, so a day claimed while notifications are
 * off is not posted later that day. Every post goes to the center and is then re-emitted as
 * posted.
 */
#include "DesktopNotifier.h"

#include "Clock.h"
#include "AgentMessage.h"
#include "DateISO.h"
#include "MirvonLine.h"
#include "UserDefaults.h"


namespace {
// Read by isEnabled; a value that was never stored counts as on.
const QString kNotifyKey = QStringLiteral("mirvon.notify");
// Per-kind guard key: kind "line" gives "mirvon.notified.line", which holds the last day claimed
// for that kind.
const QString kGuardPrefix = QStringLiteral("mirvon.notified.");
// Before this local hour notifyDailyLine returns without claiming the day, so a later call on the
// same day can still post.
constexpr int kLineHour = 8;
} // namespace

DesktopNotifier::DesktopNotifier(DesktopNotifications *center, QObject *parent) : QObject(parent), m_center(center)
{
    // Every activation reaches onActivated, whatever notification it came from.
    connect(m_center, &DesktopNotifications::activated, this, &DesktopNotifier::onActivated);
}

DesktopNotifier &DesktopNotifier::instance()
{
    // Both statics are built on the first call and never deleted, so the lambda below, and with it
    // Notifier::setShared, runs exactly once.
    static DesktopNotifications *center = new DesktopNotifications(QDBusConnection::sessionBus());
    static DesktopNotifier *notifier = [] {
        auto *n = new DesktopNotifier(center);
        Notifier::setShared(n);
        return n;
    }();
    return *notifier;
}

bool DesktopNotifier::isEnabled()
{
    return UserDefaults::shared().boolValue(kNotifyKey).value_or(true);
}

DesktopNotifier::Content DesktopNotifier::messageContent(const Message &m)
{
    Content c;
    // The same message id always gives the same identifier, e.g. id "42" gives "msg-42".
    c.identifier = QStringLiteral("msg-") + m.id;
    c.title = m.from + QStringLiteral(" · ") + m.kind;
    QString first = m.title.isEmpty() ? QStringLiteral("Message from ") + m.from : m.title;
    QString second;
    // A non-empty body wins over the proposal count; with no body and proposalCount 1 the line
    // reads "1 task proposed", with 3 "3 tasks proposed", and with 0 there is no second line.
    if (!m.body.isEmpty())
        second = m.body;
    else if (m.proposalCount > 0)
        second = QString::number(m.proposalCount) + QStringLiteral(" task")
                 + (m.proposalCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" proposed");
    // With no second line the body is the first line alone, with no trailing newline.
    c.body = second.isEmpty() ? first : first + QLatin1Char('\n') + second;
    return c;
}

DesktopNotifier::Content DesktopNotifier::lineContent(const QString &day, const Draft &draft)
{
    return {QStringLiteral("line-") + day, QStringLiteral("Mirvon"), MirvonLine::firstLine(draft.markdown).plainText()};
}

DesktopNotifier::Content DesktopNotifier::overdueContent(int count)
{
    // The identifier uses today's date, whatever day the caller claimed; a count of 0 reads "0
    // tasks slipped".
    return {QStringLiteral("overdue-") + DateISO::today(),
            count == 1 ? QStringLiteral("1 task slipped") : QString::number(count) + QStringLiteral(" tasks slipped"),
            QStringLiteral("Push them or do them. Either is fine; leaving them isn't.")};
}

DesktopNotifier::Message DesktopNotifier::messageOf(const AgentMessage &m)
{
    // proposalCount is the number of tasks the agent message carries.
    return {m.id, m.from, m.kind, m.title, m.body, int(m.tasks.size())};
}

void DesktopNotifier::notify(const AgentMessage &message)
{
    notify(messageOf(message));
}

void DesktopNotifier::notify(const Message &message)
{
    if (isEnabled())
        post(messageContent(message));
}

void DesktopNotifier::notifyDailyLine(const std::optional<Draft> &draft)
{
    if (!draft)
        return;
    // A draft written for another day never posts.
    if (draft->forDate != DateISO::today())
        return;
    if (Clock::now().time().hour() < kLineHour)
        return;
    notifyLineOnce(QStringLiteral("line"), draft->forDate, *draft);
}

bool DesktopNotifier::claimDay(const QString &kind, const QString &day)
{
    // Same day stored means already claimed: false and nothing written; any other or missing value
    // is overwritten with `day`, then true.
    const QString key = kGuardPrefix + kind;
    if (UserDefaults::shared().stringValue(key) == day)
        return false;
    UserDefaults::shared().setString(key, day);
    return true;
}

void DesktopNotifier::notifyLineOnce(const QString &kind, const QString &day, const Draft &draft)
{
    if (claimDay(kind, day))
        postLine(day, draft);
}

void DesktopNotifier::postLine(const QString &day, const Draft &draft)
{
    if (isEnabled())
        post(lineContent(day, draft));
}

void DesktopNotifier::notifyOverdueOnce(const QString &kind, const QString &day, int count)
{
    if (claimDay(kind, day))
        postOverdue(count);
}

void DesktopNotifier::postOverdue(int count)
{
    if (isEnabled())
        post(overdueContent(count));
}

void DesktopNotifier::post(const Content &content)
{
    m_center->post(content.identifier, content.title, content.body);
    // Emitted only after the center has been handed the notification.
    Q_EMIT posted(content);
}

void DesktopNotifier::onActivated(const QString &key)
{
    // Any of our notifications; the kind is not looked at.
    if (m_openMain) {
        // Calling a copy keeps the running callable alive if it calls setOpenMain and replaces
        // m_openMain.
        auto action = m_openMain; // the action may replace itself
        action();
    }
}
