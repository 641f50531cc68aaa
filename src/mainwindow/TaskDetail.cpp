/*
 * Builds a scrollable editor for one task and writes each change the member makes through
 * TaskActions, one field at a time. setTask takes the task from outside. seed fills the title and
 * notes only when a different task arrives, while showTask refreshes every other control under
 * signal blockers, so filling the editor never writes. Tags and steps are written as whole lists:
 * WrittenList members keep a list written here on show until the store delivers it, and
 * listWriteFinished rebuilds once such a write is over. Notes are held back by a single-shot timer
 * and flushed on a task switch, on delete and on destruction.
 */
#include "TaskDetail.h"

#include "TaskRowPainter.h"

#include "DateISO.h"
#include "FlowLayout.h"
#include "HandCursor.h"
#include "KeyboardReach.h"
#include "SymbolButton.h"
#include "SystemColor.h"
#include "TaskActions.h"
#include "TaskRowPainter.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>

namespace {

// Starts a coroutine and drops its result. The empty continuation is bound to qApp rather than to
// the editor, so it does not depend on the editor still existing.
void fire(QCoro::Task<void> &&task) { QCoro::connect(std::move(task), qApp, [] {}); }

// Plain text format makes a task's text that happens to contain markup show literally, not as rich
// text.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The muted colour goes through the palette, so it applies to the label's window text only.
QLabel *secondary(const QString &text, QWidget *parent)
{
    QLabel *label = plain(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::muted());
    label->setPalette(palette);
    return label;
}

// Each item carries its stored key as user data beside the shown label. showKey and the activated
// handlers look items up by that data, never by position.
QComboBox *picker(const TaskDetail::Options &options, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (const auto &[key, label] : options)
        box->addItem(label, key);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Not focused by the wheel: a wheel passing over it scrolls the editor.
    box->setFocusPolicy(Qt::StrongFocus);
    HandCursor::apply(box);
    return box;
}

// The blocker keeps a programmatic selection from emitting. A key not in the list (findData gives
// -1) falls back to index 0, which is "Doesn't repeat", "None" or "Unsized".
void showKey(QComboBox *box, const QString &key)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(qMax(0, box->findData(key)));
}

// The name includes user text (a tag or a step), so the tooltip is HTML-escaped, because tooltips
// may render rich text; the accessible name keeps it raw.
SymbolButton *removeButton(const QString &name, QWidget *parent)
{
    auto *button = new SymbolButton(QStringLiteral("xmark"), 9, QSize(14, 14), parent);
    button->setSymbol(QStringLiteral("xmark"), Theme::muted());
    button->setAccessibleName(name);
    button->setToolTip(name.toHtmlEscaped());
    // Tab reaches it after its tag or step, and Space or Return removes that.
    KeyboardReach::enable(button, 7);
    return button;
}

// A tag on its capsule.
class TagChip : public QWidget
{
public:
    // The tag is kept as a dynamic property so that tagRemoveButton can find the chip by tag.
    // remove stays public for the same lookup.
    TagChip(const QString &tag, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(2);
        auto *label = plain(QStringLiteral("#") + tag, this);
        label->setFont(Theme::smallFont());
        row->addWidget(label);
        remove = removeButton(QStringLiteral("Remove tag %1").arg(tag), this);
        row->addWidget(remove);
        setProperty("mirvon-tag", tag);
    }
    SymbolButton *remove;

protected:
    // A radius of half the height gives fully round ends; for example, a chip 20 px tall gets a
    // radius of 10.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::mutedBackground());
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

// Built once as a function-local static. The keys are what chooseRepeat writes into the task's
// repeat field.
const TaskDetail::Options &TaskDetail::repeatOptions()
{
    static const Options options{
        {QStringLiteral("none"), QStringLiteral("Doesn't repeat")},
        {QStringLiteral("daily"), QStringLiteral("Every day")},
        {QStringLiteral("weekdays"), QStringLiteral("Every weekday")},
        {QStringLiteral("weekly"), QStringLiteral("Every week")},
        {QStringLiteral("fortnightly"), QStringLiteral("Every 2 weeks")},
        {QStringLiteral("monthly"), QStringLiteral("Every month")},
    };
    return options;
}

// The empty key stands for no priority; saveChoice turns it into a null write.
const TaskDetail::Options &TaskDetail::priorityOptions()
{
    static const Options options{
        {QString(), QStringLiteral("None")},
        {QStringLiteral("high"), QStringLiteral("High")},
        {QStringLiteral("medium"), QStringLiteral("Medium")},
        {QStringLiteral("low"), QStringLiteral("Low")},
    };
    return options;
}

// As with priority, the empty key becomes a null write in saveChoice.
const TaskDetail::Options &TaskDetail::effortOptions()
{
    // The sizes a row's meta line names, after the empty one.
    static const Options options = Options{{QString(), QStringLiteral("Unsized")}} + TaskRowPainter::effortTable();
    return options;
}

TaskDetail::TaskDetail(TaskActions *actions, QWidget *parent)
    : QWidget(parent), actions_(actions), notesTimer_(new QTimer(this))
{
    // Each change restarts the timer (notesChanged), so the save lands notesDelayMs after the last
    // keystroke, not after the first.
    notesTimer_->setSingleShot(true);
    notesTimer_->setInterval(notesDelayMs);
    // Writes pendingNotes_, the text recorded by notesChanged, not whatever the editor holds when
    // the timer fires.
    connect(notesTimer_, &QTimer::timeout, this, [this] { save({{QStringLiteral("description"), pendingNotes_}}); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // A resizable widget with the horizontal bar off makes the content track the area's width, so
    // rows must fit that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: Tab reaches the controls inside, and the area scrolls
    // to the one focused.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    scroll_ = scroll;
    // Created without a parent; setWidget below reparents it into the scroll area.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    scroll->setWidget(content);

    title_ = new QLineEdit(content);
    title_->setFrame(false);
    title_->setPlaceholderText(QStringLiteral("Task"));
    title_->setFont(Theme::interFont(20));
    title_->setAccessibleName(QStringLiteral("Title"));
    // A transparent base lets the frameless title read as a heading on the editor's background.
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    title_->setPalette(titlePalette);
    column->addWidget(title_);

    // Empty and hidden until showTask finds a labelled link.
    link_ = plain({}, content);
    QPalette linkPalette = link_->palette();
    linkPalette.setColor(QPalette::WindowText, SystemColor::purple());
    link_->setPalette(linkPalette);
    column->addWidget(link_);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Column 1 takes the spare width, so the name column stays as wide as its widest name.
    grid->setColumnStretch(1, 1);
    int gridRow = 0;
    // Passing no labelled widget (as the Tags row does) leaves the label without a buddy. gridRow
    // advances once per call, so rows appear in call order.
    auto addRow = [&](const QString &name, QLayout *control, QWidget *labelled = nullptr) {
        // Names sit level with a one-line control, at the top of taller ones.
        QLabel *label = secondary(name, content);
        // A screen reader names a picker by its label (on Linux Qt reads a
        // combo box's name as its value).
        label->setBuddy(labelled);
        grid->addWidget(label, gridRow, 0,
                        Qt::AlignLeft | (name == QLatin1String("Tags") ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addLayout(control, gridRow, 1, Qt::AlignLeft);
        ++gridRow;
    };

    auto *due = new QHBoxLayout;
    due->setSpacing(6);
    date_ = new QDateEdit(content);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    date_->setAccessibleName(QStringLiteral("Due"));
    // Wide enough for the widest day of any month ("28 May 2026") in the
    // field's font, whatever its size: the text box, its margins and the
    // chevron's box beside it.
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = qMax(widest, date_->fontMetrics().horizontalAdvance(
                                  QLocale().toString(QDate(2026, month, 28), date_->displayFormat())));
    // The chrome totals 47 px over the widest date text; for example, a widest text of 90 px gives
    // a minimum width of 137.
    constexpr int chrome = 9 + 22 + 4 + 2 * 6;
    date_->setMinimumWidth(widest + chrome);
    // Strong focus only: the wheel does not focus the field, which the event filter relies on.
    date_->setFocusPolicy(Qt::StrongFocus);
    due->addWidget(date_);
    clear_ = new QPushButton(QStringLiteral("Clear"), content);
    today_ = new QPushButton(content);
    // Neither button becomes an auto-default button that Return in a field could press.
    for (QPushButton *button : {clear_, today_}) {
        button->setAutoDefault(false);
        HandCursor::apply(button);
        due->addWidget(button);
    }
    addRow(QStringLiteral("Due"), due, date_);

    repeat_ = picker(repeatOptions(), content);
    priority_ = picker(priorityOptions(), content);
    effort_ = picker(effortOptions(), content);
    // Each picker gets its name both as its accessible name and as its label, and the label's
    // buddy is the box itself.
    for (auto [name, box] : {std::pair{QStringLiteral("Repeat"), repeat_}, std::pair{QStringLiteral("Priority"), priority_},
                             std::pair{QStringLiteral("Effort"), effort_}}) {
        box->setAccessibleName(name);
        auto *row = new QHBoxLayout;
        row->addWidget(box);
        addRow(name, row, box);
    }

    auto *tags = new QVBoxLayout;
    tags->setSpacing(6);
    chips_ = new QWidget(content);
    // The flow layout installs itself on chips_. rebuildTags reaches it through chips_->layout().
    new FlowLayout(6, 6, chips_);
    tags->addWidget(chips_);
    tagField_ = new QLineEdit(content);
    tagField_->setPlaceholderText(QStringLiteral("Add tag"));
    tagField_->setAccessibleName(QStringLiteral("Add tag"));
    tagField_->setFixedWidth(160);
    tags->addWidget(tagField_);
    addRow(QStringLiteral("Tags"), tags);
    column->addLayout(grid);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(6);
    steps->addWidget(secondary(QStringLiteral("Steps"), content));
    // An inner layout holding only step rows, so rebuildSteps can empty it without touching the
    // heading or the add field.
    steps_ = new QVBoxLayout;
    steps_->setSpacing(6);
    steps->addLayout(steps_);
    stepField_ = new QLineEdit(content);
    stepField_->setPlaceholderText(QStringLiteral("Add a step"));
    stepField_->setAccessibleName(QStringLiteral("Add a step"));
    steps->addWidget(stepField_);
    column->addLayout(steps);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(6);
    notes->addWidget(secondary(QStringLiteral("Notes"), content));
    notes_ = new QPlainTextEdit(content);
    notes_->setFixedHeight(120);
    notes_->setAccessibleName(QStringLiteral("Notes"));
    // Tab leaves the notes instead of inserting a tab character.
    notes_->setTabChangesFocus(true);
    notes_->setFrameShape(QFrame::NoFrame);
    QColor fill = Theme::mutedBackground();
    // HexArgb keeps the theme colour's alpha in the stylesheet, which a plain #rrggbb name would
    // drop.
    notes_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 6px; padding: 6px; }")
                              .arg(fill.name(QColor::HexArgb)));
    notes->addWidget(notes_);
    column->addLayout(notes);

    auto *footer = new QHBoxLayout;
    done_ = new QPushButton(content);
    footer->addWidget(done_);
    footer->addStretch();
    // Holds the reschedule count; showTask hides it until the count is at least 1.
    pushed_ = secondary({}, content);
    pushed_->setFont(Theme::smallFont());
    footer->addWidget(pushed_);
    delete_ = new QPushButton(QStringLiteral("Delete"), content);
    QPalette destructive = delete_->palette();
    destructive.setColor(QPalette::ButtonText, SystemColor::red());
    delete_->setPalette(destructive);
    footer->addWidget(delete_);
    for (QPushButton *button : {done_, delete_}) {
        button->setAutoDefault(false);
        HandCursor::apply(button);
    }
    column->addLayout(footer);
    column->addStretch();

    // Only the member's own actions write: signals that fire on user input,
    // and every programmatic change below under a signal blocker.
    connect(title_, &QLineEdit::returnPressed, this, &TaskDetail::submitTitle);
    // The day is written once chosen: picked in the calendar, or typed or
    // stepped to in the field and then confirmed with Return or by leaving
    // it. Each day passed on the way would otherwise be a write, and each
    // later one a push.
    connect(date_, &QDateEdit::dateChanged, this, [this] { dayEdited_ = true; });
    // commitDay writes only when dayEdited_ is set, so leaving an untouched field writes nothing.
    connect(date_, &QDateEdit::editingFinished, this, &TaskDetail::commitDay);
    // The popup has set the field's day by the time these run.
    QCalendarWidget *calendar = date_->calendarWidget();
    // chooseDay clears dayEdited_, so the editingFinished that can follow the popup does not write
    // the same day again.
    connect(calendar, &QCalendarWidget::clicked, this, &TaskDetail::chooseDay);
    connect(calendar, &QCalendarWidget::activated, this, &TaskDetail::chooseDay);
    connect(clear_, &QPushButton::clicked, this, &TaskDetail::clearDue);
    connect(today_, &QPushButton::clicked, this, &TaskDetail::toggleToday);
    // activated fires only on the member's choice, never on setCurrentIndex, so showKey cannot
    // cause a write.
    connect(repeat_, &QComboBox::activated, this, [this](int index) { chooseRepeat(repeat_->itemData(index).toString()); });
    connect(priority_, &QComboBox::activated, this,
            [this](int index) { saveChoice(QStringLiteral("priority"), priority_->itemData(index).toString()); });
    connect(effort_, &QComboBox::activated, this,
            [this](int index) { saveChoice(QStringLiteral("effort"), effort_->itemData(index).toString()); });
    connect(tagField_, &QLineEdit::returnPressed, this, &TaskDetail::addTag);
    connect(stepField_, &QLineEdit::returnPressed, this, &TaskDetail::addStep);
    connect(notes_, &QPlainTextEdit::textChanged, this, &TaskDetail::notesChanged);
    // One button for both directions: its action follows the done state shown now.
    connect(done_, &QPushButton::clicked, this, [this] { task_.done ? reopen() : markDone(); });
    connect(delete_, &QPushButton::clicked, this, &TaskDetail::remove);
    // The text fields take Ctrl+Return as typing (the notes as a line
    // break) before a shortcut sees it: they hand it on here.
    for (QWidget *field : {static_cast<QWidget *>(title_), static_cast<QWidget *>(tagField_),
                           static_cast<QWidget *>(stepField_), static_cast<QWidget *>(notes_)})
        field->installEventFilter(this);
    for (QWidget *control : {static_cast<QWidget *>(date_), static_cast<QWidget *>(repeat_),
                             static_cast<QWidget *>(priority_), static_cast<QWidget *>(effort_)})
        control->installEventFilter(this);
    // Both the main Return key and the keypad Enter. The shortcut context limits them to focus
    // inside the editor.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Nothing happens without a task or on one already done.
            if (hasTask_ && !task_.done)
                markDone();
        });
    }
}

// A notes edit still inside its delay is written before the editor goes.
TaskDetail::~TaskDetail() { flushNotes(); }

bool TaskDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // The pickers and the date field turn under the wheel; one the member
        // is not working in only passes the wheel on to the scroll area.
        auto *control = static_cast<QWidget *>(watched);
        // Returning false leaves the wheel to the focused control, which turns its value.
        if (control->hasFocus())
            return false;
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *viewport = scroll_->viewport();
        // The position is re-mapped from the control's coordinates to the viewport's, and
        // everything else is copied, so the scroll area scrolls as if the wheel were over it.
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &passed);
        // Consumed, so the unfocused control does not also change its value.
        return true;
    }
    // The override is accepted so the key arrives as a KeyPress instead of firing the QShortcut.
    // The KeyPress is then consumed here, so markDone runs once per press.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is masked out, so Ctrl+Enter on the keypad counts; any extra
        // modifier, as in Ctrl+Shift+Return, does not match.
        const bool markKey = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                             && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        if (markKey) {
            if (event->type() == QEvent::KeyPress && hasTask_ && !task_.done)
                markDone();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskDetail::setTask(const MTask &task)
{
    // "Another" means the first task ever shown, or a different id; a new version of the same task
    // is not another.
    const bool another = !hasTask_ || task.id != task_.id;
    if (another) {
        // The last edit of the task before belongs to it: written now.
        flushNotes();
        writtenTags_.clear();
        writtenSteps_.clear();
        dayEdited_ = false;
    } else {
        // Only a list that changed says anything about the writes: the sheet
        // passes the task on every change of the store's lists.
        if (task.tags != task_.tags)
            writtenTags_.delivered(task.tags);
        if (task.subtasks != task_.subtasks)
            writtenSteps_.delivered(task.subtasks);
    }
    // task_ must be replaced before seed, which reads its text and description.
    task_ = task;
    hasTask_ = true;
    if (another)
        seed();
    // Runs for every delivery, the same task included, so every control except the title and the
    // notes follows the store.
    showTask();
}

void TaskDetail::seed()
{
    // A line edit cuts its text at 32,767 characters by default, and a
    // title saved from it would lose its tail: leave that much room past
    // the title instead.
    title_->setMaxLength(int(qMin<qsizetype>(std::numeric_limits<int>::max(), task_.text.size() + 32767)));
    title_->setText(task_.text);
    // The title needs no blocker, since only returnPressed writes it. The notes do, or
    // setPlainText would start the save timer.
    const QSignalBlocker blocker(notes_);
    notes_->setPlainText(task_.description);
}

void TaskDetail::showTask()
{
    // Shown only when the task has a link that has a label.
    link_->setVisible(task_.link && task_.link->label);
    if (task_.link && task_.link->label)
        link_->setText(QStringLiteral("\u25CE ") + *task_.link->label);
    // A day the member is still choosing stays in the field.
    if (!dayEdited_) {
        const QSignalBlocker blocker(date_);
        const std::optional<QDate> due = task_.dueDate ? DateISO::fromDayString(*task_.dueDate) : std::nullopt;
        // With no due day, or one that does not parse, the field shows today; if today fails to
        // parse too, it gets an invalid QDate.
        date_->setDate(due.value_or(DateISO::fromDayString(DateISO::today()).value_or(QDate())));
    }
    // Clear is offered only when there is a due day to clear.
    clear_->setVisible(task_.dueDate.has_value());
    // The button reads as the opposite of the current state: "Not today" when the task's today day
    // is today.
    today_->setText(task_.todayDate == DateISO::today() ? QStringLiteral("Not today") : QStringLiteral("Do today"));
    showKey(repeat_, task_.repeatRule);
    showKey(priority_, task_.priority.value_or(QString()));
    showKey(effort_, task_.effort.value_or(QString()));
    rebuildTags();
    rebuildSteps();
    done_->setText(task_.done ? QStringLiteral("Reopen") : QStringLiteral("Mark done"));
    done_->setToolTip(task_.done ? QString() : QStringLiteral("Ctrl+Return"));
    // Hidden until the task has been pushed at least once; a count of 3 shows as "Pushed 3×".
    pushed_->setVisible(task_.rescheduleCount >= 1);
    pushed_->setText(QStringLiteral("Pushed %1\u00D7").arg(task_.rescheduleCount));
}

// Drops every chip and recreates one per tag currently shown; each remove button captures its tag
// by value.
void TaskDetail::rebuildTags()
{
    const QStringList tags = currentTags();
    qDeleteAll(chips_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    for (const QString &tag : tags) {
        auto *chip = new TagChip(tag, chips_);
        chips_->layout()->addWidget(chip);
        connect(chip->remove, &SymbolButton::clicked, this, [this, tag] { removeTag(tag); });
    }
    // Hiding the empty container leaves no blank flow row above the add field.
    chips_->setVisible(!tags.isEmpty());
}

void TaskDetail::rebuildSteps()
{
    // takeAt(0) until it returns null empties the layout; both the row widget and its layout item
    // are deleted.
    while (QLayoutItem *item = steps_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MTask::Subtask &step : currentSteps()) {
        auto *row = new QWidget;
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        auto *check = new QCheckBox(row);
        check->setChecked(step.done);
        check->setAccessibleName(step.text);
        // Object names built from the step id let stepCheck and stepRemoveButton find a row's
        // controls.
        check->setObjectName(QStringLiteral("step-check-") + step.id);
        box->addWidget(check);
        QLabel *text = step.done ? secondary(step.text, row) : plain(step.text, row);
        QFont font = text->font();
        font.setStrikeOut(step.done);
        text->setFont(font);
        box->addWidget(text, 1);
        SymbolButton *remove = removeButton(QStringLiteral("Remove step %1").arg(step.text), row);
        remove->setObjectName(QStringLiteral("step-remove-") + step.id);
        box->addWidget(remove);
        steps_->addWidget(row);
        // A copy of the id, so each lambda keeps its own step's id after the loop moves on.
        const QString id = step.id;
        // clicked, not toggled: the setChecked above emits no write.
        connect(check, &QCheckBox::clicked, this, [this, id](bool done) { setStepDone(id, done); });
        connect(remove, &SymbolButton::clicked, this, [this, id] { deleteStep(id); });
    }
}

// The tags the editor shows and edits from: writtenTags_ chooses between the store's list and one
// written here that the store has not shown yet.
QStringList TaskDetail::currentTags() const { return writtenTags_.shown(task_.tags); }

QList<MTask::Subtask> TaskDetail::currentSteps() const { return writtenSteps_.shown(task_.subtasks); }

SymbolButton *TaskDetail::tagRemoveButton(const QString &tag) const
{
    // Direct child widgets of chips_ are only the TagChips made in rebuildTags, which makes the
    // cast hold.
    for (QWidget *chip : chips_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (chip->property("mirvon-tag").toString() == tag)
            return static_cast<TagChip *>(chip)->remove;
    return nullptr;
}

QCheckBox *TaskDetail::stepCheck(const QString &stepId) const
{
    // Searches the whole editor by object name; null when no step has that id.
    return findChild<QCheckBox *>(QStringLiteral("step-check-") + stepId);
}

SymbolButton *TaskDetail::stepRemoveButton(const QString &stepId) const
{
    return findChild<SymbolButton *>(QStringLiteral("step-remove-") + stepId);
}

void TaskDetail::save(docdb::Map fields, std::function<void()> finished)
{
    // Without actions or a task, nothing is written and finished is never called.
    if (!actions_ || !hasTask_)
        return;
    // The continuation is bound to this, so finished does not run after the editor is gone.
    QCoro::connect(actions_->update(task_, std::move(fields)), this, [finished = std::move(finished)] {
        if (finished)
            finished();
    });
}

void TaskDetail::listWriteFinished()
{
    // Also when it ends inside the click that started it: that click's chip
    // or step row goes once the event loop is back.
    QTimer::singleShot(0, this, [this] {
        rebuildTags();
        rebuildSteps();
    });
}

// The text goes as typed, without trimming; an empty title is written too.
void TaskDetail::submitTitle() { save({{QStringLiteral("text"), title_->text()}}); }

void TaskDetail::chooseDay(const QDate &day)
{
    // Cleared first, so the next showTask shows the stored day again instead of keeping the
    // field's.
    dayEdited_ = false;
    const QString text = DateISO::toDayString(day);
    // A day equal to the stored due day writes nothing.
    if (text != task_.dueDate)
        save({{QStringLiteral("dueDate"), text}});
}

void TaskDetail::commitDay()
{
    // Return, or the field losing the focus (also to its own calendar).
    if (dayEdited_)
        chooseDay(date_->date());
}

// A null value clears the stored due day.
void TaskDetail::clearDue() { save({{QStringLiteral("dueDate"), docdb::Value()}}); }

void TaskDetail::toggleToday()
{
    // Left to TaskActions, which works from the task as shown now.
    if (actions_ && hasTask_)
        fire(actions_->toggleToday(task_));
}

void TaskDetail::chooseRepeat(const QString &key) { save({{QStringLiteral("repeat"), key}}); }

void TaskDetail::saveChoice(const QString &field, const QString &key)
{
    // An empty key writes null; for example, choosing "None" for priority clears the field rather
    // than storing an empty string.
    save({{field, key.isEmpty() ? docdb::Value() : docdb::Value(key)}});
}

std::optional<QStringList> TaskDetail::tagsAdding(const QStringList &tags, const QString &typed)
{
    // The typed text is normalised on its own first; if that leaves nothing, for example blank
    // text, there is no tag to add.
    const QStringList one = TaskStore::normalizeTags({typed});
    if (one.isEmpty())
        return std::nullopt;
    return TaskStore::normalizeTags(tags + one);
}

void TaskDetail::addTag()
{
    // Builds on the tags shown, so a list written here but not yet delivered is extended, not
    // lost.
    if (const std::optional<QStringList> tags = tagsAdding(currentTags(), tagField_->text())) {
        docdb::Array list;
        for (const QString &tag : *tags)
            list.append(tag);
        // The write is recorded before it starts; its number lets the finish callback ask
        // writtenTags_ whether this write's end still matters.
        const quint64 write = writtenTags_.written(*tags);
        save({{QStringLiteral("tags"), list}}, [this, write] {
            if (writtenTags_.finished(write))
                listWriteFinished();
        });
        // Shows the new chip at once from the written list, without waiting for the store.
        rebuildTags();
    }
    // The field is cleared even when the text gave no tag.
    tagField_->clear();
}

void TaskDetail::removeTag(const QString &tag)
{
    QStringList tags = currentTags();
    // Removes every copy of the tag from the list shown.
    tags.removeAll(tag);
    docdb::Array list;
    for (const QString &t : std::as_const(tags))
        list.append(t);
    const quint64 write = writtenTags_.written(tags);
    save({{QStringLiteral("tags"), list}}, [this, write] {
        if (writtenTags_.finished(write))
            listWriteFinished();
    });
    // The chip that was clicked goes once this returns to the event loop.
    QTimer::singleShot(0, this, &TaskDetail::rebuildTags);
}

// Every change to a step goes through here as a whole-list write.
void TaskDetail::saveSteps(const QList<MTask::Subtask> &steps)
{
    MTask shape;
    // A scratch task only to serialise the steps through subtasksData.
    shape.subtasks = steps;
    const quint64 write = writtenSteps_.written(steps);
    save({{QStringLiteral("subtasks"), MTask::subtasksData(shape)}}, [this, write] {
        if (writtenSteps_.finished(write))
            listWriteFinished();
    });
    // Deferred, because the click came from a check box or remove button in the rows this rebuild
    // deletes.
    QTimer::singleShot(0, this, &TaskDetail::rebuildSteps);
}

void TaskDetail::addStep()
{
    // Trims only spaces and tabs at the ends; for example, "  call back\t" becomes "call back".
    static const QRegularExpression blanks(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    const QString text = stepField_->text().remove(blanks);
    if (text.isEmpty())
        return;
    QList<MTask::Subtask> steps = currentSteps();
    // A new step gets a fresh lowercase UUID without braces as its id, starts not done and goes at
    // the end.
    steps.append({QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), text, false});
    saveSteps(steps);
    stepField_->clear();
}

void TaskDetail::setStepDone(const QString &stepId, bool done)
{
    QList<MTask::Subtask> steps = currentSteps();
    // An id that matches no step leaves the list unchanged, and it is still written.
    for (MTask::Subtask &step : steps)
        if (step.id == stepId)
            step.done = done;
    saveSteps(steps);
}

void TaskDetail::deleteStep(const QString &stepId)
{
    QList<MTask::Subtask> steps = currentSteps();
    // Removes every step carrying that id.
    steps.removeIf([&](const MTask::Subtask &step) { return step.id == stepId; });
    saveSteps(steps);
}

void TaskDetail::markDone()
{
    // Completion is left to TaskActions; reopen, by contrast, writes done directly.
    if (actions_ && hasTask_)
        fire(actions_->complete(task_));
}

void TaskDetail::reopen() { save({{QStringLiteral("done"), false}}); }

void TaskDetail::remove()
{
    if (!actions_ || !hasTask_)
        return;
    // Pending notes are written before the removal starts.
    flushNotes();
    fire(actions_->remove(task_));
    // Emitted right after the removal starts, not after it finishes.
    Q_EMIT deleted();
}

void TaskDetail::notesChanged()
{
    const QString text = notes_->toPlainText();
    // Compared with the stored description, not with the pending text.
    if (text == task_.description) {
        // Back to what is stored: an earlier pending save would store text
        // the editor no longer shows.
        notesTimer_->stop();
        return;
    }
    // The timer's save writes this value, so the latest text wins.
    pendingNotes_ = text;
    notesTimer_->start();
}

bool TaskDetail::notesPending() const { return notesTimer_->isActive(); }

void TaskDetail::flushNotes()
{
    // Only an active timer means unwritten notes; otherwise there is nothing to flush.
    if (!notesTimer_->isActive())
        return;
    notesTimer_->stop();
    save({{QStringLiteral("description"), pendingNotes_}});
}
