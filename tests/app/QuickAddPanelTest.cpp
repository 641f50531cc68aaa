// The quick-add panel and its view, offscreen, with the task store attached to
// a fresh project of the database emulator.
#include "Clock.h"
#include "DateISO.h"
#include "KeyPanel.h"
#include "Peers.h"
#include "PictureChecks.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "ReduceMotion.h"
#include "TaskStore.h"
#include "Theme.h"

#include <AppConfig.h>
#include <DocDb.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QLocale>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The one member and org shared by the token provider, the store and the direct database reads.
const QString uid = QStringLiteral("member-1");
const QString org = QStringLiteral("org-1");

// Answers every token request at once with the token "owner" for uid and no error; the bool
// argument is ignored.
class OwnerToken : public docdb::TokenProvider
{
public:
    QString currentUserId() const override { return uid; }
    void getToken(bool, Callback done) override { done(Token{QStringLiteral("owner"), uid}, std::nullopt); }
};

class QuickAdd : public ::testing::Test
{
protected:
    // US English keeps dates like "Mar 20" stable. On this Wednesday, "friday" is 20 March and
    // "tomorrow" is the 19th. Reduced motion makes shows and hides immediate unless a test turns
    // it off.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Wednesday 18 March 2026, 14:00.
        Clock::set(QDateTime(QDate(2026, 3, 18), QTime(14, 0)));
        ReduceMotion::setOverride(true);
    }
    // The store is stopped before its token provider and database instance are dropped; motion and
    // clock go back to their defaults last.
    void TearDown() override
    {
        tasks.stop();
        docdb::registerTokenProvider({}, nullptr);
        docdb::Database::resetInstance();
        ReduceMotion::setOverride(std::nullopt);
        Clock::reset();
    }

    // A fresh emulator project for this test, the store attached to it.
    void attachToEmulator()
    {
        const QString emulator = Peers::address(QStringLiteral("firestore"));
        // An empty address means the emulator is not running, and the test stops here.
        ASSERT_FALSE(emulator.isEmpty());
        AppConfig config = AppConfig::current();
        // A random project per test, such as demo-quickadd-42, so tasks written by other tests
        // never show in storedTasks().
        config.projectId = QStringLiteral("demo-quickadd-%1").arg(QRandomGenerator::global()->generate() % 1000000000u);
        config.firestoreEmulatorHost = emulator;
        AppConfig::set(config);
        // Dropped after the config changes, so the next instance() is built for the new project
        // and emulator host.
        docdb::Database::resetInstance();
        docdb::registerTokenProvider(QStringLiteral("test"), &token);
        tasks.start(org, uid);
    }

    // What the database holds, read past the store.
    QList<docdb::DocumentSnapshot> storedTasks()
    {
        // Reads orgs/<org>/personalTasks straight from the database, bypassing the store's cache;
        // value() assumes the path is valid.
        auto collection = docdb::Database::instance().document(QStringLiteral("orgs/") + org).value().collection(
            QStringLiteral("personalTasks"));
        // Blocks on the read while still running the event loop.
        const auto snapshot = QCoro::waitFor(collection.value().get());
        EXPECT_TRUE(snapshot.ok());
        // A failed read records a failure and yields an empty list.
        return snapshot.ok() ? snapshot.value().documents : QList<docdb::DocumentSnapshot>();
    }

    // The tasks in the database once the first write has landed.
    QList<docdb::DocumentSnapshot> storedOnceWritten()
    {
        QList<docdb::DocumentSnapshot> stored;
        // Polls for up to 20 s. The assignment keeps the latest read, so an empty list comes back
        // on timeout.
        const bool written = QTest::qWaitFor([&] { return !(stored = storedTasks()).isEmpty(); }, 20000);
        EXPECT_TRUE(written) << "nothing was written; " << tasks.lastError().value_or(QString()).toStdString();
        return stored;
    }

    // signedIn is read on each call, so a test can sign out part-way through.
    QuickAddView::Context context() { return {&tasks, [this] { return signedIn; }}; }

    void type(QuickAddView &view, const QString &line)
    {
        // Clearing first makes each line replace the last; keyClicks then updates the status one
        // key at a time.
        view.field()->clear();
        QTest::keyClicks(view.field(), line);
    }

    OwnerToken token;
    TaskStore tasks;
    bool signedIn = true;
};

} // namespace

TEST_F(QuickAdd, PreviewSaysWhatTheLineBecomes)
{
    struct Case
    {
        const char *line;
        const char *preview;
    } cases[] = {
        {"", "Today  ·  Enter to add · Esc to close"},
        {"!high", "Today  ·  High  ·  Enter to add · Esc to close"},
        {"ship the deck friday #eng", "Mar 20  ·  #eng  ·  Enter to add · Esc to close"},
        {"call mum tomorrow !l #home #Family", "Tomorrow  ·  Low  ·  #home #Family  ·  Enter to add · Esc to close"},
        {"tidy desk later !med", "No date  ·  Medium  ·  Enter to add · Esc to close"},
        {"water plants today", "Today  ·  Enter to add · Esc to close"},
        {"in 0 days", "Today  ·  Enter to add · Esc to close"},
    };
    QuickAddView view(context());
    view.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The static preview and the live status line must agree for every line.
        EXPECT_EQ(QuickAddView::preview(QString::fromUtf8(c.line)).toStdString(), c.preview);
        // The status line follows the field as it is typed.
        type(view, QString::fromUtf8(c.line));
        EXPECT_EQ(view.status().toStdString(), c.preview);
    }
    EXPECT_FALSE(view.signInWarningShown());
}

TEST_F(QuickAdd, ReturnAddsOneTaskWithTheParsedFields)
{
    attachToEmulator();
    QuickAddView view(context());
    view.show();
    QSignalSpy hide(&view, &QuickAddView::hideRequested);
    type(view, QStringLiteral("ship the deck friday #eng !high"));
    QTest::keyClick(view.field(), Qt::Key_Return);

    // After an add, the field empties and the status shows the added label.
    EXPECT_EQ(view.text(), QString());
    EXPECT_TRUE(view.added());
    EXPECT_EQ(view.addedLabel(), QStringLiteral("Added · Mar 20"));
    EXPECT_EQ(view.status(), QStringLiteral("Added · Mar 20"));
    // The hide request comes some time after the add.
    ASSERT_TRUE(hide.wait(5000));

    const auto stored = storedOnceWritten();
    ASSERT_EQ(stored.size(), 1);
    const docdb::Map &task = stored.first().data;
    // Only the words left after parsing become the text.
    EXPECT_EQ(task.value(QStringLiteral("text")), docdb::Value(QStringLiteral("ship the deck")));
    EXPECT_EQ(task.value(QStringLiteral("tags")), docdb::Value(docdb::Array{docdb::Value(QStringLiteral("eng"))}));
    EXPECT_EQ(task.value(QStringLiteral("dueDate")), docdb::Value(QStringLiteral("2026-03-20")));
    // A dated task stays off today's list.
    EXPECT_TRUE(task.value(QStringLiteral("todayDate")).isNull());
    EXPECT_EQ(task.value(QStringLiteral("priority")), docdb::Value(QStringLiteral("high")));
    EXPECT_EQ(task.value(QStringLiteral("repeat")), docdb::Value(QStringLiteral("none")));
    EXPECT_EQ(task.value(QStringLiteral("description")), docdb::Value(QString()));
    EXPECT_EQ(task.value(QStringLiteral("subtasks")), docdb::Value(docdb::Array{}));
    EXPECT_TRUE(task.value(QStringLiteral("link")).isNull());
    EXPECT_TRUE(task.value(QStringLiteral("effort")).isNull());
    EXPECT_EQ(task.value(QStringLiteral("ownerId")), docdb::Value(uid));
    EXPECT_EQ(task.value(QStringLiteral("done")), docdb::Value(false));
}

TEST_F(QuickAdd, ATaskWithoutADateGoesOnToday)
{
    attachToEmulator();
    QuickAddView view(context());
    view.show();
    type(view, QStringLiteral("buy milk"));
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(view.addedLabel(), QStringLiteral("Added · Today"));
    const auto stored = storedOnceWritten();
    ASSERT_EQ(stored.size(), 1);
    // With no date, the task goes on today's list (the pinned clock's date) and dueDate stays
    // null.
    EXPECT_EQ(stored.first().data.value(QStringLiteral("todayDate")), docdb::Value(QStringLiteral("2026-03-18")));
    EXPECT_TRUE(stored.first().data.value(QStringLiteral("dueDate")).isNull());
}

// Lines whose text parses empty, and a signed-out member, add nothing and
// leave the line where it was.
TEST_F(QuickAdd, LinesThatAddNothing)
{
    attachToEmulator();
    QuickAddView view(context());
    view.show();
    QSignalSpy hide(&view, &QuickAddView::hideRequested);
    // Each of these lines parses to empty text: only a date, a tag, a priority, or blanks.
    for (const char *line : {"", "friday #eng", "!high", "in 3 days", "   "}) {
        SCOPED_TRACE(line);
        type(view, QString::fromUtf8(line));
        QTest::keyClick(view.field(), Qt::Key_Return);
        EXPECT_EQ(view.text(), QString::fromUtf8(line));
        EXPECT_FALSE(view.added());
    }
    signedIn = false;
    type(view, QStringLiteral("buy milk"));
    // The warning shows as soon as the signed-out member types, before Return.
    EXPECT_TRUE(view.signInWarningShown());
    // Where to sign in, said the Linux way: from the tray icon.
    QStringList shown;
    for (const QLabel *label : view.findChildren<QLabel *>())
        if (label->isVisibleTo(&view))
            shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Sign in from the tray icon first"))) << shown.join(" | ").toStdString();
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(view.text(), QStringLiteral("buy milk"));
    EXPECT_FALSE(view.added());
    // Lets a queued hide request arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(hide.count(), 0);

    // One real add behind them: when it is stored, nothing before it was.
    signedIn = true;
    type(view, QStringLiteral("the only task"));
    QTest::keyClick(view.field(), Qt::Key_Return);
    const auto stored = storedOnceWritten();
    // Had any earlier line been written, there would be more than one task here.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().data.value(QStringLiteral("text")), docdb::Value(QStringLiteral("the only task")));
}

// A store with no org, or one whose write cannot start, is not an "Added".
TEST_F(QuickAdd, SaysSoWhenTheTaskCannotBeWritten)
{
    // The store was never started, so it has no org.
    QuickAddView view(context());
    view.show();
    QSignalSpy hide(&view, &QuickAddView::hideRequested);
    type(view, QStringLiteral("buy milk"));
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(view.status(), QStringLiteral("Not added · no organisation is open yet"));
    EXPECT_EQ(view.text(), QStringLiteral("buy milk"));
    EXPECT_FALSE(view.added());

    // An org id no document path can hold.
    tasks.start(QStringLiteral("__bad__"), uid);
    // The field still holds "buy milk", so Return tries the same line again against the bad org.
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(view.status(), QStringLiteral("Not added · the task could not be saved"));
    EXPECT_EQ(view.text(), QStringLiteral("buy milk"));
    EXPECT_FALSE(view.added());
    EXPECT_TRUE(tasks.lastError());
    QCoreApplication::processEvents();
    EXPECT_EQ(hide.count(), 0);

    // Typing again brings the preview back.
    QTest::keyClick(view.field(), Qt::Key_Backspace);
    EXPECT_EQ(view.status(), QStringLiteral("Today  ·  Enter to add · Esc to close"));
}

// In mock mode the sample org shows as open: the task joins the sample
// tasks in memory, where a store with no org refuses it.
TEST_F(QuickAdd, TheSampleDataTakesTheTaskWhereNoOrgRefusesIt)
{
    const struct
    {
        bool sample;
        const char *status;
    } cases[] = {
        {false, "Not added · no organisation is open yet"},
        {true, "Added · Today"},
    };
    // loadMock runs only before the second case; the first case sees the store exactly as SetUp
    // left it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        if (c.sample)
            tasks.loadMock();
        QuickAddView view(context());
        view.show();
        type(view, QStringLiteral("buy milk today"));
        QTest::keyClick(view.field(), Qt::Key_Return);
        EXPECT_EQ(view.status().toStdString(), c.status);
        EXPECT_EQ(view.added(), c.sample);
        EXPECT_EQ(view.text().isEmpty(), c.sample);
        // The word "today" is parsed out, so the stored text is "buy milk", on today's list.
        const bool listed = std::any_of(tasks.open().cbegin(), tasks.open().cend(), [](const MTask &task) {
            return task.text == QStringLiteral("buy milk") && task.todayDate == DateISO::today();
        });
        EXPECT_EQ(listed, c.sample);
    }
}

// The field in the title 2 text style shows its whole placeholder; the status
// line is in the caption style.
TEST_F(QuickAdd, TheFieldShowsItsWholePlaceholderInTheTitleTwoStyle)
{
    QuickAddView view(context());
    view.show();
    QCoreApplication::sendPostedEvents();
    QLineEdit *field = view.field();
    // QFontInfo compares the resolved pixel sizes, not the requested fonts.
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), QFontInfo(Theme::textStyle(Theme::TextStyle::title2)).pixelSize());
    const QLabel *status = view.findChild<QLabel *>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(QFontInfo(status->font()).pixelSize(), QFontInfo(Theme::textStyle(Theme::TextStyle::caption)).pixelSize());
    // QLineEdit keeps two pixels on each side of its text.
    const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right() - 4;
    EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()), room)
        << "the placeholder is cut";
}

// The status line's text starts on the icon's column, whatever it says.
TEST_F(QuickAdd, TheStatusLineStandsUnderTheIcon)
{
    QuickAddView view(context());
    view.show();
    QCoreApplication::sendPostedEvents();
    const QLabel *status = view.findChild<QLabel *>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    // The leftmost column in `band` (view coordinates) with ink on the
    // view's background.
    const auto firstInk = [](const QImage &picture, const QRect &band) {
        const qreal scale = picture.devicePixelRatio();
        const QColor background = picture.pixelColor(0, 0);
        for (int x = int(band.left() * scale); x < int((band.right() + 1) * scale); ++x) {
            for (int y = int(band.top() * scale); y < int((band.bottom() + 1) * scale); ++y) {
                if (PictureChecks::contrast(picture.pixelColor(x, y), background) > 1.5)
                    return x / scale;
            }
        }
        return -1.0;
    };
    for (const char *line : {"", "ship the deck friday #eng !high", "Mar 13"}) {
        SCOPED_TRACE(line);
        type(view, QString::fromUtf8(line));
        QCoreApplication::sendPostedEvents();
        const QImage picture = view.grab().toImage();
        // The icon sits left of the field, on the field's rows. The status is searched only in the
        // left half of its row.
        const QRect iconBand(0, view.field()->geometry().top(), view.field()->geometry().left(), view.field()->height());
        const QRect statusBand(0, status->geometry().top(), view.rect().width() / 2, status->height());
        const double icon = firstInk(picture, iconBand);
        const double text = firstInk(picture, statusBand);
        ASSERT_GE(icon, 0);
        ASSERT_GE(text, 0);
        // Within two view pixels, allowing for rounding between device and view coordinates.
        EXPECT_LE(std::abs(text - icon), 2) << "icon ink at " << icon << ", status ink at " << text;
    }
}

class QuickAddWindow : public QuickAdd
{
protected:
    // The panel's current content as a view; null if it has no content or the content is some
    // other widget.
    QuickAddView *view() { return qobject_cast<QuickAddView *>(panel.content()); }

    // The factory builds a fresh view each time the panel asks. The view's hide request hides the
    // panel, so a submit closes it.
    QuickAddPanel panel{[this]() -> QWidget * {
        auto *view = new QuickAddView(context());
        QObject::connect(view, &QuickAddView::hideRequested, &panel, &QuickAddPanel::hide);
        return view;
    }};
};

// The panel as it shows (empty, with a typed line, signed out): without a
// compositor its rounded corners are cut by the window mask, and every pixel
// the mask keeps is painted opaque, so none shows black; nothing in it is
// clipped or cut, and its text reads.
TEST_F(QuickAddWindow, ShowsWholeWithCornersWithoutAFringe)
{
    const struct
    {
        const char *name;
        const char *line;
        bool signedIn;
    } states[] = {
        {"empty", "", true},
        {"typed", "ship the deck friday #eng !high", true},
        {"signed out", "buy milk", false},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        // Set before the view is built, since its context reads this flag.
        signedIn = state.signedIn;
        panel.show();
        type(*view(), QString::fromUtf8(state.line));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QWidget *window = panel.panel();
        // Fixed in size, which tiling compositors float rather than tile.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        // The size also equals that fixed size, so nothing was squeezed.
        EXPECT_EQ(window->size(), window->minimumSize());
        const QRegion mask = window->mask();
        ASSERT_FALSE(mask.isEmpty()) << "no compositor here: the corners are masked";
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_FALSE(mask.contains(QPoint(window->width() - 1, window->height() - 1)));
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal scale = image.devicePixelRatio();
        int unpainted = 0;
        // Mask rectangles are in view pixels. Each point is scaled to the image's device pixels,
        // and anything short of full alpha is counted.
        for (const QRect &band : mask)
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    unpainted += qAlpha(image.pixel(QPoint(x, y) * scale)) < 255;
        EXPECT_EQ(unpainted, 0) << "pixels the mask keeps but nothing paints show black";
        const QStringList found = PictureChecks::faults(window);
        EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
        // Hidden, so the next state starts from a fresh show.
        panel.hide();
    }
}

TEST_F(QuickAddWindow, ToggleShowsAFreshFieldAndHidesAgain)
{
    // The panel's window is built only on its first show.
    EXPECT_EQ(panel.panel(), nullptr);
    panel.toggle();
    ASSERT_NE(panel.panel(), nullptr);
    EXPECT_TRUE(panel.isShown());
    // With reduced motion, the window appears fully opaque at once.
    EXPECT_EQ(panel.panel()->windowOpacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.panel()));
    // Showing the panel puts the focus straight into the field.
    EXPECT_EQ(QApplication::focusWidget(), view()->field());
    EXPECT_EQ(view()->text(), QString());
    QTest::keyClicks(view()->field(), QStringLiteral("half typed"));

    // The second toggle hides the panel; the third shows it again with a new, empty field.
    panel.toggle();
    EXPECT_FALSE(panel.panel()->isVisible());
    panel.toggle();
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(view()->text(), QString()) << "a new show starts with an empty field";
}

TEST_F(QuickAddWindow, EscapeHides)
{
    QSignalSpy hidden(&panel, &QuickAddPanel::hidden);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.panel()));
    QTest::keyClick(view()->field(), Qt::Key_Escape);
    EXPECT_FALSE(panel.panel()->isVisible());
    // Gives a focus-loss hide time to fire, so a second hidden signal would be counted.
    QTest::qWait(100);
    EXPECT_EQ(hidden.count(), 1) << "losing the focus on the way out hid it again";
}

TEST_F(QuickAddWindow, FadesInAndOutUnlessMotionIsReduced)
{
    ReduceMotion::setOverride(false);
    QSignalSpy hidden(&panel, &QuickAddPanel::hidden);
    panel.show();
    // The fade-in starts below full opacity and climbs to 1.
    EXPECT_LT(panel.panel()->windowOpacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.panel()->windowOpacity() == 1.0; }, 5000));
    QTest::keyClick(view()->field(), Qt::Key_Escape);
    // During the fade-out, the window stays visible but the panel already reports itself hidden.
    EXPECT_TRUE(panel.panel()->isVisible()) << "gone without a fade";
    EXPECT_FALSE(panel.isShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.panel()->isVisible(); }, 5000));
    // Opacity is back at 1 once the window is hidden.
    EXPECT_EQ(panel.panel()->windowOpacity(), 1.0);
    // Waits past the fade-out, so a stray second hidden signal would be counted.
    QTest::qWait(QuickAddPanel::fadeOutMs + 200);
    EXPECT_EQ(hidden.count(), 1) << "losing the focus on the way out hid it again";
}

TEST_F(QuickAddWindow, AddingHidesThePanel)
{
    attachToEmulator();
    QSignalSpy hidden(&panel, &QuickAddPanel::hidden);
    panel.show();
    QTest::keyClicks(view()->field(), QStringLiteral("buy milk"));
    QTest::keyClick(view()->field(), Qt::Key_Return);
    ASSERT_TRUE(hidden.wait(5000));
    EXPECT_FALSE(panel.panel()->isVisible());
}

// Neither the delayed hide of a submit nor a fade-out closes a panel that
// was shown again in the meantime.
TEST_F(QuickAddWindow, ALateHideLeavesAPanelShownAgain)
{
    attachToEmulator();
    ReduceMotion::setOverride(false);
    panel.show();
    QTest::keyClicks(view()->field(), QStringLiteral("buy milk"));
    QTest::keyClick(view()->field(), Qt::Key_Return);
    ASSERT_TRUE(view()->added());
    // Hiding starts a fade-out while the submit's delayed hide is still pending; showing again
    // must cancel both.
    panel.hide();
    panel.show();
    EXPECT_TRUE(panel.isShown());
    // Long enough for both the submit's hide delay and a fade-out to have run.
    QTest::qWait(QuickAddView::hideDelayMs + QuickAddPanel::fadeOutMs + 300);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(panel.panel()->windowOpacity(), 1.0);
    // The reshow gave a fresh view, so nothing reads as added.
    EXPECT_FALSE(view()->added());
}
