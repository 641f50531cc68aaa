// The daily line and the no-org view: what they show, what they hide, and
// that their links open only http and https through the desktop's opener.
#include "CardsFixtures.h"

#include "AuthService.h"
#include "DraftStore.h"
#include "HandButton.h"
#include "MirvonLine.h"
#include "MirvonLineView.h"
#include "NoOrgView.h"
#include "VaultFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace CardsFixtures;

namespace {

// Each case runs a markdown line through parseInline and then markup. The draft's own angle
// brackets, ampersands and quotes come out as entities, even inside bold or code, so only the tags
// the parser adds are live. A web link keeps its href with the ampersand escaped, a link with
// another scheme keeps just its label, and runs of spaces survive.
TEST(DailyLineMarkup, EscapesTheDraftBeforeStylingIt)
{
    struct Case
    {
        const char *markdown;
        QString html;
    };
    // Every expected result sits in this span; its pre-wrap is what keeps the double spaces of the
    // last case on screen.
    const QString open = "<span style=\"white-space:pre-wrap\">";
    const QList<Case> cases = {
        {"Ship **the** *deck*", open + "Ship <b>the</b> <i>deck</i></span>"},
        {"<script>alert(1)</script> & \"q\"", open + "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;</span>"},
        {"**<b>x</b>**", open + "<b>&lt;b&gt;x&lt;/b&gt;</b></span>"},
        {"see [docs](https://example.com/a?b=1&c=2)", open + "see <a href=\"https://example.com/a?b=1&amp;c=2\">docs</a></span>"},
        {"see [x](javascript:alert)", open + "see x</span>"},
        {"`a<b`  two  spaces", open + "<code>a&lt;b</code>  two  spaces</span>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(MirvonLineView::markup(MirvonLine::parseInline(QString::fromUtf8(c.markdown))), c.html);
    }
}

// With no draft the view hides and takes no room in the column: `below` sits at y 0, so not even
// the 12-pixel spacing is left for it. Once the sample draft loads, `below` moves past that
// spacing plus at least 20 pixels of line; clearing the store brings it back to 0.
TEST(DailyLine, ShowsTheDraftAndTakesNoSpaceWithoutOne)
{
    Clock::set(now());
    DraftStore drafts;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *line = new MirvonLineView(&drafts);
    column->addWidget(line);
    auto *below = new QWidget;
    below->setFixedHeight(10);
    column->addWidget(below);
    column->addStretch(1);
    host.setFixedWidth(380);
    host.show();
    // activate() lays the column out at once, so the y values read right after each change already
    // reflect it.
    host.layout()->activate();
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(below->y(), 0);

    drafts.loadMock();
    host.layout()->activate();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->textLabel()->text().contains("KR3.1 has had no check-in for 9 days."));
    EXPECT_GT(below->y(), 12 + 20);

    drafts.clear();
    host.layout()->activate();
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(below->y(), 0);
    // Reset so later tests in the run read the real clock again.
    Clock::reset();
}

TEST(DailyLine, OpensOnlyWebLinks)
{
    OpenedUrls opened;
    DraftStore drafts;
    MirvonLineView line(&drafts);
    for (const char *link : {"https://example.com/a", "http://example.com/b", "javascript:alert(1)",
                             "file:///etc/passwd", "ftp://example.com/c", "https://"})
        Q_EMIT line.textLabel()->linkActivated(QString::fromLatin1(link));
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl("https://example.com/a"), QUrl("http://example.com/b")}));
    EXPECT_EQ(line.textLabel()->textFormat(), Qt::RichText);
    EXPECT_FALSE(line.textLabel()->openExternalLinks());
}

using NoOrg = VaultFixture;

TEST_F(NoOrg, ExplainsLinksToTheWebAppAndSignsOut)
{
    OpenedUrls opened;
    AuthService auth(vault, false);
    auth.adopt(member("u1", 3600));
    ASSERT_TRUE(auth.isSignedIn());
    NoOrgView view(&auth, QUrl("https://app.example.com"));
    view.show();

    QStringList texts;
    // Plain text on every label means no markup in these texts is ever interpreted.
    for (QLabel *label : view.findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    EXPECT_EQ(texts, (QStringList{"You're not in an org yet.", "Join or create one in the web app, then come back.",
                                  "Open Mirvon on the web"}));
    ASSERT_NE(view.webLink(), nullptr);
    QTest::mouseClick(view.webLink(), Qt::LeftButton);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://app.example.com")});

    EXPECT_EQ(view.signOutButton()->text(), "Sign out");
    // Signing out must end the session without leaving an error behind.
    QTest::mouseClick(view.signOutButton(), Qt::LeftButton);
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_FALSE(auth.error());
}

TEST_F(NoOrg, LeavesOutALinkThatCannotBeOpened)
{
    AuthService auth(vault, false);
    // No web link for an empty address, a non-web scheme, an address with no scheme, or a scheme
    // with no host; the sign-out button is there in every case.
    for (const char *address : {"", "ftp://app.example.com", "javascript:alert(1)", "app.example.com", "https://"}) {
        SCOPED_TRACE(address);
        NoOrgView view(&auth, QUrl(QString::fromLatin1(address)));
        EXPECT_EQ(view.webLink(), nullptr);
        EXPECT_NE(view.signOutButton(), nullptr);
    }
    // A plain http address to a local host with a port still gets its link.
    NoOrgView plain(&auth, QUrl("http://localhost:3000"));
    EXPECT_NE(plain.webLink(), nullptr);
}

} // namespace
