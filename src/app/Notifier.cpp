/*
 * Builds desktop notifications for agent messages, the daily draft line and overdue counts, posts
 * them to a DesktopNotifications center and runs the stored click action on activation. The static
 * ...Content builders return identifier, title and body. notify, postLine and postOverdue drop
 * everything while the notify setting is off. The once-a-day calls claim the day in user defaults
 * before that check. post forwards to the center and emits posted. shared() creates one instance
 * on the session bus on first use.
 */
#include "Notifier.h"

#include "Clock.h"
#include "DateISO.h"
#include "UserDefaults.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QTimer>

namespace {
const QString kNotifyKey = QStringLiteral("mirvon.notify");
const QString kGuardPrefix = QStringLiteral("mirvon.notified.");
constexpr int kLineHour = 8;
} // namespace

Notifier::Notifier(DesktopNotifications *center, QObject *parent) : QObject(parent), m_center(center)
{
    connect(m_center, &DesktopNotifications::activated, this, &Notifier::onActivated);
}

Notifier &Notifier::shared()
{
    static DesktopNotifications *center = new DesktopNotifications(QDBusConnection::sessionBus());
    // Created on the first call and never deleted.
    static Notifier *instance = new Notifier(center);
    return *instance;
}

bool Notifier::isEnabled()
{
    return UserDefaults::shared().boolValue(kNotifyKey).value_or(true);
}

Notifier::Content Notifier::messageContent(const Message &m)
{
    Content c;
    c.identifier = QStringLiteral("msg-") + m.id;
    c.title = m.from + QStringLiteral(" · ") + m.kind;
    // An empty title falls back to "Message from " plus the sender.
    QString first = m.title.isEmpty() ? QStringLiteral("Message from ") + m.from : m.title;
    QString second;
    if (!m.body.isEmpty())
        second = m.body;
    else if (m.proposalCount > 0)
        second = QString::number(m.proposalCount) + QStringLiteral(" task")
                 + (m.proposalCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" proposed");
    // A non-empty body wins over the proposal count; with 2 proposals and no body the second line
    // is "2 tasks proposed", and with none the body is the first line alone.
    c.body = second.isEmpty() ? first : first + QLatin1Char('\n') + second;
    return c;
}

QString Notifier::firstLinePlain(const QString &markdown)
{
    // If every paragraph is empty or a heading, the whole markdown is rendered instead.
    QString chosen = markdown;
    // Paragraphs are split at blank lines; the first one that is not empty and not a '#' heading
    // is taken, e.g. "# Plan\n\nShip the tray" gives "Ship the tray".
    for (const QString &part : markdown.split(QStringLiteral("\n\n"))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) {
            chosen = trimmed;
            break;
        }
    }
    // Markdown inline formatting dropped; raw HTML in the draft stays text.
    QTextDocument doc;
    // Formatting is dropped, e.g. "**Ship** it" becomes "Ship it".
    doc.setMarkdown(chosen, QTextDocument::MarkdownNoHTML);
    return doc.toPlainText().trimmed();
}

Notifier::Content Notifier::lineContent(const QString &day, const Draft &draft)
{
    return {QStringLiteral("line-") + day, QStringLiteral("Mirvon"), firstLinePlain(draft.markdown)};
}

Notifier::Content Notifier::overdueContent(int count)
{
    // The identifier uses today's date; a count of 0 reads "0 tasks slipped".
    return {QStringLiteral("overdue-") + DateISO::today(),
            count == 1 ? QStringLiteral("1 task slipped") : QString::number(count) + QStringLiteral(" tasks slipped"),
            QStringLiteral("Push them or do them. Either is fine; leaving them isn't.")};
}

void Notifier::notify(const Message &message)
{
    if (isEnabled())
        post(messageContent(message));
}

void Notifier::notifyDailyLine(const std::optional<Draft> &draft)
{
    if (!draft)
        return;
    // A draft for another day never posts, and before 08:00 nothing is claimed, so a later call
    // that day can still post.
    if (draft->forDate != DateISO::today())
        return;
    if (Clock::now().time().hour() < kLineHour)
        return;
    notifyLineOnce(QStringLiteral("line"), draft->forDate, *draft);
}

bool Notifier::claimDay(const QString &kind, const QString &day)
{
    const QString key = kGuardPrefix + kind;
    // Same day stored: false and nothing written; otherwise the day overwrites the key and the
    // caller may post.
    if (UserDefaults::shared().stringValue(key) == day)
        return false;
    UserDefaults::shared().setString(key, day);
    return true;
}

void Notifier::notifyLineOnce(const QString &kind, const QString &day, const Draft &draft)
{
    if (claimDay(kind, day))
        postLine(day, draft);
}

void Notifier::postLine(const QString &day, const Draft &draft)
{
    if (isEnabled())
        post(lineContent(day, draft));
}

void Notifier::notifyOverdueOnce(const QString &kind, const QString &day, int count)
{
    if (claimDay(kind, day))
        postOverdue(count);
}

void Notifier::postOverdue(int count)
{
    if (isEnabled())
        post(overdueContent(count));
}

void Notifier::post(const Content &content)
{
    m_center->post(content.identifier, content.title, content.body);
    // Emitted only after the center has been handed the notification.
    Q_EMIT posted(content);
}

void Notifier::onActivated(const QString &key)
{
    // Any of our notifications; the kind is not looked at.
    if (m_openMain) {
        // Calling a copy keeps the callable alive if it replaces m_openMain while it runs.
        auto action = m_openMain; // the action may replace itself
        action();
    }
}
