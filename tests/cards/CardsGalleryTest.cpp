// Renders the cards in their states to PNG files under the build folder's
// gallery/ (cards-*.png) so they can be looked at, and checks that each
// drew something and set its text in the packed family.
#include "CardsFixtures.h"

#include "AgentMessageCard.h"
#include "AuthService.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "DraftStore.h"
#include "MirvonLineView.h"
#include "NoOrgView.h"
#include "OKRStore.h"
#include "FakeRefresher.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "Theme.h"
#include "TokenVault.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using docdb::Array;
using docdb::Map;
using namespace CardsFixtures;

namespace {

QString galleryDir()
{
    const QString dir = QStringLiteral(MIRVON_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir;
}

// `content` in a popover-wide column on the window background, with the
// popover's side padding when `inset`.
void save(QWidget *content, const QString &name, bool inset = true, int width = 380)
{
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Theme::background());
    frame.setPalette(palette);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(inset ? 14 : 0, 12, inset ? 14 : 0, 12);
    column->addWidget(content);
    frame.setFixedWidth(width);
    frame.show();
    // Let the layouts settle, as a host's event loop would, before measuring.
    QApplication::processEvents();
    frame.setFixedHeight(frame.hasHeightForWidth() ? frame.heightForWidth(width) : frame.sizeHint().height());
    QApplication::processEvents();
    const QString path = galleryDir() + QStringLiteral("/cards-") + name + QStringLiteral(".png");
    QFile::remove(path);
    const QImage image = frame.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    const QRgb background = Theme::background().rgb();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != background;
    EXPECT_TRUE(drawn) << name.toStdString();
    // Nothing is cut off at the bottom: the content fits its frame.
    EXPECT_LE(content->geometry().bottom(), frame.height()) << name.toStdString();
}

class Gallery : public ::testing::Test
{
protected:
    void SetUp() override { Clock::set(now()); }
    void TearDown() override { Clock::reset(); }

    static AgentMessage sample(bool withProposals)
    {
        Map data = messageData({{"body", "The win-back list is 3 days late and nobody owns the trial scoring. "
                                         "Want these on today?"},
                                {"link", Map{{"label", "Win-back dashboard"}, {"url", "https://example.com/winback"}}}});
        if (withProposals) {
            data.insert("tasks",
                        Array{proposal("t1", "Own the trial scoring for this week",
                                       {{"tags", Array{"growth", "eng"}}, {"today", true}}),
                              proposal("t2", "Reply to Sam about the win-back copy",
                                       {{"dueDate", "2026-03-10"}, {"description", "He asked twice since Monday."}}),
                              proposal("t3", "Draft the pricing note", {{"addedTaskId", "a9"}}),
                              proposal("t4", "Check the trial funnel numbers before the review",
                                       {{"dueDate", "2026-03-12"}, {"tags", Array{"growth"}}})});
        } else {
            data.insert("reply", Map{{"text", "Looking at it after lunch."}, {"at", 1}});
        }
        return message("m1", data);
    }
};

TEST_F(Gallery, MessageCardStates)
{
    auto *plain = new AgentMessageCard(sample(false));
    // Read before save(), whose frame owns and deletes the card.
    EXPECT_EQ(QFontInfo(plain->replyButton()->font()).family(), "Inter");
    save(plain, "message-plain");

    save(new AgentMessageCard(sample(true)), "message-proposals");

    auto *replying = new AgentMessageCard(sample(true));
    replying->startReply();
    QTest::keyClicks(replying->replyField(), "Yes to the first one;");
    QTest::keyClick(replying->replyField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(replying->replyField(), "the second can wait until Friday.");
    save(replying, "message-replying");

    auto *busy = new AgentMessageCard(sample(true));
    busy->setBusy(true);
    save(busy, "message-busy");

    auto *adding = new AgentMessageCard(sample(true));
    adding->setAdding({"t1"});
    save(adding, "message-adding");

    auto *bare = new AgentMessageCard(message("m2", messageData({{"title", ""}, {"kind", "alert"}})));
    save(bare, "message-empty");
}

TEST_F(Gallery, MessageCardWithLongText)
{
    // Service text at lengths nobody types: paragraphs, a blank line, words
    // longer than the card is wide.
    const QString sentence = QStringLiteral("The win-back list is three days late and nobody owns the trial scoring yet. ");
    const QString longWord = QString(QLatin1Char('w')).repeated(90);
    const QString body = sentence.repeated(6) + QStringLiteral("\n\n") + QStringLiteral("https://example.com/") + longWord
                         + QStringLiteral("\n") + sentence.repeated(8);
    Map data = messageData({{"title", QStringLiteral("Sweep summary: ") + sentence.repeated(2)}, {"body", body}});
    data.insert("tasks", Array{proposal("t1", sentence.repeated(3),
                                        {{"description", sentence.repeated(2)}, {"tags", Array{"growth"}}}),
                               proposal("t2", QStringLiteral("Rename ") + longWord, {{"dueDate", "2026-03-12"}})});
    save(new AgentMessageCard(message("m1", data)), "message-long-text");
}

TEST_F(Gallery, CheckInCard)
{
    OKRStore okrs;
    okrs.loadMock();
    auto *card = new CheckInCard(&okrs);
    save(card, "checkin", false);

    auto *picked = new CheckInCard(&okrs);
    picked->row("k2")->pick("red");
    picked->row("k2")->noteField()->setText("Design review slipped again");
    save(picked, "checkin-picked", false);

    auto *all = new CheckInCard(&okrs);
    all->toggleShowAll();
    save(all, "checkin-all", false);
}

TEST_F(Gallery, DailyLineAndNoOrg)
{
    DraftStore drafts;
    drafts.loadMock();
    save(new MirvonLineView(&drafts), "daily-line", false);

    TokenVault vault{std::unique_ptr<TokenRefresher>(new FakeRefresher)};
    AuthService auth(vault, false);
    save(new NoOrgView(&auth, QUrl("https://app.example.com")), "no-org");
}

} // namespace
