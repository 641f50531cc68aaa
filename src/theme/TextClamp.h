#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <optional>

class QPainter;

// Plain text wrapped at word boundaries (anywhere inside a word wider than
// the line), each "\n" starting a new line, onto at most maximumLines lines
// (0: as many as it needs) with the last kept line taking the rest of the
// text cut by an ellipsis. With a limit only the lines up to it are laid out,
// from a prefix of the text, so a megabyte of text costs what a sentence
// does; without one the whole text is laid out once per width. Layouts are
// kept for the last few widths asked, since a layout pass asks again and
// again at a few widths.
class TextClamp
{
public:
    struct Line
    {
        QString text;
        qreal width;
    }; // as drawn; the last one elided when cut
    struct Layout
    {
        QList<Line> lines;
        int height = 0;
        bool elided = false;
    };

    explicit TextClamp(const QFont &font = {}, int maximumLines = 0, qreal extraLineSpacing = 0);

    // Each drops the kept layouts when it changes anything.
    void setText(const QString &text);
    void setFont(const QFont &font);
    void setMaximumLines(int lines);

    const QString &text() const { return text_; }
    const QFont &font() const { return font_; }
    int maximumLines() const { return maximumLines_; }
    qreal extraLineSpacing() const { return extraLineSpacing_; }
    // From one line's top to the next one's.
    qreal lineStep() const;

    // All the lines at a width (laid out to the end when they were not yet).
    const Layout &layout(int width) const;
    int heightForWidth(int width) const;
    // The height at a width without laying out a long unlimited text: exact
    // once it is laid out at that width (and always for short or limited
    // text), otherwise the lines laid out so far scaled up to the whole
    // text's length, or with none yet worked out from the text's length.
    int estimatedHeight(int width) const;
    // Lays out about `characters` more of the text at a width; true once it
    // is laid out to the end. What a widget calls between events, so a long
    // text never holds up a window's first paint.
    bool layOutMore(int width, qsizetype characters) const;
    // The widest paragraph's width on one line, up to atMost: wider text,
    // and text too long to measure quickly, reports atMost.
    qreal naturalWidth(qreal atMost = naturalWidthBound) const;
    static constexpr qreal naturalWidthBound = 16384;

    // Draws the lines from topLeft in the painter's pen; only lines crossing
    // `exposed` (when given), laying out the text only as far as they go.
    void paint(QPainter &painter, const QPointF &topLeft, int width, const QRectF &exposed = {}) const;

    // Characters handed to the line breaker since start, over all instances:
    // what tests read to see that a long text was not laid out in full.
    static qint64 charactersLaidOut();

private:
    // The lines at one width, laid out from the start as far as asked.
    struct Kept
    {
        int width;
        Layout layout;
        QList<qsizetype> starts; // where each line begins in the text
        qsizetype next = 0;      // where the next line begins
        bool paragraphStarted = false;
        bool complete = false; // laid out to the text's end
        bool finished = false; // cut at the limit and measured
        // Each line shaped once for painting, on its first paint.
        QList<std::optional<QStaticText>> shaped;
    };
    Kept &kept(int width) const;
    // Lays out lines until there are `lines` of them, the text ends or about
    // `budget` characters went to the line breaker.
    void extend(Kept &kept, qsizetype lines, qsizetype budget) const;
    // Lays out what is left and cuts the lines at the limit.
    void finish(Kept &kept) const;
    QString elidedRest(qsizetype start, qsizetype guess, int width, bool &cut) const;
    int heightOf(qsizetype lineCount) const;
    void dropLayouts();

    QString text_;
    QFont font_;
    int maximumLines_;
    qreal extraLineSpacing_;
    mutable QList<Kept> kept_; // the latest first
    mutable qreal naturalWidth_ = -1;
    mutable qreal naturalWidthCap_ = -1;
    // For estimates: the mean advance of the text's first characters, and
    // its paragraphs.
    mutable qreal advance_ = -1;
    mutable qsizetype paragraphs_ = 1;
};
