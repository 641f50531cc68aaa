// A check-in row and card over the sample key results (no org, so a save
// writes nothing and ends at once): the dots' names, keyboard reach, and the
// row's way back to idle after a save.
#include "CardsFixtures.h"

#include "CheckInCard.h"
#include "CheckInRow.h"
#include "ConfidenceDot.h"
#include "OKRStore.h"
#include "SmallButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace CardsFixtures;

namespace {

class CheckInSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::set(now());
        okrs.loadMock();
    }
    void TearDown() override { Clock::reset(); }

    OKRStore okrs;
};

TEST_F(CheckInSample, DotsAreNamedAndReachedWithTheKeyboard)
{
    QWidget window;
    auto *card = new CheckInCard(&okrs, &window);
    card->setFixedWidth(380);
    window.resize(380, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CheckInRow *row = card->row("k1");
    ASSERT_NE(row, nullptr);
    QStringList names;
    for (const char *value : {"green", "amber", "red"}) {
        ConfidenceDot *dot = row->dot(value);
        names.append(dot->accessibleName());
        EXPECT_EQ(dot->accessibleDescription(), dot->confidence().label);
        EXPECT_TRUE(dot->toolTip().contains(dot->confidence().label));
        EXPECT_TRUE(dot->focusPolicy() & Qt::TabFocus);
        EXPECT_TRUE(dot->isCheckable());
    }
    // Each names its key result, so one row's dots are told from the next's.
    const QString title = row->keyResult().title;
    EXPECT_EQ(names, (QStringList{title + ": On track", title + ": At risk", title + ": Off track"}));

    // Tab from the first dot to the next; Space picks the focused one.
    row->dot("green")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row->dot("green"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row->dot("amber"));
    QTest::keyClick(row->dot("amber"), Qt::Key_Space);
    EXPECT_EQ(row->picked(), "amber");
    // The picked dot alone reads as checked.
    for (const char *value : {"green", "amber", "red"})
        EXPECT_EQ(row->dot(value)->isChecked(), QLatin1String(value) == QLatin1String("amber")) << value;
    EXPECT_EQ(QApplication::focusWidget(), row->noteField());
    // From the note, Tab reaches the save button.
    QTest::keyClick(row->noteField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row->saveButton());
}

// The sample data takes the rating in memory: the row ends its save and
// shows this week's new rating.
TEST_F(CheckInSample, ASaveOnTheSampleShowsTheNewRating)
{
    CheckInCard card(&okrs);
    showAt(card, 380);
    CheckInRow *row = card.row("k2");
    ASSERT_EQ(row->existingLine(), "At risk · Design review slipped a week.");
    row->pick("green");
    EXPECT_EQ(row->note(), "Design review slipped a week.");
    row->noteField()->setText("Back on track");
    QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(row->saving());
    EXPECT_FALSE(row->picked());
    EXPECT_FALSE(row->noteRow()->isVisible());
    EXPECT_EQ(row->selected(), "green");
    EXPECT_EQ(row->note(), "Back on track");
    EXPECT_EQ(okrs.checkins().value("k2").confidence, "green");
    EXPECT_FALSE(okrs.lastError());

    // Picking the already picked dot keeps the pick; a dot never clears it.
    row->pick("red");
    row->pick("red");
    EXPECT_EQ(row->picked(), "red");
    row->cancelPick();
    row->save();
    EXPECT_FALSE(row->saving());
}

} // namespace
