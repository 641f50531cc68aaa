// The daily line: which paragraph is taken and how its inline markdown reads.
#include "MirvonLine.h"

#include <gtest/gtest.h>

using LineRun = MirvonLine::Run;

namespace {

LineRun plain(const QString &text)
{
    LineRun run;
    run.text = text;
    return run;
}

LineRun styled(const QString &text, bool bold, bool italic, bool strike = false, bool code = false)
{
    LineRun run = plain(text);
    run.bold = bold;
    run.italic = italic;
    run.strikethrough = strike;
    run.code = code;
    return run;
}

} // namespace

TEST(DailyLine, TakesTheFirstRealParagraph)
{
    struct Case
    {
        const char *why;
        QString markdown;
        QString paragraph;
    };
    const Case cases[] = {
        {"heading skipped", "# Monday\n\nShip it.", "Ship it."},
        {"blank parts skipped", "\n\n   \n\n**Go**", "**Go**"},
        {"heading only keeps all", "# Only a heading", "# Only a heading"},
        {"single line feed joins", "Line one\nline two\n\nNext", "Line one\nline two"},
        {"leading blanks trimmed", "  Two blanks first", "Two blanks first"},
        {"crlf is no paragraph break", "# Head\r\n\r\nBody", "# Head\r\n\r\nBody"},
        {"empty", "", ""},
        {"untrimmed fallback", "  # h \n\n #x ", "  # h \n\n #x "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MirvonLine::paragraph(c.markdown), c.paragraph) << c.why;
}

TEST(DailyLine, ReadsInlineMarkdown)
{
    const auto line = MirvonLine::firstLine("\n\n   \n\nShip **the deck** today");
    EXPECT_EQ(line.runs, (QList<LineRun>{plain("Ship "), styled("the deck", true, false), plain(" today")}));
    EXPECT_EQ(line.plainText(), "Ship the deck today");

    EXPECT_EQ(MirvonLine::parseInline("*a* _b_ ***c*** ~~d~~ `e*f*`").runs,
              (QList<LineRun>{styled("a", false, true), plain(" "), styled("b", false, true), plain(" "),
                          styled("c", true, true), plain(" "), styled("d", false, false, true), plain(" "),
                          styled("e*f*", false, false, false, true)}));
    // Nested styles and a kept line break.
    EXPECT_EQ(MirvonLine::parseInline("**bold *both***\nnext").runs,
              (QList<LineRun>{styled("bold ", true, false), styled("both", true, true), plain("\nnext")}));
}

TEST(DailyLine, UnclosedOrIntrawordMarkupStaysText)
{
    const char *literal[] = {"2 * 3 * 4", "snake_case_name", "**open", "a ` tick", "[label](no close", "* item"};
    for (const char *text : literal) {
        const auto line = MirvonLine::parseInline(QString::fromUtf8(text));
        EXPECT_EQ(line.runs, QList<LineRun>{plain(QString::fromUtf8(text))}) << text;
    }
    EXPECT_EQ(MirvonLine::parseInline("\\*not\\*").plainText(), "*not*");
}

TEST(DailyLine, OnlyWebLinksLink)
{
    const auto line = MirvonLine::parseInline("See [the **doc**](https://example.com/d \"t\") or <http://a.io/x>");
    ASSERT_EQ(line.runs.size(), 5);
    EXPECT_EQ(line.plainText(), "See the doc or http://a.io/x");
    EXPECT_EQ(line.runs[1].link, QUrl("https://example.com/d"));
    EXPECT_TRUE(line.runs[2].bold);
    EXPECT_EQ(line.runs[2].link, QUrl("https://example.com/d"));
    EXPECT_EQ(line.runs[4].link, QUrl("http://a.io/x"));

    for (const char *target : {"javascript:alert", "file:///etc/passwd", "/relative", "https:///nohost"}) {
        const auto unsafe = MirvonLine::parseInline(QStringLiteral("[x](%1)").arg(QString::fromUtf8(target)));
        EXPECT_EQ(unsafe.plainText(), "x") << target;
        for (const LineRun &run : unsafe.runs)
            EXPECT_FALSE(run.link) << target;
    }
}
