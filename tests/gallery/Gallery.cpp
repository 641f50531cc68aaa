// Writes a picture of every window and its states, on the sample data, to
// one folder for a person to look at: gallery [folder] (build/gallery by
// default). Drawn offscreen in the app's own style, colours and fonts.
#include "AboutWindow.h"
#include "AccountMenu.h"
#include "AgentMessageCard.h"
#include "AppCommands.h"
#include "AppEnvironment.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "Clock.h"
#include "DayPlanCard.h"
#include "DraftStore.h"
#include "KeyPanel.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "MenuBarPopover.h"
#include "MessageStore.h"
#include "MirvonLineView.h"
#include "MirvonPopover.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "PopoverWindow.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "ReduceMotion.h"
#include "SettingsView.h"
#include "HeaderScene.h"
#include "PopoverScene.h"
#include "ShellFixture.h"
#include "SignInView.h"
#include "SignInWindow.h"
#include "StatusIcon.h"
#include "TaskDetail.h"
#include "TaskSheet.h"
#include "TestAuth.h"
#include "Theme.h"
#include "ThemeStyle.h"
#include "TopBar.h"
#include "UserDefaults.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// Set once in main before any picture is taken; every save writes into it.
QString folder;
// The number of PNGs saved, printed in main's closing summary.
int written = 0;

// Runs six passes of posted-event delivery and event processing, so work that posts more work
// (layouts, deferred updates) can finish before a grab.
void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// `name` has no extension; ".png" is appended. A failed write ends the program at once with status
// 1, so a partial gallery never reports a count.
void save(const QImage &image, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "gallery: could not write %s\n", qUtf8Printable(path));
        std::exit(1);
    }
    ++written;
}

// Settles, waits up to 10 s for none of the widget's child animations to be running, settles
// again, then grabs. Only animations that are children of `widget` are seen.
void shoot(QWidget &widget, const QString &name)
{
    settle();
    // Once every animation of the window has ended: a picture taken in the
    // middle of a fade misses what fades in.
    const bool still = QTest::qWaitFor([&widget] {
        const QList<QAbstractAnimation *> animations = widget.findChildren<QAbstractAnimation *>();
        return std::none_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    }, 10000);
    // A window still moving after 10 s ends the run with status 1 instead of saving a half-drawn
    // picture.
    if (!still) {
        std::fprintf(stderr, "gallery: %s still moves after 10 s\n", qUtf8Printable(name));
        std::exit(1);
    }
    settle();
    save(widget.grab().toImage(), name);
}

// `content` in a popover-wide column on the window background.
void shootInColumn(QWidget *content, const QString &name, int width = 380)
{
    // The layout reparents `content` into this stack-allocated frame, so the content is destroyed
    // with the frame when the function returns.
    QWidget frame;
    frame.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&frame);
    // Zero side margins and 12 px above and below: the content fills the full column width.
    column->setContentsMargins(0, 12, 0, 12);
    column->addWidget(content);
    frame.setFixedWidth(width);
    frame.show();
    settle();
    // The frame is shown and settled first so its layout is current. Its height then comes from
    // heightForWidth when that is positive, and otherwise from the size hint.
    frame.setFixedHeight(frame.heightForWidth(width) > 0 ? frame.heightForWidth(width) : frame.sizeHint().height());
    shoot(frame, name);
}

void mainWindowAndSheet()
{
    Shell shell;
    shell.tasks.loadMock();
    shell.drafts.loadMock();
    shell.inbox.loadMock();
    // The window is given a large size and shown first, then shrunk to its own minimum size for
    // the picture.
    MainWindowView window(shell.environment());
    window.resize(960, 900);
    window.show();
    // The list's views and states are window_shots' (main-window/).
    window.resize(window.minimumSize());
    shoot(window, QStringLiteral("main-window-minimum-width"));

    // The sheet with the task's steps as they are, then with five.
    const MTask task = shell.tasks.open().at(0);
    // Needs the sample data to hold at least one open task; the sheet shows the first one.
    window.model()->openTask(task.id);
    settle();
    if (TaskSheet *sheet = window.sheet()) {
        shoot(*sheet, QStringLiteral("sheet"));
        // Adds steps until there are five. A task with 2 steps gets "Step 3 of the plan" through
        // "Step 5 of the plan", each entered with Return. The field falls back to the first line
        // edit when none is named "Add a step".
        for (int i = int(task.subtasks.size()); i < 5; ++i) {
            auto *field = sheet->detail()->findChild<QLineEdit *>(QString(), Qt::FindChildrenRecursively);
            for (QLineEdit *edit : sheet->detail()->findChildren<QLineEdit *>())
                if (edit->accessibleName() == QLatin1String("Add a step"))
                    field = edit;
            field->setText(QStringLiteral("Step %1 of the plan").arg(i + 1));
            QTest::keyClick(field, Qt::Key_Return);
        }
        shoot(*sheet, QStringLiteral("sheet-five-steps"));
        // Reloads the sample tasks so the added steps do not carry into later pictures.
        shell.tasks.loadMock();
    }
    // Closes the sheet, then opens an id that no task has. A picture is taken only if the window
    // still shows a sheet for it.
    window.model()->setOpenTaskId(std::nullopt);
    settle();
    window.model()->openTask(QStringLiteral("no-such-task"));
    settle();
    if (TaskSheet *sheet = window.sheet())
        shoot(*sheet, QStringLiteral("sheet-gone"));
}

void header()
{
    HeaderScene scene;
    QWidget &window = scene.window;
    TopBar *bar = scene.bar;
    DayPlanCard *card = scene.card;
    window.show();
    shoot(window, QStringLiteral("header"));
    scene.narrowest();
    shoot(window, QStringLiteral("header-minimum-width"));
    window.resize(960, 360);
    settle();
    // A short name that arrives once the bar is on screen, as after a sign-in.
    scene.orgs.setOrgs({{"short", "Sample Org", std::nullopt}});
    scene.orgs.setSelectedOrgId(QStringLiteral("short"));
    shoot(*bar, QStringLiteral("header-short-org"));
    scene.orgs.setOrgs({{"mock", HeaderScene::longOrgName, "northwind.example"}});
    scene.orgs.setSelectedOrgId(QStringLiteral("mock"));
    settle();

    // The account menu is its own window, so a grab of the main window misses it. Both are painted
    // into one image, with the menu drawn at its screen position mapped into window coordinates.
    bar->accountMenu()->toggleOpen();
    PopoverWindow *menu = bar->accountMenu()->menu();
    QImage composed(window.size(), QImage::Format_ARGB32);
    {
        QPainter p(&composed);
        window.render(&p);
        menu->render(&p, window.mapFromGlobal(menu->pos()));
    }
    save(composed, QStringLiteral("header-account-menu"));
    // Closed so the popover does not stay open over the draft pictures.
    menu->close();

    // The draft popover, then as its check-in card grows: a note row opened,
    // every key result listed.
    card->toggleDraft();
    // The draft popover, and the check-in card inside it, are pictured only when they exist. The
    // three pictures show the same card as it grows.
    if (MirvonPopover *draft = card->draftPopover()) {
        shoot(*draft->window(), QStringLiteral("header-draft-popover"));
        if (auto *checkIn = draft->findChild<CheckInCard *>()) {
            checkIn->row(QStringLiteral("k2"))->pick(QStringLiteral("red"));
            shoot(*draft->window(), QStringLiteral("header-draft-popover-picked"));
            checkIn->toggleShowAll();
            shoot(*draft->window(), QStringLiteral("header-draft-popover-all"));
        }
    }
}

void cards()
{
    OKRStore okrs;
    okrs.loadMock();
    shootInColumn(new CheckInCard(&okrs), QStringLiteral("checkin"));
    auto *picked = new CheckInCard(&okrs);
    // Picks "red" on row k2 and types a note, so the row shows its opened note field.
    if (CheckInRow *row = picked->row(QStringLiteral("k2"))) {
        row->pick(QStringLiteral("red"));
        row->noteField()->setText(QStringLiteral("Design review slipped again"));
    }
    shootInColumn(picked, QStringLiteral("checkin-picked"));
    auto *all = new CheckInCard(&okrs);
    all->toggleShowAll();
    shootInColumn(all, QStringLiteral("checkin-all"));

    DraftStore drafts;
    drafts.loadMock();
    shootInColumn(new MirvonLineView(&drafts), QStringLiteral("daily-line"));
    MessageStore inbox;
    inbox.loadMock();
    // One picture per sample message, numbered from 1 in the file name.
    for (qsizetype i = 0; i < inbox.messages().size(); ++i)
        shootInColumn(new AgentMessageCard(inbox.messages().at(i)), QStringLiteral("message-%1").arg(i + 1));
    // A title of 300,000 characters, clamped to its lines.
    QString title;
    // Repeats the phrase until the title has at least 300,000 characters.
    while (title.size() < 300000)
        title += QStringLiteral("Ship the deck friday and tell the team ");
    // fromDocument returns an optional, so the card is pictured only when the document parses.
    const std::optional<AgentMessage> huge = AgentMessage::fromDocument(
        QStringLiteral("huge"),
        {{QStringLiteral("from"), QStringLiteral("brain")}, {QStringLiteral("kind"), QStringLiteral("update")},
         {QStringLiteral("status"), QStringLiteral("open")}, {QStringLiteral("title"), title},
         {QStringLiteral("body"), QStringLiteral("The body shows whole.")},
         {QStringLiteral("tasks"), docdb::Array{docdb::Map{{QStringLiteral("id"), QStringLiteral("p1")},
                                                            {QStringLiteral("text"), QStringLiteral("Book the room")}},
                                                 docdb::Map{{QStringLiteral("id"), QStringLiteral("p2")},
                                                            {QStringLiteral("text"), QStringLiteral("Send the agenda")}}}}});
    if (huge)
        shootInColumn(new AgentMessageCard(*huge), QStringLiteral("message-huge-title"));
    // A message of 5,000 proposals, a page at a time: the first page, and
    // the second with one of them added.
    docdb::Array many;
    // Builds 5,000 proposals. Entry 12 alone carries an addedTaskId, so it is shown as already
    // added.
    for (int i = 0; i < 5000; ++i) {
        docdb::Map entry{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                         {QStringLiteral("text"), QStringLiteral("Follow up on item %1 of the sweep").arg(i + 1)},
                         {QStringLiteral("tags"), docdb::Array{QStringLiteral("ops")}}};
        if (i == 12)
            entry.insert(QStringLiteral("addedTaskId"), QStringLiteral("t12"));
        many.append(entry);
    }
    const std::optional<AgentMessage> sweep = AgentMessage::fromDocument(
        QStringLiteral("sweep"),
        {{QStringLiteral("from"), QStringLiteral("brain")}, {QStringLiteral("kind"), QStringLiteral("update")},
         {QStringLiteral("status"), QStringLiteral("open")},
         {QStringLiteral("title"), QStringLiteral("Everything last night's sweep turned up")},
         {QStringLiteral("tasks"), many}});
    if (sweep) {
        shootInColumn(new AgentMessageCard(*sweep), QStringLiteral("message-many-proposals"));
        auto *second = new AgentMessageCard(*sweep);
        // showPage(1) is the second page, the page holding the added proposal.
        second->showPage(1);
        shootInColumn(second, QStringLiteral("message-many-proposals-page-2"));
    }
}

void popover()
{
    PopoverScene scene;
    // One scene taken through its states in order: signed out, signed in with no org, then the
    // sample day. The popover is shown again after each change.
    MenuBarPopover &popover = *scene.popover;
    popover.showFor(scene.icon);
    shoot(popover, QStringLiteral("popover-signed-out"));
    scene.signIn();
    popover.showFor(scene.icon);
    shoot(popover, QStringLiteral("popover-no-org"));
    scene.loadSampleDay();
    popover.showFor(scene.icon);
    shoot(popover, QStringLiteral("popover-sample-day"));
}

void settingsAndSignIn()
{
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", "birch.example"}});
    orgs.setSelectedOrgId(QStringLiteral("b"));
    {
        SettingsView settings(&auth.service, &orgs, &UserDefaults::shared(),
                              LaunchAtLogin(QStringLiteral("mirvon-gallery"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
        settings.show();
        shoot(settings, QStringLiteral("settings"));
        auth.service.signOut();
        shoot(settings, QStringLiteral("settings-signed-out"));
    }
    SignInWindow signIn(auth.service);
    signIn.show();
    shoot(signIn, QStringLiteral("signin-window"));
    // The email button is found by object name and clicked. The sign-out message then shows as the
    // form's error.
    if (auto *email = signIn.findChild<QPushButton *>(QStringLiteral("useEmailButton"))) {
        email->click();
        auth.service.signOut(QStringLiteral("Your session ended. Sign in again."));
        shoot(signIn, QStringLiteral("signin-window-error"));
    }
}

void quickAdd()
{
    TaskStore tasks;
    bool signedIn = true;
    QuickAddPanel *panel = nullptr;
    // The factory captures `panel` and `signedIn` by reference. `panel` is assigned just below, so
    // the view connects its hide request to the panel only if the factory runs after that line.
    QuickAddPanel owner([&]() -> QWidget * {
        auto *view = new QuickAddView(QuickAddView::Context{&tasks, [&signedIn] { return signedIn; }});
        QObject::connect(view, &QuickAddView::hideRequested, panel, &QuickAddPanel::hide);
        return view;
    });
    panel = &owner;
    // Each line is typed with its signed-in state: empty, a line using # and ! markers, and a
    // signed-out entry. The pictures are saved as quickadd-1 to quickadd-3.
    const std::pair<const char *, bool> shots[] = {{"", true}, {"ship the deck friday #eng !high", true}, {"buy milk", false}};
    int n = 0;
    for (const auto &[line, in] : shots) {
        signedIn = in;
        panel->show();
        settle();
        if (auto *field = panel->content()->findChild<QLineEdit *>())
            field->setText(QString::fromUtf8(line));
        shoot(*panel->panel(), QStringLiteral("quickadd-%1").arg(++n));
        panel->hide();
    }
}

void trayIcons()
{
    const std::optional<int> counts[] = {std::nullopt, 0, 7, 42, 1234};
    const int cell = 30;
    // A grid of 30 px cells: 15 columns (3 symbols × 5 counts) by 4 rows (light and dark panel ×
    // sizes 22 and 24). Each icon sits 3 px inside its cell.
    QImage sheet(cell * 15, cell * 4, QImage::Format_RGB32);
    QPainter p(&sheet);
    int row = 0;
    for (const QColor &panel : {QColor(0xF2, 0xF2, 0xF2), QColor(0x2B, 0x2B, 0x2B)})
        for (const int size : {22, 24}) {
            p.fillRect(0, row * cell, sheet.width(), cell, panel);
            int column = 0;
            for (const StatusIcon::Symbol symbol : {StatusIcon::Symbol::message, StatusIcon::Symbol::overdue, StatusIcon::Symbol::clear})
                for (const auto &count : counts)
                    p.drawPixmap(column++ * cell + 3, row * cell + 3, StatusIcon::render(symbol, count, size));
            ++row;
        }
    p.end();
    // The 450×120 sheet is scaled four times, to 1800×480, so single pixels can be seen.
    save(sheet.scaled(sheet.size() * 4), QStringLiteral("tray-icons"));
}

void dialogs()
{
    AboutWindow about;
    about.show();
    shoot(about, QStringLiteral("dialog-about"));

    // The main window's first menu, its second row under the pointer.
    QMenuBar bar;
    AppCommands::addTo(&bar, AppEnvironment{});
    if (QMenu *menu = bar.actions().value(0)->menu()) {
        // Opens the first menu of the bar and makes its second action the active one.
        menu->popup(QPoint(40, 40));
        menu->setActiveAction(menu->actions().value(1));
        shoot(*menu, QStringLiteral("menu-app"));
        menu->hide();
    }

    // The update check's answer, as its box shows it.
    QMessageBox box;
    // Plain text, so the version strings are shown exactly as written.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("Check for Updates"));
    box.setText(QStringLiteral("Mirvon 9.9.9 is available. You have 0.1.0."));
    box.setDefaultButton(box.addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole));
    box.addButton(QMessageBox::Close);
    box.show();
    shoot(box, QStringLiteral("dialog-update-available"));
    QMessageBox upToDate;
    upToDate.setTextFormat(Qt::PlainText);
    upToDate.setWindowTitle(QStringLiteral("Check for Updates"));
    upToDate.setText(QStringLiteral("You're up to date. Mirvon 0.1.0 is the newest version."));
    upToDate.show();
    shoot(upToDate, QStringLiteral("dialog-up-to-date"));

    // A tooltip, as the top bar's links show one.
    QToolTip::showText(QPoint(200, 200), QStringLiteral("Opens on the web"));
    settle();
    // The tooltip is a top-level widget of class QTipLabel, found by class name among the visible
    // windows.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            shoot(*window, QStringLiteral("tooltip"));
    QToolTip::hideText();
}

} // namespace

int main(int argc, char **argv)
{
    // Drawn offscreen unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "gallery: could not make %s\n", qUtf8Printable(folder));
        return 1;
    }
    // Defaults go to a file in a temporary folder that is removed at exit.
    QTemporaryDir home;
    UserDefaults::useFile(home.filePath(QStringLiteral("defaults.json")));
    // Locale, version, clock and motion are pinned so that every run draws the same pictures.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    ReduceMotion::setOverride(true);
    QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());
    Theme::applyToApplication();

    // Each section builds its own stores and windows, which are destroyed before the next section
    // starts.
    mainWindowAndSheet();
    header();
    cards();
    popover();
    settingsAndSignIn();
    quickAdd();
    trayIcons();
    dialogs();
    std::printf("gallery: %d pictures in %s\n", written, qUtf8Printable(QDir(folder).absolutePath()));
    return 0;
}
