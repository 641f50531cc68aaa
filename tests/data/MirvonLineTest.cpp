// The daily line: which paragraph is taken and how its inline markdown reads.
#include "MirvonLine.h"

#include <gtest/gtest.h>

#include <ostream>

using LineRun = MirvonLine::Run;

namespace MirvonLine {
// Readable runs in failure messages.
inline void PrintTo(const Run &run, std::ostream *out)
{
    *out << '"' << run.text.toStdString() << '"' << (run.bold ? " bold" : "") << (run.italic ? " italic" : "")
         << (run.strikethrough ? " struck" : "") << (run.code ? " code" : "");
    // gtest finds this PrintTo through argument-dependent lookup because it sits in the Run's
    // namespace; the link is printed only when set.
    if (run.link)
        *out << " -> " << run.link->toString().toStdString();
}
} // namespace MirvonLine

namespace {

// A run with the given text, every style off and no link.
LineRun plain(const QString &text)
{
    LineRun run;
    run.text = text;
    return run;
}

// Starts from a plain run and sets the styles; strike and code default to off, so most cases name
// only bold and italic.
LineRun styled(const QString &text, bool bold, bool italic, bool strike = false, bool code = false)
{
    LineRun run = plain(text);
    run.bold = bold;
    run.italic = italic;
    run.strikethrough = strike;
    run.code = code;
    return run;
}

// Takes the run by value and returns it with the link set, so it can wrap a plain or a styled run.
LineRun linked(LineRun run, const char *url)
{
    run.link = QUrl(QString::fromUtf8(url));
    return run;
}

// Short wrapper over QString::repeated that keeps the long drafts readable.
QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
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
    // Blocks are split on blank lines made of line feeds only. Blank blocks, and blocks that are
    // headings once trimmed, are skipped, and the first other block comes back trimmed. With no
    // such block the whole input comes back untouched. That is why the heading-only, CRLF and last
    // cases return their input as given.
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
    // firstLine drops the leading blank blocks and splits what remains into runs, with the bold
    // span as its own run.
    const auto line = MirvonLine::firstLine("\n\n   \n\nShip **the deck** today");
    EXPECT_EQ(line.runs, (QList<LineRun>{plain("Ship "), styled("the deck", true, false), plain(" today")}));
    EXPECT_EQ(line.plainText(), "Ship the deck today");

    // Single and triple markers give italic and bold italic, and either * or _ marks italic. A
    // double tilde strikes, and everything between backticks stays literal, emphasis markers
    // included.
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
    // Each must come back as one plain run. The markers here are spaced, inside a word, never
    // closed, or a list bullet, so none of them styles.
    const char *literal[] = {"2 * 3 * 4", "snake_case_name", "**open", "a ` tick", "[label](no close", "* item"};
    for (const char *text : literal) {
        const auto line = MirvonLine::parseInline(QString::fromUtf8(text));
        EXPECT_EQ(line.runs, QList<LineRun>{plain(QString::fromUtf8(text))}) << text;
    }
    // A backslash escapes a marker: the marker shows as a literal character and the backslash is
    // dropped.
    EXPECT_EQ(MirvonLine::parseInline("\\*not\\*").plainText(), "*not*");
}

TEST(DailyLine, OnlyWebLinksLink)
{
    // Runs are "See ", linked "the ", linked bold "doc", " or " and the autolink. The quoted title
    // is dropped from the URL, and an autolink shows its URL as its text.
    const auto line = MirvonLine::parseInline("See [the **doc**](https://example.com/d \"t\") or <http://a.io/x>");
    ASSERT_EQ(line.runs.size(), 5);
    EXPECT_EQ(line.plainText(), "See the doc or http://a.io/x");
    EXPECT_EQ(line.runs[1].link, QUrl("https://example.com/d"));
    EXPECT_TRUE(line.runs[2].bold);
    EXPECT_EQ(line.runs[2].link, QUrl("https://example.com/d"));
    EXPECT_EQ(line.runs[4].link, QUrl("http://a.io/x"));

    // Targets without an http or https scheme and a host leave the label as plain text, with no
    // run carrying a link.
    for (const char *target : {"javascript:alert", "file:///etc/passwd", "/relative", "https:///nohost"}) {
        const auto unsafe = MirvonLine::parseInline(QStringLiteral("[x](%1)").arg(QString::fromUtf8(target)));
        EXPECT_EQ(unsafe.plainText(), "x") << target;
        for (const LineRun &run : unsafe.runs)
            EXPECT_FALSE(run.link) << target;
    }
}

TEST(DailyLine, MarkupPairsAsMarkdownDoes)
{
    struct Case
    {
        const char *markdown;
        QList<LineRun> runs;
    };
    // Pairing as in Markdown. "**a*" closes one asterisk and keeps the other literal. An asterisk
    // may open inside a word but an underscore may not. One or two tildes strike but three do not,
    // and unequal tilde runs stay text.
    const Case cases[] = {
        {"*a **b** c*", {styled("a ", false, true), styled("b", true, true), styled(" c", false, true)}},
        {"**a*", {plain("*"), styled("a", false, true)}},
        {"foo*bar*", {plain("foo"), styled("bar", false, true)}},
        {"_a_b", {plain("_a_b")}},
        {"~a~ ~~b~~ ~~~c~~~", {styled("a", false, false, true), plain(" "), styled("b", false, false, true),
                               plain(" ~~~c~~~")}},
        {"~~a~", {plain("~~a~")}},
        // Code binds tighter than emphasis and than the brackets of a link.
        {"*a`*`*", {styled("a", false, true), styled("*", false, true, false, true)}},
        {"``a`b``", {styled("a`b", false, false, false, true)}},
        {"\\`not code`", {plain("`not code`")}},
        {"[a `]` b](https://x.io)", {linked(plain("a "), "https://x.io"),
                                     linked(styled("]", false, false, false, true), "https://x.io"),
                                     linked(plain(" b"), "https://x.io")}},
        // A link holds no link: the inner one wins and the outer stays text.
        {"[[a](https://x.io)](https://y.io)", {plain("["), linked(plain("a"), "https://x.io"),
                                               plain("](https://y.io)")}},
        // Emphasis does not reach into a link's text from outside.
        {"*[a*](https://x.io)", {plain("*"), linked(plain("a*"), "https://x.io")}},
        {"[a](<https://x.io/b> 'title')", {linked(plain("a"), "https://x.io/b")}},
        {"[a](https://x.io/(b))", {linked(plain("a"), "https://x.io/(b)")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MirvonLine::parseInline(QString::fromUtf8(c.markdown)).runs, c.runs) << c.markdown;
}

// Drafts of about 100 KB built to defeat a reader that recurses or rescans:
// each must come back whole, with its unpaired markup as text.
TEST(DailyLine, HugeAdversarialDraftsReadWhole)
{
    // Only the innermost "[a](x)" parses as a link, and its relative target leaves plain "a", so
    // exactly one "[" and one "](x)" vanish from the plain text.
    constexpr int depth = 22000;
    const QString nested = repeated("[", depth) + "a" + repeated("](x)", depth);
    EXPECT_EQ(MirvonLine::firstLine(nested).plainText(), repeated("[", depth - 1) + "a" + repeated("](x)", depth - 1));

    QString backticks; // runs of 1, 2, 3 … backticks: none closes another
    for (int length = 1; backticks.size() < 100000; ++length)
        backticks += repeated("`", length) + " ";
    // Each draft repeats an opener that nothing closes, at roughly 100 000 characters, so the
    // expected result is one plain run equal to the input.
    const QString unpaired[] = {repeated("~a ~~b ", 15000), repeated("**a ", 25000), repeated("[", 100000),
                                repeated("<a ", 35000), repeated("[a](b \"", 15000), backticks};
    for (const QString &draft : unpaired) {
        const auto line = MirvonLine::parseInline(draft);
        // Only the first 12 characters name a failing draft, so a failure does not print the whole
        // string.
        ASSERT_EQ(line.runs.size(), 1) << draft.left(12).toStdString();
        EXPECT_EQ(line.runs[0], plain(draft)) << draft.left(12).toStdString();
    }
}
