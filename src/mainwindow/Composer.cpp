/*
 * Builds the composer card: a row with a plus button, a line edit, a date hint and an "Add task"
 * button inside a Card. Every text change runs textEdited, which shows the parsed day as a hint
 * and enables the add button. Return or either button runs submit, which parses the line with
 * QuickAddParser and hands a non-empty result to onAdd. It then raises the PopOnTrue flag for 300
 * ms, which resizes the plus icon. UIState focus requests aimed at the composer move the keyboard
 * focus into the field.
 */
#include "Composer.h"

#include "Card.h"
#include "DateISO.h"
#include "HandButton.h"
#include "Icons.h"
#include "PopOnTrue.h"
#include "Theme.h"
#include "UIState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How long the pop flag stays raised after an accepted line before submit's timer lowers it.
constexpr int justAddedMs = 300;

// The opacity goes into the colour's alpha and is written as a #AARRGGBB name, so 0.5 gives the
// half-faded fill the add button shows while it is disabled.
QString accentFill(qreal opacity)
{
    QColor fill = Theme::accent();
    fill.setAlphaF(opacity);
    return QStringLiteral("background: %1; border-radius: 6px; color: white;").arg(fill.name(QColor::HexArgb));
}
} // namespace

Composer::Composer(const QString &placeholder, OnAdd onAdd, UIState *ui, QWidget *parent)
    : QWidget(parent), onAdd_(std::move(onAdd)), pop_(new PopOnTrue(1.2, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(8, this);
    outer->addWidget(card);
    auto *rowWidget = new QWidget(card);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    card->setContent(rowWidget);

    plus_ = new HandButton(rowWidget);
    auto *plusIcon = new QLabel;
    plusIcon->setPixmap(Icons::pixmap(QStringLiteral("plus"), Qt::white, 12, devicePixelRatioF()));
    plusIcon->setAlignment(Qt::AlignCenter);
    plusIcon->setFixedSize(28, 28);
    plusIcon->setStyleSheet(accentFill(1.0));
    plus_->setContent(plusIcon);
    plus_->setFixedSize(28, 28);
    plus_->setAccessibleName(QStringLiteral("Add task"));
    plus_->setToolTip(QStringLiteral("Add task"));
    row->addWidget(plus_);
    // The icon's side follows the pop scale from 28: a scale of 1.2 gives qRound(33.6) = 34 px.
    connect(pop_, &PopOnTrue::scaleChanged, plusIcon, [plusIcon](qreal scale) {
        const int side = qRound(28 * scale);
        plusIcon->setFixedSize(side, side);
    });

    field_ = new QLineEdit(rowWidget);
    field_->setFrame(false);
    field_->setPlaceholderText(placeholder);
    field_->setFont(Theme::interFont(14));
    field_->setAccessibleName(QStringLiteral("New task"));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink());
    palette.setColor(QPalette::PlaceholderText, Theme::muted());
    field_->setPalette(palette);
    row->addWidget(field_, 1);

    hint_ = new QLabel(rowWidget);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(Theme::smallFont());
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, Theme::muted());
    hint_->setPalette(hintPalette);
    hint_->hide();
    row->addWidget(hint_);

    add_ = new HandButton(rowWidget);
    addLabel_ = new QLabel(QStringLiteral("Add task"));
    addLabel_->setTextFormat(Qt::PlainText);
    addLabel_->setFont(Theme::interFont(12, QFont::Medium));
    addLabel_->setContentsMargins(10, 6, 10, 6);
    addLabel_->setStyleSheet(accentFill(0.5));
    add_->setContent(addLabel_);
    add_->setAccessibleName(QStringLiteral("Add task"));
    // Starts disabled to match the 0.5 fill above; textEdited enables it once there is text.
    add_->setEnabled(false);
    row->addWidget(add_);

    pop_->setFlag(false);
    connect(field_, &QLineEdit::textChanged, this, &Composer::textEdited);
    connect(field_, &QLineEdit::returnPressed, this, &Composer::submit);
    connect(plus_, &HandButton::clicked, this, &Composer::submit);
    connect(add_, &HandButton::clicked, this, &Composer::submit);
    // ui may be null, and then the composer never takes focus on request.
    if (ui)
        connect(ui, &UIState::focusRequestChanged, this, [this](const UIState::FocusRequest &request) {
            // Only requests aimed at the composer act, and only while it is visible, so a hidden
            // composer does not take the focus.
            if (request.target == UIState::Target::composer && isVisible())
                field_->setFocus(Qt::ShortcutFocusReason);
        });
}

void Composer::reset()
{
    field_->clear();
    pop_->resetFlag(false);
}

// Parses the line the same way submit does, so the hint names the day the task will get. The today
// flag comes first, then the due date's day label, and the raw date string when dayLabel gives
// none.
QString Composer::hint(const QString &text)
{
    const QuickAddParser::Result parsed = QuickAddParser::parse(text);
    const QString arrow = QStringLiteral(" \u00B7 \u21A9");
    if (parsed.today)
        return QStringLiteral("Today") + arrow;
    if (parsed.dueDate)
        return DateISO::dayLabel(parsed.dueDate).value_or(*parsed.dueDate) + arrow;
    return QStringLiteral("No date") + arrow;
}

void Composer::textEdited(const QString &text)
{
    // Also runs on the clears in submit and reset, which hide the hint and disable the add button
    // again.
    const bool empty = text.isEmpty();
    hint_->setVisible(!empty);
    if (!empty)
        hint_->setText(hint(text));
    add_->setEnabled(!empty);
    addLabel_->setStyleSheet(accentFill(empty ? 0.5 : 1.0));
}

void Composer::submit()
{
    const QuickAddParser::Result parsed = QuickAddParser::parse(field_->text());
    // The line stays in the field unchanged and nothing pops.
    if (parsed.text.isEmpty())
        return;
    // Cleared before the callback runs, so onAdd already sees an empty field.
    field_->clear();
    if (onAdd_)
        onAdd_(parsed);
    // Each accepted line schedules its own reset; a line accepted while the
    // flag is still up makes no second pop.
    pop_->setFlag(true);
    // The timer's context is pop_, so the reset is dropped if the composer goes first.
    QTimer::singleShot(justAddedMs, pop_, [pop = pop_] { pop->setFlag(false); });
}
