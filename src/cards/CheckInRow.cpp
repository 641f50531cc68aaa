/*
 * A row widget for one key result whose visible state is rebuilt by refresh() from four values:
 * the key result, this week's check-in, the pending pick and the count of saves in flight. Picking
 * a dot sets the pick and opens the note row. Saving starts an OKRStore write and clears the pick
 * when it ends. The card's setters only replace the key result or the check-in, so a pick and a
 * typed note survive the store's updates. Each refresh emits stateChanged, which the card uses to
 * re-measure its rows.
 */
#include "CheckInRow.h"

#include "CardText.h"
#include "ClampedText.h"
#include "Confidence.h"
#include "ConfidenceDot.h"
#include "Motion.h"
#include "OKRStore.h"
#include "SmallButton.h"
#include "Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The write holds the store through a guarded pointer and values only, so it
// ends cleanly when the row is gone.
QCoro::Task<void> writeCheckIn(QPointer<OKRStore> okrs, KeyResult keyResult, QString confidence, QString note)
{
    // A guarded pointer turns null once the store is deleted, so the write is skipped and the task
    // simply finishes.
    if (okrs)
        co_await okrs->checkIn(std::move(keyResult), std::move(confidence), std::move(note));
}

// The note row fades in, moving down from the top edge.
Motion::Transition noteTransition()
{
    Motion::Transition t;
    t.identity = false;
    t.insertMove = true;
    return t;
}

} // namespace

CheckInRow::CheckInRow(OKRStore *okrs, const KeyResult &keyResult, const std::optional<Checkin> &existing,
                       QWidget *parent)
    : QWidget(parent)
    , okrs_(okrs)
    , keyResult_(keyResult)
    , existing_(existing)
    , title_(new ClampedText(QString(), CardText::font(12.5), Theme::ink(), 2, this))
    , objective_(new ClampedText(QString(), CardText::font(10.5), Theme::muted(), 1, this))
    , existingLine_(new ClampedText(QString(), CardText::font(10.5), Theme::muted(), 2, this))
    , noteRow_(new QWidget(this))
    , note_(new QLineEdit(noteRow_))
    , save_(new SmallButton(QString(), QString(), true, noteRow_))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 7, 8, 7);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(objective_);
    titles->addWidget(existingLine_);
    top->addLayout(titles, 1);
    auto *dots = new QHBoxLayout;
    // The dots' frames leave 3 pixels around each circle: 5 between circles.
    dots->setSpacing(-1);
    dots->setContentsMargins(0, 0, 0, 0);
    // Nothing is picked yet here, so the filled dot comes from the existing check-in, if there is
    // one.
    const std::optional<QString> shown = selected();
    for (const Confidence &level : Confidence::all()) {
        auto *dot = new ConfidenceDot(level, shown == level.value, this);
        // Each lambda keeps its own copy of the level's value, so every dot picks its own level.
        connect(dot, &QAbstractButton::clicked, this, [this, value = level.value] { pick(value); });
        dots->addWidget(dot);
        dots_.append(dot);
    }
    top->addLayout(dots);
    top->setAlignment(dots, Qt::AlignTop);
    column->addLayout(top);

    auto *noteBox = new QHBoxLayout(noteRow_);
    noteBox->setContentsMargins(0, 0, 0, 0);
    noteBox->setSpacing(6);
    note_->setPlaceholderText(tr("Why? One line."));
    note_->setFont(CardText::font(12));
    note_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px;"
                                        " padding: 5px 8px; }")
                             .arg(Theme::surface().name(), Theme::border().name()));
    // Lets eventFilter take Escape before the line edit handles it.
    note_->installEventFilter(this);
    connect(note_, &QLineEdit::returnPressed, this, &CheckInRow::save);
    noteBox->addWidget(note_, 1);
    noteBox->addWidget(save_, 0, Qt::AlignVCenter);
    connect(save_, &QAbstractButton::clicked, this, &CheckInRow::save);
    column->addWidget(noteRow_);
    noteRow_->hide();

    // This first stateChanged reaches no one, since the card connects to the row only after
    // constructing it.
    refresh();
}

void CheckInRow::setKeyResult(const KeyResult &keyResult)
{
    keyResult_ = keyResult;
    refresh();
}

void CheckInRow::setExisting(const std::optional<Checkin> &existing)
{
    existing_ = existing;
    refresh();
}

QString CheckInRow::note() const { return note_->text(); }

std::optional<QString> CheckInRow::selected() const
{
    if (picked_)
        return picked_;
    if (existing_)
        return existing_->confidence;
    return std::nullopt;
}

QString CheckInRow::existingLine() const { return existingLine_->isVisibleTo(this) ? existingLine_->text() : QString(); }

ConfidenceDot *CheckInRow::dot(const QString &confidence) const
{
    for (ConfidenceDot *dot : dots_) {
        if (dot->confidence().value == confidence)
            return dot;
    }
    return nullptr;
}

void CheckInRow::pick(const QString &confidence)
{
    // Unknown levels are refused, so refresh can dereference Confidence::of(*picked_) without a
    // check.
    if (!Confidence::of(confidence))
        return;
    // Only the first pick animates the note row in; picking another dot while the row is open just
    // moves the fill.
    const bool opening = !picked_;
    picked_ = confidence;
    // Each pick with an existing check-in overwrites whatever was typed with the saved note, even
    // when that note is empty.
    if (existing_)
        note_->setText(existing_->note);
    refresh();
    // A row that is not shown gets no animation; refresh has already made the note row visible.
    if (opening && isVisible())
        Motion::insert(noteRow_, noteTransition());
    note_->setFocus(Qt::OtherFocusReason);
}

void CheckInRow::cancelPick()
{
    // The typed text stays in the field, and the next pick replaces it only if a check-in exists.
    picked_.reset();
    refresh();
}

void CheckInRow::save()
{
    if (!picked_)
        return;
    // A counter rather than a flag, so overlapping saves keep the row saving until the last ends:
    // two saves go 2, 1, then 0.
    ++savesInFlight_;
    refresh();
    // The key result, pick and note are passed by value, so later edits to the row do not change
    // what this write sends.
    QCoro::connect(writeCheckIn(okrs_, keyResult_, *picked_, note_->text()), this, [this] {
        --savesInFlight_;
        // Cleared whatever the outcome, so a failed write also closes the note row; the note text
        // is kept.
        picked_.reset();
        refresh();
    });
}

bool CheckInRow::eventFilter(QObject *watched, QEvent *event)
{
    // Only Escape in the note field is consumed; every other event goes on to the base filter.
    if (watched == note_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancelPick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CheckInRow::refresh()
{
    title_->setText(keyResult_.title);
    objective_->setText(keyResult_.objectiveTitle);
    // An existing check-in whose confidence is not a known level shows no line.
    const auto existingLevel = existing_ ? Confidence::of(existing_->confidence) : std::nullopt;
    if (existingLevel && !picked_) {
        QString line = existingLevel->label;
        if (!existing_->note.isEmpty())
            line += QStringLiteral(" · ") + existing_->note;
        existingLine_->setText(line);
        // The level's hue is the dot's fill; as caption text it takes a darker
        // shade of it that reads on the light cards the row sits on.
        existingLine_->setColor(Theme::readableOn(existingLevel->color, Theme::background()));
        existingLine_->show();
    } else {
        existingLine_->hide();
    }
    const std::optional<QString> shown = selected();
    for (ConfidenceDot *dot : dots_) {
        dot->setSelected(shown == dot->confidence().value);
        // Heard apart from the next row's dots: the key result, then the level.
        dot->setAccessibleName(keyResult_.title + QStringLiteral(": ") + dot->confidence().label);
    }
    note_->setAccessibleName(tr("Note on %1").arg(keyResult_.title));
    // Hiding or disabling the note row's focused part would pass the focus
    // on to the next control, drawn with a ring as if tabbed to: it waits
    // on the row instead.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && noteRow_->isAncestorOf(focus) && (!picked_ || (focus == save_ && saving())))
        setFocus(Qt::OtherFocusReason);
    noteRow_->setVisible(picked_.has_value());
    if (picked_)
        save_->setLabel(saving() ? tr("Saving…") : Confidence::of(*picked_)->label);
    // The button shows the level it saves; read, it says so.
    save_->setAccessibleName(picked_ ? tr("Save %1 for %2").arg(Confidence::of(*picked_)->label, keyResult_.title) : QString());
    save_->setEnabled(!saving());
    // Emitted on every refresh, including the store-driven setters, so the card re-measures this
    // row after any change.
    Q_EMIT stateChanged();
}
