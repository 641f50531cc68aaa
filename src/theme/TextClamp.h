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

    const Layout &layout(int width) const;
    int heightForWidth(int width) const;
    // The height at a width without laying out the whole text: exact when
    // that width is kept or the text is short or limited, otherwise worked
    // out from the text's length, for the passes that only need a hint.
    int estimatedHeight(int width) const;
    // The widest paragraph's width on one line; measured only up to
    // naturalWidthBound, which longer text reports.
    qreal naturalWidth() const;
    static constexpr qreal naturalWidthBound = 16384;

    // Draws the lines from topLeft in the painter's pen; only lines crossing
    // `exposed` (when given).
    void paint(QPainter &painter, const QPointF &topLeft, int width, const QRectF &exposed = {}) const;

    // Characters handed to the line breaker since start, over all instances:
    // what tests read to see that a long text was not laid out in full.
    static qint64 charactersLaidOut();

private:
    struct Kept
    {
        int width;
        Layout layout;
        // Each line shaped once for painting, on its first paint.
        mutable QList<std::optional<QStaticText>> shaped;
    };
    const Kept &kept(int width) const;
    Layout build(int width) const;
    void layOutParagraph(qsizetype begin, qsizetype end, int width, qsizetype wanted, QList<Line> &lines,
                         QList<qsizetype> &starts) const;
    QString elidedRest(qsizetype start, qsizetype guess, int width, bool &cut) const;
    int heightOf(qsizetype lineCount) const;
    void dropLayouts();

    QString text_;
    QFont font_;
    int maximumLines_;
    qreal extraLineSpacing_;
    mutable QList<Kept> kept_; // the latest first
    mutable qreal naturalWidth_ = -1;
};
