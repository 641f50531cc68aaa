/*
 * Builds the quick-add panel's content: a field beside a check icon, and under them a caption line
 * and a red sign-in warning. Every edit drops any refusal and refreshes the caption, which shows
 * the confirmation, else the last refusal, else a preview parsed from the line. Return parses the
 * line again. An empty text or a signed-out session only refreshes the caption, and a refusal from
 * startAdd is shown with the line kept. Otherwise the field is cleared, the confirmation shown and
 * hideRequested emitted after a delay. The PopOnTrue scale redraws the icon through setAdded as it
 * moves.
 */
#include "QuickAddView.h"

#include "AccessibleAlert.h"
#include "Clock.h"
#include "DateISO.h"
#include "Icons.h"
#include "Motion.h"
#include "PopOnTrue.h"
#include "ReduceMotion.h"
#include "SystemColor.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The system red a shade darker: small caption text in the plain red falls
// under 4.5:1 on the panel.
QColor warningInk() { return SystemColor::red().darker(130); }

const QString placeholder = QStringLiteral("What needs doing?  friday · in 3 days · !high · #tag");
const QString hint = QStringLiteral("Enter to add · Esc to close");
const QString separator = QStringLiteral("  \u00b7  ");
const QString addedPrefix = QStringLiteral("Added · ");
const QString signInFirst = QStringLiteral("Sign in from the tray icon first");
// Said instead of the confirmation when the task cannot be written at all;
// the line then stays in the field.
const QString noOrg = QStringLiteral("Not added · no organisation is open yet");
// Said when the add has already finished by the time startAdd checks, and it gave back no id.
const QString notStarted = QStringLiteral("Not added · the task could not be saved");

// A symbol in the field's text style (title 2, 17 pixels) stands this high.
constexpr int iconSize = 20;
// Length of the caption fade, run each time the added state flips either way.
constexpr int statusFadeMs = 180;

QString capitalised(const QString &word)
{
    // Only the first character is raised, so "high" gives "High"; an empty word comes back
    // unchanged.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

} // namespace

QuickAddView::QuickAddView(Context context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(6);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(10);
    m_icon = new QLabel(this);
    // A fixed 28-pixel box, so redrawing the symbol at another size in setAdded does not shift the
    // field.
    m_icon->setFixedSize(iconSize + 8, iconSize + 8);
    m_icon->setAlignment(Qt::AlignCenter);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(QStringLiteral("New task"));
    m_field->setFrame(false);
    m_field->setFont(Theme::textStyle(Theme::TextStyle::title2));
    fieldRow->addWidget(m_icon);
    fieldRow->addWidget(m_field, 1);
    root->addLayout(fieldRow);

    // The left margin set below works out as (28 − 20) / 2 = 4 pixels, the inset of the symbol in
    // its box.
    auto *statusRow = new QHBoxLayout;
    // The status line starts where the icon does, under it.
    statusRow->setContentsMargins((m_icon->width() - iconSize) / 2, 0, 0, 0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    // Plain text, so whatever is typed into the field and echoed in the preview is never read as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(Theme::textStyle(Theme::TextStyle::caption));
    AccessibleAlert::mark(m_status);
    m_signIn = new QLabel(signInFirst, this);
    m_signIn->setTextFormat(Qt::PlainText);
    m_signIn->setFont(Theme::textStyle(Theme::TextStyle::caption));
    QPalette red = m_signIn->palette();
    red.setColor(QPalette::WindowText, warningInk());
    m_signIn->setPalette(red);
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    statusRow->addWidget(m_signIn);
    root->addLayout(statusRow);
    // Here `width` is the class constant 560, which hides QWidget::width().
    setFixedWidth(width);
    setFocusProxy(m_field);

    m_pop = new PopOnTrue(1.25, this);
    // Starts unpopped, matching m_added being false.
    m_pop->setFlag(false);
    // Each scale step calls setAdded with the current values, so only the pixmap is redrawn at the
    // new size; no signal or fade fires.
    connect(m_pop, &PopOnTrue::scaleChanged, this, [this] { setAdded(m_added, m_addedLabel); });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_refusal.clear();
        refreshStatus();
        Q_EMIT textChanged();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &QuickAddView::submit);
    // Draws the outline icon. The caption stays empty until the first show refreshes it.
    setAdded(false, QString());
}

QString QuickAddView::text() const
{
    return m_field->text();
}

void QuickAddView::setText(const QString &text)
{
    m_field->setText(text);
}

bool QuickAddView::signedIn() const
{
    // An unset isSignedIn function counts as signed out.
    return m_context.isSignedIn && m_context.isSignedIn();
}

bool QuickAddView::signInWarningShown() const
{
    // isHidden, not isVisible, so the answer holds before the panel is on screen.
    return !m_signIn->isHidden();
}

QString QuickAddView::status() const
{
    return m_status->text();
}

QString QuickAddView::dayPart(const QuickAddParser::Result &result)
{
    if (result.today)
        return QStringLiteral("Today");
    return DateISO::dayLabel(result.dueDate).value_or(QStringLiteral("No date"));
}

// For example "fix login !high #eng #ios" names no date, so it gives "Today · High · #eng #ios ·
// Enter to add · Esc to close".
QString QuickAddView::preview(const QString &text)
{
    const auto result = QuickAddParser::parse(text, Clock::now());
    QStringList parts{dayPart(result)};
    if (result.priority)
        parts << capitalised(*result.priority);
    if (!result.tags.isEmpty()) {
        QStringList tags;
        for (const QString &tag : result.tags)
            tags << QLatin1Char('#') + tag;
        parts << tags.join(QLatin1Char(' '));
    }
    parts << hint;
    return parts.join(separator);
}

void QuickAddView::submit()
{
    const auto result = QuickAddParser::parse(text(), Clock::now());
    // The line stays in the field; the refresh shows its preview and the sign-in warning where it
    // applies.
    if (result.text.isEmpty() || !signedIn()) {
        refreshStatus();
        return;
    }
    if (const auto refusal = startAdd(m_context.tasks, result)) {
        setRefusal(*refusal);
        return;
    }
    // Clearing emits textChanged first, which drops the refusal. setAdded then replaces the empty
    // preview with the confirmation.
    m_field->clear();
    setAdded(true, addedPrefix + dayPart(result));
    // Bound to this view: a panel shown again meanwhile has a new view, and
    // this hide goes with the old one.
    QTimer::singleShot(ReduceMotion::isOn() ? 0 : hideDelayMs, this, [this] { Q_EMIT hideRequested(); });
}

std::optional<QString> QuickAddView::startAdd(TaskStore *tasks, const QuickAddParser::Result &result)
{
    // The sample data of mock mode takes the task in memory.
    if (!tasks || (!tasks->onSample() && (!tasks->orgId() || !tasks->uid())))
        return noOrg;
    // The add runs on by itself; an add that is over before it could wait
    // for anything never reached the database.
    struct Outcome
    {
        bool finished = false;
        std::optional<QString> id;
    };
    // Shared with the callback, which may run after this call returns. If the add finishes at
    // once, the callback has already run by the check below.
    auto outcome = std::make_shared<Outcome>();
    // The context is the application, not the view, so the result is still taken if the panel goes
    // away first.
    QCoro::connect(tasks->add(result.toNewTask()), qApp, [outcome](std::optional<QString> id) {
        outcome->finished = true;
        outcome->id = std::move(id);
    });
    if (outcome->finished && !outcome->id)
        return notStarted;
    return std::nullopt;
}

void QuickAddView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus goes to the field on each show. The refresh asks isSignedIn again, since sign-in may
    // have changed while the panel was hidden.
    m_field->setFocus(Qt::OtherFocusReason);
    refreshStatus();
}

void QuickAddView::setAdded(bool added, const QString &label)
{
    const bool changed = added != m_added;
    const bool labelChanged = label != m_addedLabel;
    m_added = added;
    m_addedLabel = label;
    const QColor tint = added ? Theme::accent() : Theme::muted();
    // At scale 1.0 this is 20 pixels; at 1.25 it would be qRound(25.0) = 25, still inside the
    // 28-pixel box.
    const int size = qRound(iconSize * m_pop->scale());
    m_icon->setPixmap(Icons::pixmap(added ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("checkmark.circle"),
                                    tint, size, devicePixelRatioF()));
    if (changed) {
        m_pop->setFlag(added);
        Q_EMIT addedChanged();
    }
    if (labelChanged)
        Q_EMIT addedLabelChanged();
    if (changed || labelChanged)
        refreshStatus();
    // The confirmation fades in over the preview it replaces.
    if (changed && !ReduceMotion::isOn()) {
        // A fresh effect for each fade. Setting it replaces any effect still left from an earlier
        // fade.
        auto *effect = new QGraphicsOpacityEffect(m_status);
        m_status->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", m_status);
        fade->setDuration(statusFadeMs);
        fade->setEasingCurve(Motion::easeOutCurve());
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Removing the effect once the fade ends lets the label draw without it.
        connect(fade, &QAbstractAnimation::finished, m_status, [this] { m_status->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void QuickAddView::setRefusal(const QString &refusal)
{
    m_refusal = refusal;
    refreshStatus();
}

void QuickAddView::refreshStatus()
{
    // Precedence: a confirmation hides any refusal, and a refusal hides the preview.
    const QString line = m_added ? m_addedLabel : !m_refusal.isEmpty() ? m_refusal : preview(text());
    QPalette palette = m_status->palette();
    // Red only for a refusal shown while nothing is added.
    palette.setColor(QPalette::WindowText, !m_added && !m_refusal.isEmpty() ? warningInk() : Theme::muted());
    m_status->setPalette(palette);
    m_signIn->setVisible(!signedIn());
    // The label, the alert and statusChanged change only when the text really differs, so repeated
    // refreshes stay quiet.
    if (line != m_status->text()) {
        m_status->setText(line);
        // The outcome of an add is told; the preview while typing is not.
        if (m_added || !m_refusal.isEmpty())
            AccessibleAlert::announce(m_status);
        Q_EMIT statusChanged();
    }
}
