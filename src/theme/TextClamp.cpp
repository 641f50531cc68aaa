#include "TextClamp.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <atomic>
#include <cmath>
#include <limits>

namespace {
// Widths kept per text: a layout pass asks at the widget's width, at its
// natural and minimum widths and at a few in between.
constexpr qsizetype keptWidths = 8;
// Text shorter than this is laid out whole even to estimate a height.
constexpr qsizetype shortText = 2000;
// Pieces the natural width is measured in.
constexpr qsizetype measureChunk = 1024;

std::atomic<qint64> laidOut{0};

QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A cut at `at` that does not split a surrogate pair.
qsizetype cutAt(const QString &text, qsizetype at)
{
    if (at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate())
        ++at;
    return at;
}
} // namespace

TextClamp::TextClamp(const QFont &font, int maximumLines, qreal extraLineSpacing)
    : font_(font), maximumLines_(qMax(0, maximumLines)), extraLineSpacing_(extraLineSpacing)
{
}

void TextClamp::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    dropLayouts();
}

void TextClamp::setFont(const QFont &font)
{
    if (font == font_)
        return;
    font_ = font;
    dropLayouts();
}

void TextClamp::setMaximumLines(int lines)
{
    lines = qMax(0, lines);
    if (lines == maximumLines_)
        return;
    maximumLines_ = lines;
    kept_.clear();
}

void TextClamp::dropLayouts()
{
    kept_.clear();
    naturalWidth_ = -1;
}

qreal TextClamp::lineStep() const
{
    const QFontMetricsF fm(font_);
    return fm.height() + fm.leading() + extraLineSpacing_;
}

int TextClamp::heightOf(qsizetype lineCount) const
{
    const QFontMetricsF fm(font_);
    return int(std::ceil(lineCount * fm.height() + (lineCount - 1) * (fm.leading() + extraLineSpacing_)));
}

const TextClamp::Kept &TextClamp::kept(int width) const
{
    width = qMax(1, width);
    for (qsizetype i = 0; i < kept_.size(); ++i) {
        if (kept_[i].width == width) {
            if (i > 0)
                kept_.move(i, 0);
            return kept_.first();
        }
    }
    if (kept_.size() == keptWidths)
        kept_.removeLast();
    Layout layout = build(width);
    const qsizetype count = layout.lines.size();
    kept_.prepend({width, std::move(layout), QList<std::optional<QStaticText>>(count)});
    return kept_.first();
}

const TextClamp::Layout &TextClamp::layout(int width) const { return kept(width).layout; }

int TextClamp::heightForWidth(int width) const { return layout(width).height; }

int TextClamp::estimatedHeight(int width) const
{
    width = qMax(1, width);
    for (const Kept &k : kept_) {
        if (k.width == width)
            return k.layout.height;
    }
    if (maximumLines_ > 0 || text_.size() < shortText)
        return heightForWidth(width);
    // As if every character were of average width, plus a part line per
    // paragraph.
    const qsizetype paragraphs = text_.count(QLatin1Char('\n')) + 1;
    const qreal average = QFontMetricsF(font_).averageCharWidth();
    const qsizetype lines = paragraphs + qsizetype(std::ceil(text_.size() * average / width));
    return heightOf(lines);
}

TextClamp::Layout TextClamp::build(int width) const
{
    // One line past the limit tells whether the text goes on.
    const qsizetype wanted = maximumLines_ > 0 ? maximumLines_ + 1 : std::numeric_limits<qsizetype>::max();
    Layout layout;
    QList<qsizetype> starts; // where each line begins in text_
    for (qsizetype begin = 0;;) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = text_.size();
        layOutParagraph(begin, end, width, wanted - layout.lines.size(), layout.lines, starts);
        if (layout.lines.size() >= wanted || end == text_.size())
            break;
        begin = end + 1;
    }
    if (maximumLines_ > 0 && layout.lines.size() > maximumLines_) {
        // The last kept line takes the rest of the text, cut with an ellipsis.
        const qsizetype last = maximumLines_ - 1;
        const qsizetype guess = starts[last + 1] - starts[last] + layout.lines[last + 1].text.size();
        layout.lines.resize(maximumLines_);
        const QString rest = elidedRest(starts[last], guess, width, layout.elided);
        layout.lines.last() = {rest, QFontMetricsF(font_).horizontalAdvance(rest)};
    }
    layout.height = heightOf(layout.lines.size());
    return layout;
}

void TextClamp::layOutParagraph(qsizetype begin, qsizetype end, int width, qsizetype wanted, QList<Line> &lines,
                                QList<qsizetype> &starts) const
{
    const qsizetype length = end - begin;
    if (length == 0) {
        lines.append({QString(), 0});
        starts.append(begin);
        return;
    }
    // With a line limit, a prefix about the size of the lines wanted; grown
    // while it does not give them.
    qsizetype prefix = length;
    if (wanted < length) {
        const qreal average = qMax<qreal>(1, QFontMetricsF(font_).averageCharWidth());
        const qsizetype perLine = qsizetype(width / average) + 1;
        prefix = cutAt(text_, qMin(length, 2 * perLine * (wanted + 1) + 32));
    }
    for (;;) {
        const bool whole = prefix >= length;
        const QString part = text_.mid(begin, prefix);
        QTextLayout layout(part, font_);
        layout.setTextOption(wrapping());
        layout.beginLayout();
        QList<Line> made;
        QList<qsizetype> madeStarts;
        // Past a prefix's end the last line may be cut short: one more line
        // than wanted makes sure the wanted ones are whole.
        const qsizetype needed = whole ? wanted : wanted + 1;
        while (made.size() < needed) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            made.append({part.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
            madeStarts.append(begin + line.textStart());
        }
        layout.endLayout();
        laidOut += part.size();
        if (whole || made.size() == needed) {
            const qsizetype take = qMin(made.size(), wanted);
            lines.append(made.mid(0, take));
            starts.append(madeStarts.mid(0, take));
            return;
        }
        prefix = cutAt(text_, qMin(length, prefix * 4));
    }
}

QString TextClamp::elidedRest(qsizetype start, qsizetype guess, int width, bool &cut) const
{
    // A slice of the rest, grown until it is wider than the line, so the
    // ellipsis lands where the whole rest would put it.
    const QFontMetricsF fm(font_);
    for (qsizetype size = 2 * guess + 16;; size *= 2) {
        const bool toEnd = start + size >= text_.size();
        QString slice = text_.mid(start, cutAt(text_, start + size) - start);
        slice.replace(QLatin1Char('\n'), QLatin1Char(' '));
        slice = slice.simplified();
        if (toEnd || fm.horizontalAdvance(slice) > width) {
            QString elided = fm.elidedText(slice, Qt::ElideRight, width);
            cut = !toEnd || elided != slice;
            if (cut && elided == slice) // a slice that fits yet stops short of the end
                elided += QChar(0x2026);
            return elided;
        }
    }
}

qreal TextClamp::naturalWidth() const
{
    if (naturalWidth_ >= 0)
        return naturalWidth_;
    const QFontMetricsF fm(font_);
    qreal widest = 0;
    for (qsizetype begin = 0; begin <= text_.size();) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = text_.size();
        qreal width = 0;
        for (qsizetype at = begin; at < end && width <= naturalWidthBound;) {
            const qsizetype next = cutAt(text_, qMin(end, at + measureChunk));
            width += fm.horizontalAdvance(text_.mid(at, next - at));
            at = next;
        }
        widest = qMax(widest, qMin(width, naturalWidthBound));
        begin = end + 1;
    }
    naturalWidth_ = widest;
    return widest;
}

void TextClamp::paint(QPainter &painter, const QPointF &topLeft, int width, const QRectF &exposed) const
{
    const Kept &k = kept(width);
    const qsizetype count = k.layout.lines.size();
    const qreal step = lineStep();
    const qreal lineHeight = QFontMetricsF(font_).height();
    qsizetype first = 0;
    qsizetype last = count - 1;
    if (!exposed.isNull()) {
        first = qMax<qsizetype>(0, qsizetype(std::floor((exposed.top() - topLeft.y() - lineHeight) / step)));
        last = qMin<qsizetype>(last, qsizetype(std::floor((exposed.bottom() - topLeft.y()) / step)));
    }
    const QFont before = painter.font();
    painter.setFont(font_);
    for (qsizetype i = first; i <= last; ++i) {
        const qreal top = topLeft.y() + i * step;
        const Line &line = k.layout.lines[i];
        if (line.text.isEmpty() || (!exposed.isNull() && (top + lineHeight <= exposed.top() || top >= exposed.bottom())))
            continue;
        std::optional<QStaticText> &shaped = k.shaped[i];
        if (!shaped) {
            shaped.emplace(line.text);
            shaped->setTextFormat(Qt::PlainText);
            shaped->prepare(QTransform(), font_);
        }
        painter.drawStaticText(QPointF(topLeft.x(), top), *shaped);
    }
    painter.setFont(before);
}

qint64 TextClamp::charactersLaidOut() { return laidOut.load(); }
