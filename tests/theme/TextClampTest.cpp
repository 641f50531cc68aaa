/*
 * Exercises the clamped text layout: wrapping text to a width, cutting it at a line limit with an
 * ellipsis on the last line, and the heights and widths it reports. Readings of the static
 * charactersLaidOut counter show that a limited layout reads only a prefix of long text. They also
 * show that each text and width is laid out once and then reused. The last test paints into an
 * image and finds the lines by their bands of dark rows.
 */
#include "TextClamp.h"
#include "TextPrinting.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QChar ellipsis(0x2026);

// Builds a string of exactly size characters by appending whole pieces and then trimming the
// excess. Reserving size plus one piece covers the longest the text gets before the trim.
QString repeated(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.resize(size);
    return text;
}

// Built once and shared by several tests: one word of 1,048,576 letters with nowhere to break, and
// the same length of ordinary words.
const QString megabyteWord = repeated(QStringLiteral("x"), 1 << 20);
const QString megabyteOfWords = repeated(QStringLiteral("quarterly objectives review "), 1 << 20);

QString joined(const TextClamp::Layout &layout)
{
    QString all;
    for (const TextClamp::Line &line : layout.lines)
        all += line.text;
    return all;
}

// Height of lines stacked with leading plus extra between neighbours but not after the last. For
// one line it is just the font height, rounded up.
int heightOfLines(const QFont &font, int lines, qreal extra)
{
    const QFontMetricsF fm(font);
    return int(std::ceil(lines * fm.height() + (lines - 1) * (fm.leading() + extra)));
}

TEST(TextClamp, WrapsCutsAndMeasuresEachKindOfText)
{
    const QFont font = Theme::interFont(13);
    // Line counts follow from breaks as well as width. "First\n\nThird\n" makes First, a blank
    // line, Third and the empty line after the final break, so 4. 1000 pairs of "x\n" make 1000
    // lines plus that trailing empty one, so 1001.
    const struct
    {
        const char *name;
        QString text;
        int width, limit;
        int lines;
        bool elided;
    } cases[] = {
        {"empty", QString(), 200, 0, 1, false},
        {"one short line", QStringLiteral("Write the quarterly summary"), 1000, 0, 1, false},
        {"short text wrapped", QStringLiteral("Write the quarterly summary for the board"), 90, 0, 4, false},
        {"fits under its limit", QStringLiteral("Write the quarterly summary"), 1000, 2, 1, false},
        {"wraps onto exactly its limit", QStringLiteral("Write the quarterly summary for the board"), 90, 4, 4, false},
        {"cut at its limit", QStringLiteral("Write the quarterly summary for the board"), 90, 2, 2, true},
        {"paragraphs and blank lines", QStringLiteral("First\n\nThird\n"), 400, 0, 4, false},
        {"many line breaks, cut", repeated(QStringLiteral("x\n"), 200000), 400, 3, 3, true},
        {"many line breaks, whole", repeated(QStringLiteral("x\n"), 2000), 400, 0, 1001, false},
        {"a width of one", QStringLiteral("ab cd"), 1, 0, 4, false},
        {"a megabyte word", megabyteWord, 200, 2, 2, true},
        {"a megabyte word at a width of one", megabyteWord, 1, 2, 2, true},
        {"a megabyte of words", megabyteOfWords, 300, 3, 3, true},
        {"a megabyte of words on one line", megabyteOfWords, 4000, 1, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A limit of 0 lays out every line. The 3 is the same extra spacing heightOfLines adds, so
        // the expected heights agree.
        TextClamp clamp(font, c.limit, 3);
        clamp.setText(c.text);
        const TextClamp::Layout &layout = clamp.layout(c.width);
        ASSERT_EQ(layout.lines.size(), c.lines);
        EXPECT_EQ(layout.elided, c.elided);
        // Height depends only on the line count, so a cut layout is exactly as tall as an uncut
        // one of that many lines.
        EXPECT_EQ(layout.height, heightOfLines(font, c.lines, 3));
        EXPECT_EQ(clamp.heightForWidth(c.width), layout.height);
        for (const TextClamp::Line &line : layout.lines) {
            // Only a single glyph may overhang a line narrower than itself.
            if (line.text.trimmed().size() > 1) {
                EXPECT_LE(line.width, c.width + 0.5) << qPrintable(line.text.left(40));
            }
        }
        if (c.elided) {
            // (At a width of one not even the ellipsis fits.)
            if (c.width > QFontMetricsF(font).horizontalAdvance(ellipsis)) {
                EXPECT_TRUE(layout.lines.last().text.endsWith(ellipsis));
            }
        } else {
            // Nothing is lost: the lines hold the text but its line breaks.
            QString text = c.text;
            EXPECT_EQ(joined(layout), text.remove(QLatin1Char('\n')));
        }
    }
}

TEST(TextClamp, ALimitedLayoutShowsWhatTheWholeLayoutWould)
{
    // The limited layout reads only a prefix of the text; its lines and its
    // ellipsis must fall where laying out all of it puts them.
    const QFont font = Theme::interFont(14);
    const QFontMetricsF fm(font);
    const QString texts[] = {
        repeated(QStringLiteral("Plan the offsite agenda with Dana and the team "), 12000),
        repeated(QStringLiteral("a"), 12000),
        // Far narrower than the average letter the prefix is sized by.
        repeated(QStringLiteral("il.l,i"), 12000),
        repeated(QStringLiteral("short words then averyveryverylongwordthatmustbreakanywhere "), 12000),
    };
    for (const QString &text : texts) {
        // The unlimited layout of each text is made once per width and is the reference for all
        // three limits.
        TextClamp whole(font);
        whole.setText(text);
        for (int width : {1, 37, 120, 400, 2500}) {
            const TextClamp::Layout &all = whole.layout(width);
            for (int limit : {1, 2, 5}) {
                SCOPED_TRACE(testing::Message() << text.left(12).toStdString() << " width " << width << " limit " << limit);
                TextClamp clamp(font, limit);
                clamp.setText(text);
                const TextClamp::Layout &cut = clamp.layout(width);
                // These texts are long enough that every cut layout fills its limit and elides,
                // even at a limit of 1.
                ASSERT_EQ(cut.lines.size(), limit);
                ASSERT_TRUE(cut.elided);
                for (int i = 0; i < limit - 1; ++i)
                    EXPECT_EQ(cut.lines[i].text, all.lines[i].text) << "line " << i;
                // Everything from the last kept line onward, collapsed to single spaces, is what
                // the last line must elide. That way it continues exactly where the whole layout
                // would have.
                QString rest;
                for (qsizetype i = limit - 1; i < all.lines.size(); ++i)
                    rest += all.lines[i].text;
                EXPECT_EQ(cut.lines.last().text, fm.elidedText(rest.simplified(), Qt::ElideRight, width));
            }
        }
    }
}

TEST(TextClamp, AMegabyteWithALimitIsReadOnlyAsFarAsItsLines)
{
    const QFont font = Theme::interFont(14);
    for (const QString *text : {&megabyteWord, &megabyteOfWords}) {
        for (int width : {1, 480, 2500}) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            TextClamp clamp(font, 2, 3);
            clamp.setText(*text);
            const qint64 before = TextClamp::charactersLaidOut();
            const TextClamp::Layout &layout = clamp.layout(width);
            EXPECT_EQ(layout.lines.size(), 2);
            // Under 20,000 of the 1,048,576 characters: the prefix read for two lines stays small
            // at every width tried.
            EXPECT_LT(TextClamp::charactersLaidOut() - before, 20000);
            // Asked again, as every layout pass does: nothing laid out again.
            const qint64 once = TextClamp::charactersLaidOut();
            clamp.heightForWidth(width);
            clamp.layout(width);
            EXPECT_EQ(TextClamp::charactersLaidOut(), once);
            // A cut text reports the constant naturalWidthBound as its natural width.
            EXPECT_EQ(clamp.naturalWidth(), TextClamp::naturalWidthBound);
        }
    }
}

TEST(TextClamp, AWholeLayoutIsMadeOncePerTextAndWidth)
{
    const QFont font = Theme::interFont(13);
    // repeated takes a total length, so the body is 200,000 characters. That is about 5,400 copies
    // of the 37-character sentence, the last cut short.
    const QString body = repeated(QStringLiteral("The launch review moved to Thursday. "), 200000);
    TextClamp clamp(font);
    clamp.setText(body);

    // A height hint for a width not laid out yet reads nothing.
    qint64 before = TextClamp::charactersLaidOut();
    const int estimate = clamp.estimatedHeight(420);
    EXPECT_EQ(TextClamp::charactersLaidOut(), before);

    const int height = clamp.heightForWidth(420);
    // The estimate only has to fall within a factor of two of the real height. Once that width has
    // a layout, the estimate returns the exact height.
    EXPECT_GT(estimate, height / 2);
    EXPECT_LT(estimate, height * 2);
    EXPECT_EQ(clamp.estimatedHeight(420), height);
    EXPECT_EQ(TextClamp::charactersLaidOut() - before, body.size());

    // The widths of a layout pass, over and over: each laid out once.
    before = TextClamp::charactersLaidOut();
    for (int pass = 0; pass < 3; ++pass)
        for (int width : {420, 360, 300, 40})
            clamp.heightForWidth(width);
    // Only the first pass lays anything out. Width 420 is already cached, so 360, 300 and 40
    // account for the 3 × 200,000 characters, and the later passes read nothing.
    EXPECT_EQ(TextClamp::charactersLaidOut() - before, 3 * body.size());

    // Another text, font or limit is laid out afresh.
    clamp.setText(QStringLiteral("Short now"));
    EXPECT_EQ(clamp.layout(420).lines.size(), 1);
    EXPECT_EQ(clamp.layout(420).lines[0].text, QStringLiteral("Short now"));
    const int small = clamp.heightForWidth(40);
    clamp.setFont(Theme::interFont(20));
    EXPECT_GT(clamp.heightForWidth(40), small);
    clamp.setMaximumLines(1);
    EXPECT_EQ(clamp.layout(40).lines.size(), 1);
    // Elided at a limit of 1 shows that the short text does not fit on one line at width 40.
    EXPECT_TRUE(clamp.layout(40).elided);
}

TEST(TextClamp, NaturalWidthIsTheWidestParagraphOnOneLine)
{
    const QFont font = Theme::interFont(13);
    const QFontMetricsF fm(font);
    TextClamp clamp(font);
    // With no text the natural width is 0. With several paragraphs it is the advance of the
    // longest one unwrapped.
    EXPECT_EQ(clamp.naturalWidth(), 0);
    clamp.setText(QStringLiteral("Call Dana\nBook the room for the offsite\nGo"));
    EXPECT_DOUBLE_EQ(clamp.naturalWidth(), fm.horizontalAdvance(QStringLiteral("Book the room for the offsite")));
}

// Rows of a grab with ink on them, as [first, last] per band of ink.
QList<QPair<int, int>> inkBands(const QImage &image)
{
    // A row counts as inked when any pixel is darker than mid grey, and consecutive inked rows
    // merge. Ink on rows 3, 4 and 7 gives the bands [3,4] and [7,7].
    QList<QPair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

TEST(TextClamp, PaintsTheLinesCrossingTheExposedRect)
{
    const QFont font = Theme::interFont(14);
    TextClamp clamp(font, 0, 3);
    clamp.setText(QStringLiteral("One\nTwo\nSix"));
    // lineStep is the distance from one line's top to the next, so line i starts at origin.y() + i
    // × step.
    const qreal step = clamp.lineStep();
    const QPointF origin(4, 10);

    const auto draw = [&](const QRectF &exposed) {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        const QFont before = p.font();
        // The font check after this call requires paint to leave the painter's font as it found
        // it.
        clamp.paint(p, origin, 100, exposed);
        EXPECT_EQ(p.font(), before);
        return inkBands(image);
    };
    // An empty exposed rect paints every line.
    const auto all = draw({});
    ASSERT_EQ(all.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const qreal top = origin.y() + i * step;
        EXPECT_GE(all[i].first, top);
        EXPECT_LE(all[i].second, top + QFontMetricsF(font).height());
    }
    // Only the middle line's band exposed.
    const auto middle = draw(QRectF(0, origin.y() + step + 2, 120, 4));
    ASSERT_EQ(middle.size(), 1);
    // The band matches the whole line's band although only 4 rows were exposed: a line crossing
    // the rect is drawn whole, not clipped to it.
    EXPECT_EQ(middle[0], all[1]);
}

} // namespace
