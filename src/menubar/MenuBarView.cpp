#include "MenuBarView.h"

#include "AgentMessageList.h"
#include "AppConfig.h"
#include "AuthService.h"
#include "BrandMark.h"
#include "BusySpinner.h"
#include "CheckInCard.h"
#include "Clock.h"
#include "Divider.h"
#include "GlobalHotKey.h"
#include "HandButton.h"
#include "HandCursor.h"
#include "Icons.h"
#include "KeyboardReach.h"
#include "RowKeys.h"
#include "MessageStore.h"
#include "MirvonLineView.h"
#include "Motion.h"
#include "NoOrgView.h"
#include "OrgStore.h"
#include "PlainText.h"
#include "QuickAddParser.h"
#include "QuickAddView.h"
#include "SymbolButton.h"
#include "SystemColor.h"
#include "TabOrder.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskStore.h"
#include "TaskStoreActions.h"
#include "Theme.h"
#include "Updater.h"
#include "WindowIds.h"
#include "WindowRouter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString middleDot = QStringLiteral(" \u00b7 ");

// The secondary and tertiary text of the desktop's light appearance.
QColor secondaryText()
{
    return Theme::muted();
}

// The quick-add row's faint band over the popover.
constexpr int bandShade = 10;
QColor bandColor() { return Theme::blended(QColor(0, 0, 0, bandShade), 1, Theme::surface()); }

// Fainter than the secondary text, as faint as still reads on the band.
QColor tertiaryText()
{
    return Theme::readableOn(Theme::blended(Theme::muted(), 0.6, bandColor()), bandColor());
}

QFont captionFont()
{
    return Theme::smallFont();
}

QWidget *padded(QWidget *child, QMargins margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(child);
    return box;
}

// An icon-only button of the popover, named for screen readers and reached
// with Tab.
SymbolButton *iconButton(const QString &symbol, const QString &name, const QString &toolTip)
{
    auto *button = new SymbolButton(symbol, 15, QSize(24, 24));
    button->setSymbol(symbol, secondaryText());
    button->setAccessibleName(name);
    // The popover's own fixed texts: nothing in them reads as markup.
    button->setToolTip(toolTip);
    KeyboardReach::enable(button, 6);
    return button;
}

// The quick-add row's faint band.
class QuickAddBand : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, bandShade));
    }
};

} // namespace

MenuBarView::Content MenuBarView::contentFor(bool signedIn, bool orgsLoading, const QList<Org> &orgs,
                                             const std::optional<QString> &selectedOrgId)
{
    if (!signedIn)
        return Content::signedOut;
    if (orgsLoading && orgs.isEmpty())
        return Content::loading;
    const bool selectedListed = selectedOrgId && std::any_of(orgs.cbegin(), orgs.cend(), [&](const Org &org) {
                                    return org.id == *selectedOrgId;
                                });
    return selectedListed ? Content::main : Content::noOrg;
}

QString MenuBarView::summaryText(int left, int done)
{
    if (left > 0 && done == 0)
        return QString::number(left) + QStringLiteral(" left today");
    if (left > 0)
        return QString::number(left) + QStringLiteral(" left") + middleDot + QString::number(done)
               + QStringLiteral(" done");
    if (done == 0)
        return QStringLiteral("Nothing planned yet");
    return QStringLiteral("All done") + middleDot + QString::number(done) + QStringLiteral(" finished");
}

QString MenuBarView::moreText(int messageCount)
{
    if (messageCount < 2)
        return {};
    return QString::number(messageCount - 1) + QStringLiteral(" more from your agents in Mirvon →");
}

QString MenuBarView::dateText(const QDate &day, const QLocale &locale)
{
    // The locale's long date without its year, the month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression year(QStringLiteral("[\\s,./\\-]*y+[\\s.年]*"));
    format.remove(year);
    static const QRegularExpression longMonth(QStringLiteral("M{4,}"));
    format.replace(longMonth, QStringLiteral("MMM"));
    format = format.trimmed();
    static const QRegularExpression trailing(QStringLiteral("[\\s,/\\-]+$"));
    format.remove(trailing);
    return locale.toString(day, format);
}

MenuBarView::MenuBarView(const AppEnvironment &environment, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_actions(std::make_unique<TaskStoreActions>(environment.tasks))
{
    setObjectName(QStringLiteral("MenuBarView"));
    setFixedWidth(columnWidth);
    m_pages = new QVBoxLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->setSpacing(0);
    m_pages->setSizeConstraint(QLayout::SetFixedSize);
    // The main column is built at once; the other pages when first shown,
    // as a signed-in member with an org seldom sees them.
    m_mainPage = placePage(buildMain());

    if (AuthService *auth = environment.auth) {
        connect(auth, &AuthService::userChanged, this, &MenuBarView::showContent);
        connect(auth, &AuthService::mockChanged, this, &MenuBarView::showContent);
    }
    if (OrgStore *orgs = environment.orgs) {
        connect(orgs, &OrgStore::orgsChanged, this, &MenuBarView::showContent);
        connect(orgs, &OrgStore::loadingChanged, this, &MenuBarView::showContent);
        connect(orgs, &OrgStore::selectedOrgIdChanged, this, &MenuBarView::showContent);
        connect(orgs, &OrgStore::orgsChanged, this, &MenuBarView::refreshFooter);
        connect(orgs, &OrgStore::selectedOrgIdChanged, this, &MenuBarView::refreshFooter);
    }
    if (TaskStore *tasks = environment.tasks) {
        // Away, a change is only noted: the next show works in what changed.
        connect(tasks, &TaskStore::openChanged, this, [this, tasks] {
            m_dayLists.note(*tasks);
            if (isVisible())
                refreshTasks();
        });
        connect(tasks, &TaskStore::recentlyDoneChanged, this, &MenuBarView::refreshHeader);
    }
    if (MessageStore *inbox = environment.inbox)
        connect(inbox, &MessageStore::messagesChanged, this, &MenuBarView::refreshMessages);
    refresh();
}

MenuBarView::~MenuBarView() = default;

QWidget *MenuBarView::page(Content content) const
{
    switch (content) {
    case Content::signedOut:
        return m_signedOutPage;
    case Content::loading:
        return m_loadingPage;
    case Content::noOrg:
        return m_noOrgPage;
    case Content::main:
        return m_mainPage;
    }
    return nullptr;
}

QWidget *MenuBarView::placePage(QWidget *page)
{
    page->setFixedWidth(columnWidth);
    page->hide();
    m_pages->addWidget(page);
    return page;
}

QWidget *MenuBarView::builtPage(Content content)
{
    switch (content) {
    case Content::signedOut:
        return m_signedOutPage ? m_signedOutPage : m_signedOutPage = placePage(buildSignedOut());
    case Content::loading:
        return m_loadingPage ? m_loadingPage : m_loadingPage = placePage(buildLoading());
    case Content::noOrg:
        return m_noOrgPage ? m_noOrgPage : m_noOrgPage = placePage(buildNoOrg());
    case Content::main:
        return m_mainPage;
    }
    return nullptr;
}

QWidget *MenuBarView::buildSignedOut()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignHCenter);
    column->addWidget(new BrandMark(36), 0, Qt::AlignHCenter);
    QLabel *prompt = PlainText::label(QStringLiteral("Sign in to see today's tasks."), Theme::interFont(13),
                                      Theme::muted());
    column->addWidget(prompt, 0, Qt::AlignHCenter);
    m_signIn = new QPushButton(QStringLiteral("Sign in"));
    m_signIn->setDefault(true);
    m_signIn->setCursor(Qt::PointingHandCursor);
    m_signIn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                           " border-radius: 6px; padding: 5px 14px; font-weight: 500; }"
                                           "QPushButton:pressed { background: %2; }")
                                .arg(Theme::accent().name(), Theme::accent().darker(115).name()));
    KeyboardReach::enable(m_signIn, 6, KeyboardReach::Fill::accent);
    connect(m_signIn, &QPushButton::clicked, this, [this] { openAndActivate(WindowIds::signIn); });
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    return page;
}

QWidget *MenuBarView::buildLoading()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(40, 40, 40, 40);
    column->addWidget(new BusySpinner, 0, Qt::AlignCenter);
    return page;
}

QWidget *MenuBarView::buildNoOrg()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new NoOrgView(m_environment.auth, AppConfig::current().webAppUrl));
    return page;
}

QWidget *MenuBarView::buildMain()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    column->addWidget(new Divider);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: Tab reaches the controls inside, and the area scrolls
    // to the one focused.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The column is first sized at the viewport's width: the column's from
    // the start, not a fresh widget's, which it is never shown at. The
    // area lays its viewport out when shown.
    m_scroll->viewport()->resize(columnWidth, scrollMaxHeight);
    m_scrollContent = buildScrollContent();
    m_scroll->setWidget(m_scrollContent);
    m_scrollContent->installEventFilter(this);
    column->addWidget(m_scroll);
    column->addWidget(new Divider);
    m_quickAddRow = buildQuickAddRow();
    column->addWidget(m_quickAddRow);
    column->addWidget(new Divider);
    m_footer = buildFooter();
    column->addWidget(m_footer);
    return page;
}

QWidget *MenuBarView::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new BrandMark(22), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_date = PlainText::label(QString(), Theme::displayFont(15), Theme::ink());
    m_summary = PlainText::label(QString(), Theme::smallFont(), Theme::muted());
    texts->addWidget(m_date);
    texts->addWidget(m_summary);
    row->addLayout(texts);
    row->addStretch(1);
    m_openMain = iconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Open Mirvon"),
                            QStringLiteral("Open Mirvon"));
    connect(m_openMain, &QAbstractButton::clicked, this, [this] { openAndActivate(WindowIds::mainWindow); });
    row->addWidget(m_openMain, 0, Qt::AlignVCenter);
    return header;
}

QWidget *MenuBarView::buildScrollContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("MenuBarScrollContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(12);
    // Its wrapped texts make its minimum height one worked out at a narrower
    // width than it is shown at; the scroll area would make it that tall and
    // leave a blank below the last part. Without a minimum height of its own
    // the area sizes it by its height at its width.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    // The first agent message with its proposals and actions; the rest wait
    // in the main window.
    if (m_environment.inbox) {
        m_messages = new AgentMessageList(m_environment.inbox, m_environment.tasks, 1);
        column->addWidget(padded(m_messages, QMargins(14, 0, 14, 0)));
    }

    m_more = new HandButton;
    m_moreLabel = PlainText::label(QString(), Theme::interFont(11), Theme::muted());
    m_more->setContent(m_moreLabel);
    KeyboardReach::enable(m_more, 4);
    connect(m_more, &QAbstractButton::clicked, this, [this] { openAndActivate(WindowIds::mainWindow); });
    m_moreRow = padded(m_more, QMargins(14, 0, 14, 0));
    m_moreRow->hide();
    column->addWidget(m_moreRow);
    if (m_environment.drafts)
        column->addWidget(new MirvonLineView(m_environment.drafts));
    if (m_environment.okrs)
        column->addWidget(m_checkIn = new CheckInCard(m_environment.okrs));

    m_overdueSection = buildTaskSection(QStringLiteral("Overdue"), Theme::readableOn(SystemColor::red(), Theme::surface()),
                                        m_overdueRows);
    m_todaySection = buildTaskSection(QStringLiteral("Today"), palette().color(QPalette::Highlight), m_todayRows);
    column->addWidget(m_overdueSection);
    column->addWidget(m_todaySection);

    m_empty = new QWidget;
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(14, 0, 14, 0);
    empty->setSpacing(4);
    QLabel *nothing = PlainText::label(QStringLiteral("Nothing planned for today."), Theme::bodyFont(), Theme::ink());
    nothing->setObjectName(QStringLiteral("emptyTitle"));
    empty->addWidget(nothing);
    QLabel *hint = PlainText::label(QStringLiteral("Type below, or press ")
                                        + QString::fromLatin1(GlobalHotKey::quickAddKeysText)
                                        + QStringLiteral(" from anywhere."),
                                    captionFont(), secondaryText());
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("emptyHint"));
    empty->addWidget(hint);
    column->addWidget(m_empty);
    // The scroll area gives the column at least its own height: what is
    // spare stays below the last part instead of stretching the parts.
    column->addStretch(1);
    for (QWidget *part : {m_overdueSection, m_todaySection, m_empty})
        part->hide();
    return content;
}

QWidget *MenuBarView::buildTaskSection(const QString &title, const QColor &colour, TaskItemView *&rows)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QFont font = Theme::interFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QLabel *heading = PlainText::label(title.toUpper(), font, colour);
    heading->setContentsMargins(14, 0, 14, 2);
    column->addWidget(heading);
    rows = new TaskItemView(m_actions.get());
    rows->setCompact(true);
    rows->setItemModel(new TaskItemModel(rows));
    RowKeys::enable(rows);
    // A Tab stop: read by its heading's words.
    rows->setAccessibleName(title);
    column->addWidget(padded(rows, QMargins(6, 0, 6, 0)));
    return section;
}

QWidget *MenuBarView::buildQuickAddRow()
{
    auto *band = new QuickAddBand;
    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *plus = new QLabel;
    plus->setPixmap(Icons::pixmap(QStringLiteral("plus"), secondaryText(), 14, devicePixelRatioF()));
    row->addWidget(plus);
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(QStringLiteral("Add to today"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::PlaceholderText, tertiaryText());
    m_field->setPalette(fieldPalette);
    row->addWidget(m_field, 1);
    m_hint = PlainText::label(returnHint, captionFont(), tertiaryText());
    m_hint->hide();
    row->addWidget(m_hint);
    column->addLayout(row);
    m_refusal = PlainText::label(QString(), captionFont(), Theme::readableOn(SystemColor::red(), bandColor()));
    m_refusal->hide();
    column->addWidget(m_refusal);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_hint->setVisible(!text.isEmpty());
        m_refusal->hide();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &MenuBarView::submitQuickAdd);
    return band;
}

QWidget *MenuBarView::buildFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    m_orgMenu = new QToolButton;
    m_orgMenu->setPopupMode(QToolButton::InstantPopup);
    m_orgMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_orgMenu->setAutoRaise(true);
    m_orgMenu->setFont(captionFont());
    m_orgMenu->setMenu(new QMenu(m_orgMenu));
    m_orgMenu->setAccessibleName(QStringLiteral("Organisation"));
    m_orgMenu->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px 2px; color: %1; }"
                                            "QToolButton::menu-indicator { image: none; width: 0; }")
                                 .arg(secondaryText().name()));
    HandCursor::apply(m_orgMenu);
    // Its style sheet draws no focus: the theme's ring shows where Tab is.
    KeyboardReach::enable(m_orgMenu, 4);
    m_orgMenu->hide();
    row->addWidget(m_orgMenu);
    row->addStretch(1);
    m_update = iconButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Check for updates"),
                          QStringLiteral("Check for updates · v") + Updater::versionString());
    connect(m_update, &QAbstractButton::clicked, this, &MenuBarView::checkForUpdatesRequested);
    m_settings = iconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), QString());
    connect(m_settings, &QAbstractButton::clicked, this, [this] { openAndActivate(WindowIds::settings); });
    m_quit = iconButton(QStringLiteral("power"), QStringLiteral("Quit Mirvon"), QStringLiteral("Quit Mirvon"));
    connect(m_quit, &QAbstractButton::clicked, this, &MenuBarView::quitRequested);
    row->addWidget(m_update);
    row->addWidget(m_settings);
    row->addWidget(m_quit);
    return footer;
}

QString MenuBarView::summaryText() const
{
    const TaskStore *tasks = m_environment.tasks;
    if (!tasks)
        return summaryText(0, 0);
    return summaryText(tasks->todayCount() + tasks->overdueCount(), int(tasks->doneToday().size()));
}

QString MenuBarView::dateText() const
{
    return dateText(Clock::now().date(), locale());
}

void MenuBarView::refresh()
{
    showContent();
    refreshHeader();
    {
        // Each part would fit the scroll area to itself; it is fitted once,
        // below, to all of them.
        const QScopedValueRollback holding(m_holdFit, true);
        refreshMessages();
        refreshTasks();
    }
    refreshFooter();
    // Lay the fresh content out now, so the window is placed at its final
    // size and shows no step on the way there.
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        fitScrollArea();
    }
}

void MenuBarView::showContent()
{
    const AuthService *auth = m_environment.auth;
    const OrgStore *orgs = m_environment.orgs;
    const Content next = contentFor(auth && auth->isSignedIn(), orgs && orgs->loading(),
                                    orgs ? orgs->orgs() : QList<Org>(),
                                    orgs ? orgs->selectedOrgId() : std::nullopt);
    m_content = next;
    builtPage(next);
    for (Content c : {Content::signedOut, Content::loading, Content::noOrg, Content::main})
        if (QWidget *shown = page(c))
            shown->setVisible(c == next);
    if (next == Content::signedOut)
        m_signIn->setFocus(Qt::OtherFocusReason);
    Q_EMIT contentResized();
}

void MenuBarView::refreshHeader()
{
    m_date->setText(dateText());
    m_summary->setText(summaryText());
}

void MenuBarView::refreshMessages()
{
    const int count = m_environment.inbox ? int(m_environment.inbox->messages().size()) : 0;
    const QString more = moreText(count);
    m_moreLabel->setText(more);
    m_more->setAccessibleName(more);
    m_moreRow->setVisible(!more.isEmpty());
    fitScrollArea();
}

void MenuBarView::refreshTasks()
{
    // The rows stay while the open list and the day are those they show.
    const TaskStore *tasks = m_environment.tasks;
    if (tasks && m_dayLists.update(*tasks) == PopoverDayLists::Update::none) {
        refreshHeader();
        return;
    }
    static const TaskList noTasks;
    const TaskList &overdue = tasks ? m_dayLists.overdue() : noTasks;
    const TaskList &today = tasks ? m_dayLists.today() : noTasks;
    m_overdueRows->itemModel()->setTasks(overdue);
    m_todayRows->itemModel()->setTasks(today);
    setPresent(m_overdueSection, !overdue.isEmpty(), false);
    setPresent(m_todaySection, !overdue.isEmpty() || !today.isEmpty(), false);
    setPresent(m_empty, overdue.isEmpty() && today.isEmpty(), true);
    refreshHeader();
    fitScrollArea();
}

void MenuBarView::refreshFooter()
{
    const OrgStore *orgs = m_environment.orgs;
    const QList<Org> list = orgs ? orgs->orgs() : QList<Org>();
    QMenu *menu = m_orgMenu->menu();
    menu->clear();
    if (list.size() < 2) {
        m_orgMenu->hide();
        return;
    }
    // "&" marks a shortcut letter in button and menu texts: doubled, it shows.
    auto shown = [](QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    const std::optional<Org> selected = orgs->selectedOrg();
    m_orgMenu->setText(selected ? shown(selected->name) : QString());
    for (const Org &org : list) {
        QAction *item = menu->addAction(shown(org.name));
        connect(item, &QAction::triggered, this, [this, org] { selectOrg(org); });
    }
    m_orgMenu->show();
}

void MenuBarView::setPresent(QWidget *part, bool present, bool fadeOnly)
{
    if (part->property("mirvon-present").toBool() == present && part->isVisibleTo(part->parentWidget()) == present)
        return;
    part->setProperty("mirvon-present", present);
    // Content built or changed while the popover is away just shows when it opens.
    Motion::Transition transition = isVisible() ? Motion::cardTransition() : Motion::Transition{};
    if (fadeOnly && isVisible()) {
        transition = Motion::Transition{};
        transition.identity = false;
    }
    if (present) {
        part->show();
        Motion::insert(part, transition);
    } else {
        QPointer<QWidget> leaving(part);
        Motion::remove(part, transition, [this, leaving] {
            if (leaving && !leaving->property("mirvon-present").toBool()) {
                leaving->hide();
                fitScrollArea();
            }
        });
    }
}

void MenuBarView::fitScrollArea()
{
    if (!m_scroll || !m_scrollContent || m_holdFit)
        return;
    m_scrollContent->layout()->activate();
    // Content taller than the area at the full column is taller still beside
    // the scroll bar, so the area is then as tall as it gets either way.
    const int contentHeight = m_scrollContent->layout()->hasHeightForWidth()
                                  ? m_scrollContent->layout()->totalHeightForWidth(columnWidth)
                                  : m_scrollContent->sizeHint().height();
    // The column gives way where the screen is too short for the whole view
    // at its tallest (large text), so the footer stays on screen.
    int tallest = scrollMaxHeight;
    if (m_heightLimit > 0) {
        // The other parts' own heights: the column's hint still holds the
        // scroll area's height from before its last change.
        int rest = 0;
        QLayout *column = m_mainPage->layout();
        for (int i = 0; i < column->count(); ++i) {
            QLayoutItem *item = column->itemAt(i);
            if (item->widget() != m_scroll && !item->isEmpty())
                rest += item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
        }
        tallest = std::clamp(m_heightLimit - rest, 0, scrollMaxHeight);
    }
    const int height = std::min(contentHeight, tallest);
    if (m_scroll->height() != height || m_scroll->minimumHeight() != height) {
        m_scroll->setFixedHeight(height);
        Q_EMIT contentResized();
    }
}

void MenuBarView::setHeightLimit(int height)
{
    if (height == m_heightLimit)
        return;
    m_heightLimit = height;
    fitScrollArea();
}

bool MenuBarView::focusNextPrevChild(bool next)
{
    // The column's rows and cards are made as the day changes, after the
    // footer: Tab follows the panel from the top down all the same, the
    // column's parts in the order they are laid out.
    if (m_mainPage) {
        QList<QWidget *> parts{m_header};
        QLayout *column = m_scrollContent->layout();
        for (int i = 0; i < column->count(); ++i)
            if (QWidget *part = column->itemAt(i)->widget())
                parts.append(part);
        parts << m_quickAddRow << m_footer;
        TabOrder::follow(m_mainPage, parts);
    }
    return QWidget::focusNextPrevChild(next);
}

void MenuBarView::focusQuickAdd()
{
    if (m_content == Content::main)
        m_field->setFocus(Qt::OtherFocusReason);
    else if (m_content == Content::signedOut)
        m_signIn->setFocus(Qt::OtherFocusReason);
}

void MenuBarView::submitQuickAdd()
{
    const QuickAddParser::Result result = QuickAddParser::parse(m_field->text(), Clock::now());
    if (result.text.isEmpty())
        return;
    // A store that cannot write (no org open) keeps the line
    // and says why, as the quick-add panel does.
    if (const std::optional<QString> refusal = QuickAddView::startAdd(m_environment.tasks, result)) {
        m_refusal->setText(*refusal);
        m_refusal->show();
        Q_EMIT contentResized();
        return;
    }
    m_field->clear();
}

void MenuBarView::selectOrg(const Org &org)
{
    if (m_environment.orgs)
        m_environment.orgs->setSelectedOrgId(org.id);
}

void MenuBarView::openAndActivate(const QString &windowId)
{
    if (m_environment.router)
        m_environment.router->open(windowId, true);
    Q_EMIT windowOpened(windowId);
}

void MenuBarView::keyPressEvent(QKeyEvent *event)
{
    // Return presses "Sign in" wherever the focus is on the prompt.
    if (m_content == Content::signedOut && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_signIn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MenuBarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollContent && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &MenuBarView::fitScrollArea, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
