/*
 * Builds a section's add row, which switches between a muted "Add task" button and a line edit.
 * setEditing keeps the two in step and emits editingChanged only on a real change. A click on the
 * button or the row starts editing and focuses the field. Return runs submit, which parses the
 * line, adds the row's tag and passes the result to onAdd; Escape, caught by an event filter on
 * the field, cancels. defaultsFor and newTask pick the due date and today flag that a section
 * lends to lines naming no day.
 */
#include "InlineAdd.h"

#include "DateISO.h"
#include "HandButton.h"
#include "HandCursor.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

std::optional<InlineAdd::Defaults> InlineAdd::defaultsFor(const MainWindow::Section &section,
                                                          MainWindow::ListView view, bool searching)
{
    if (searching || view == MainWindow::ListView::completed)
        return std::nullopt;
    // Every section in the tags view gets empty defaults: no due date and not on today.
    if (view == MainWindow::ListView::tags)
        return Defaults{};
    const QString &id = section.id;
    if (id == QLatin1String("today"))
        return Defaults{std::nullopt, true};
    if (id == QLatin1String("thisWeek")) {
        // On a Sunday tomorrow is already next week: the day itself then.
        const QString tomorrow = DateISO::addingDays(1);
        // On a Wednesday tomorrow comes before next Monday, so tomorrow is used; on a Sunday
        // tomorrow equals next Monday, so today is used instead. The check compares the date
        // strings directly.
        return Defaults{tomorrow < DateISO::nextMonday() ? tomorrow : DateISO::today(), false};
    }
    if (id == QLatin1String("nextWeek"))
        return Defaults{DateISO::nextMonday(), false};
    if (id == QLatin1String("later"))
        return Defaults{DateISO::addingDays(7, DateISO::nextMonday()), false};
    if (id == QLatin1String("noDate"))
        return Defaults{};
    return std::nullopt;
}

TaskStore::NewTask InlineAdd::newTask(const QuickAddParser::Result &typed, const Defaults &defaults)
{
    TaskStore::NewTask task = typed.toNewTask();
    // The date and the today flag are replaced together: in the today section, a line without a
    // date gets no due date but is put on today.
    if (!typed.dueDate) {
        task.dueDate = defaults.dueDate;
        task.onToday = defaults.today;
    }
    return task;
}

InlineAdd::InlineAdd(std::optional<QString> tag, OnAdd onAdd, QWidget *parent)
    : QWidget(parent), tag_(std::move(tag)), onAdd_(std::move(onAdd))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 18, 6);
    row->setSpacing(8);

    auto *plus = new QLabel(this);
    plus->setPixmap(Icons::pixmap(QStringLiteral("plus"), Theme::muted(), 10, devicePixelRatioF()));
    row->addWidget(plus);

    button_ = new HandButton(this);
    auto *label = new QLabel(QStringLiteral("Add task"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::interFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::muted());
    label->setPalette(palette);
    button_->setContent(label);
    button_->setAccessibleName(QStringLiteral("Add task"));
    // The row's own entry point for the keyboard: it can be tabbed to.
    button_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(button_);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Add a task"));
    field_->setFont(Theme::interFont(13));
    field_->setAccessibleName(QStringLiteral("Add a task"));
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, Theme::ink());
    fieldPalette.setColor(QPalette::PlaceholderText, Theme::muted());
    field_->setPalette(fieldPalette);
    // The filter repaints the row's edge when the field gains or loses focus, and catches Escape
    // before the field sees it.
    field_->installEventFilter(this);
    field_->hide();
    row->addWidget(field_, 1);
    row->addStretch();

    HandCursor::apply(this);
    connect(button_, &HandButton::clicked, this, &InlineAdd::beginEditing);
    connect(field_, &QLineEdit::returnPressed, this, &InlineAdd::submit);
}

void InlineAdd::setEditing(bool editing)
{
    // Visibility is set again even when nothing changed; the signal fires only on a real change,
    // so cancelling a closed row emits nothing.
    const bool changed = editing != editing_;
    editing_ = editing;
    button_->setVisible(!editing);
    field_->setVisible(editing);
    update();
    if (changed)
        Q_EMIT editingChanged(editing);
}

void InlineAdd::paintEvent(QPaintEvent *)
{
    if (!editing_)
        return;
    // The field's edge shows that the row is being typed into.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The edge sits 6 px beyond the field on each side and 2 px above and below. It uses the
    // accent colour while the field has focus, else the border colour.
    const QRectF edge = QRectF(field_->geometry()).adjusted(-6, -2, 6, 2);
    Painting::fillAndStroke(p, edge, 6, Painting::all, Theme::surface(), field_->hasFocus() ? Theme::accent() : Theme::border());
}

void InlineAdd::beginEditing()
{
    setEditing(true);
    field_->setFocus(Qt::OtherFocusReason);
}

void InlineAdd::cancel()
{
    setEditing(false);
    field_->clear();
}

void InlineAdd::submit()
{
    QuickAddParser::Result parsed = QuickAddParser::parse(field_->text());
    if (parsed.text.isEmpty()) {
        // The text stays for the next edit.
        setEditing(false);
        return;
    }
    // A tag the line already names is not added twice.
    if (tag_ && !parsed.tags.contains(*tag_))
        parsed.tags.append(*tag_);
    // A line without its own date carries no today flag of its own.
    if (!parsed.dueDate)
        parsed.today = false;
    // Editing stays on after an add, so the next line can be typed straight away.
    field_->clear();
    if (onAdd_)
        onAdd_(parsed);
}

void InlineAdd::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere on the closed row opens it, not only a press on the button.
    if (!editing_)
        beginEditing();
    QWidget::mousePressEvent(event);
}

bool InlineAdd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    if (watched == field_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        // Consuming Escape keeps it from the field.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
