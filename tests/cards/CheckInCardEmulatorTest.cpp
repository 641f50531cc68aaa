// The check-in card over the real OKR store and the database emulator: what
// it lists for the member, the header and toggle texts, and a row's pick,
// cancel and save, also when the row goes away while its save is written.
#include "StoreEmulator.h"

#include "CardsFixtures.h"

#include "CheckInCard.h"
#include "CheckInRow.h"
#include "Checkin.h"
#include "ConfidenceDot.h"
#include "HandButton.h"
#include "OKRStore.h"
#include "SmallButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using docdb::Map;
using docdb::Value;

namespace {

class CheckInCardStore : public StoreEmulator
{
protected:
    void TearDown() override
    {
        okrs.stop();
        StoreEmulator::TearDown();
    }

    // Objective "Grow" of the first quarter with key results k1..kN; those
    // in `owned` belong to u1.
    void keyResults(int count, const QSet<int> &owned)
    {
        put("objectives/o1", {{"orgId", "org1"}, {"year", 2026}, {"quarter", 1}, {"title", "Grow"}, {"team", "growth"}});
        for (int i = 1; i <= count; ++i) {
            Map kr{{"title", QStringLiteral("Key result %1").arg(i)}};
            kr.insert("ownerId", owned.contains(i) ? Value("u1") : Value("someone"));
            put(QStringLiteral("objectives/o1/keyResults/k%1").arg(i), kr);
        }
    }
    // This week's (W10) check-in of a key result, written by another client.
    void checkinElsewhere(const QString &kr, const QString &confidence, const QString &note)
    {
        // The document the member's own save would write, so the save replaces it.
        putElsewhere("checkins/" + Checkin::documentId("org1", "growth", 2026, 1, "W10", kr),
                     {{"orgId", "org1"}, {"year", 2026}, {"quarter", 1}, {"weekId", "W10"}, {"krId", kr},
                      {"confidence", confidence}, {"note", note}});
    }
    void startStore(int checkins)
    {
        okrs.start("org1", "u1", QStringLiteral("Ana"));
        ASSERT_TRUE(waitUntil([&] { return okrs.loaded() && okrs.checkins().size() == checkins; }))
            << okrs.lastError().value_or("").toStdString();
    }
    static QStringList rowIds(const CheckInCard &card)
    {
        QStringList ids;
        for (CheckInRow *row : card.rows())
            ids.append(row->keyResult().id);
        return ids;
    }
    // The stored check-in of the key result this week.
    Map storedCheckin(const QString &kr)
    {
        return read("checkins/" + Checkin::documentId("org1", "growth", 2026, 1, "W10", kr)).data;
    }

    OKRStore okrs;
};

TEST_F(CheckInCardStore, ListsTheMembersKeyResultsAndTogglesToAll)
{
    keyResults(5, {2, 4});
    checkinElsewhere("k2", "amber", "waiting on legal");
    startStore(1);
    CheckInCard card(&okrs);
    CardsFixtures::showAt(card, 380);
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(rowIds(card), (QStringList{"k2", "k4"}));
    EXPECT_EQ(card.headerText(), "CHECK IN · W10");
    EXPECT_EQ(card.countText(), "1/2");
    EXPECT_EQ(card.toggleText(), "More KRs (3)");

    QTest::mouseClick(card.toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(card.showAll());
    EXPECT_EQ(rowIds(card), (QStringList{"k1", "k2", "k3", "k4", "k5"}));
    EXPECT_EQ(card.countText(), "1/5");
    EXPECT_EQ(card.toggleText(), "Just mine");
    card.toggleShowAll();
    EXPECT_EQ(card.toggleText(), "More KRs (3)");

    // Rows show the titles and, for a check-in, its rating and note in the
    // rating's colour.
    CheckInRow *row = card.row("k2");
    EXPECT_EQ(row->existingLine(), "At risk · waiting on legal");
    EXPECT_EQ(row->selected(), "amber");
    EXPECT_TRUE(card.row("k4")->existingLine().isEmpty());
    EXPECT_FALSE(card.row("k4")->selected());
}

TEST_F(CheckInCardStore, WithoutOwnKeyResultsOrWithOnlyOwnOnesThereIsNoToggle)
{
    struct Case
    {
        const char *name;
        QSet<int> owned;
        QStringList rows;
    };
    for (const Case &c : QList<Case>{{"owns none", {}, {"k1", "k2", "k3"}}, {"owns all", {1, 2, 3}, {"k1", "k2", "k3"}}}) {
        SCOPED_TRACE(c.name);
        keyResults(3, c.owned);
        startStore(0);
        CheckInCard card(&okrs);
        CardsFixtures::showAt(card, 380);
        EXPECT_EQ(rowIds(card), c.rows);
        EXPECT_EQ(card.countText(), "0/3");
        EXPECT_TRUE(card.toggleText().isEmpty());
        EXPECT_FALSE(card.toggleButton()->isVisible());
    }
}

TEST_F(CheckInCardStore, ShowsOnlyOnceKeyResultsAreLoaded)
{
    QWidget host;
    auto *card = new CheckInCard(&okrs, &host);
    host.show();
    EXPECT_FALSE(card->isVisible());
    startStore(0); // no key results this quarter
    EXPECT_FALSE(card->isVisible());
    keyResults(1, {1});
    okrs.start("org1", "u1", std::nullopt);
    EXPECT_FALSE(card->isVisible());
    ASSERT_TRUE(waitUntil([&] { return okrs.loaded(); }));
    EXPECT_TRUE(card->isVisible());
    okrs.stop();
    EXPECT_FALSE(card->isVisible());
}

TEST_F(CheckInCardStore, PickCancelAndSave)
{
    keyResults(2, {1, 2});
    checkinElsewhere("k1", "amber", "waiting on legal");
    startStore(1);
    QWidget window;
    auto *card = new CheckInCard(&okrs, &window);
    card->setFixedWidth(380);
    window.resize(380, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CheckInRow *row = card->row("k1");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->noteRow()->isVisible());

    // A dot picks: it fills, the existing line hides and the note row opens
    // with the existing note and the focus.
    QTest::mouseClick(row->dot("red"), Qt::LeftButton);
    EXPECT_EQ(row->picked(), "red");
    EXPECT_TRUE(row->dot("red")->selected());
    EXPECT_FALSE(row->dot("amber")->selected());
    EXPECT_TRUE(row->existingLine().isEmpty());
    EXPECT_TRUE(row->noteRow()->isVisible());
    EXPECT_EQ(row->note(), "waiting on legal");
    EXPECT_TRUE(row->noteField()->hasFocus());
    EXPECT_EQ(row->saveButton()->label(), "Off track");

    // Escape: back to this week's rating; the typed note stays.
    row->noteField()->setText("legal signed");
    QTest::keyClick(row->noteField(), Qt::Key_Escape);
    EXPECT_FALSE(row->picked());
    EXPECT_TRUE(row->dot("amber")->selected());
    EXPECT_FALSE(row->noteRow()->isVisible());
    EXPECT_EQ(row->existingLine(), "At risk · waiting on legal");
    EXPECT_EQ(row->note(), "legal signed");

    // Picking again refills the note from the check-in; Return saves.
    QTest::mouseClick(row->dot("green"), Qt::LeftButton);
    EXPECT_EQ(row->note(), "waiting on legal");
    row->noteField()->setText("  legal signed ");
    QTest::keyClick(row->noteField(), Qt::Key_Return);
    EXPECT_TRUE(row->saving());
    EXPECT_EQ(row->saveButton()->label(), "Saving…");
    EXPECT_FALSE(row->saveButton()->isEnabled());
    EXPECT_TRUE(row->noteField()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !row->saving(); }));
    EXPECT_FALSE(row->picked());
    EXPECT_EQ(row->note(), "  legal signed ");
    const Map stored = storedCheckin("k1");
    EXPECT_EQ(stored.value("confidence"), Value("green"));
    EXPECT_EQ(stored.value("note"), Value("legal signed"));

    // Saving with an empty note, through the button: the header's count rises
    // once the store brings the check-in back, and the row is the same.
    CheckInRow *second = card->row("k2");
    QTest::mouseClick(second->dot("amber"), Qt::LeftButton);
    EXPECT_EQ(second->note(), "");
    QTest::mouseClick(second->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return card->countText() == "2/2" && !second->saving(); }));
    EXPECT_EQ(card->row("k2"), second);
    EXPECT_EQ(storedCheckin("k2").value("note"), Value(""));
    EXPECT_EQ(second->existingLine(), "At risk");
}

TEST_F(CheckInCardStore, ARepublishedCheckinListKeepsARowsPickAndNote)
{
    keyResults(2, {1, 2});
    startStore(0);
    CheckInCard card(&okrs);
    CardsFixtures::showAt(card, 380);
    CheckInRow *row = card.row("k2");
    row->pick("red");
    row->noteField()->setText("still typing");

    checkinElsewhere("k1", "green", "");
    ASSERT_TRUE(waitUntil([&] { return card.countText() == "1/2"; }));
    EXPECT_EQ(card.row("k2"), row);
    EXPECT_EQ(row->picked(), "red");
    EXPECT_EQ(row->note(), "still typing");
    EXPECT_EQ(card.row("k1")->existingLine(), "On track");
}

TEST_F(CheckInCardStore, ASaveEndsCleanlyAfterItsRowIsGone)
{
    keyResults(1, {1});
    startStore(0);
    auto *card = new CheckInCard(&okrs);
    CardsFixtures::showAt(*card, 380);
    CheckInRow *row = card->row("k1");
    row->pick("green");
    row->noteField()->setText("on it");
    row->save();
    delete card;
    ASSERT_TRUE(waitUntil([&] { return okrs.checkins().contains("k1"); }));
    // The store shows the write at once; a later write commits after it.
    put("barrier/b", {{"n", 1}});
    EXPECT_EQ(storedCheckin("k1").value("note"), Value("on it"));
    EXPECT_FALSE(okrs.lastError());
}

} // namespace
