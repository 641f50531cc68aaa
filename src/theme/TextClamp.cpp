#include "TextClamp.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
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
// The most of a text measured for its natural width.
constexpr qsizetype measureLimit = 16384;
// The most of a paragraph handed to the line breaker at once.
constexpr qsizetype windowSize = 16384;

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
    advance_ = -1;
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

TextClamp::Kept &TextClamp::kept(int width) const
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
    Kept fresh;
    fresh.width = width;
    kept_.prepend(std::move(fresh));
    return kept_.first();
}

void TextClamp::finish(Kept &k) const
{
    if (k.finished)
        return;
    if (maximumLines_ == 0) {
        extend(k, std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max());
    } else {
        // One line past the limit tells whether the text goes on.
        extend(k, maximumLines_ + 1, std::numeric_limits<qsizetype>::max());
        if (k.layout.lines.size() > maximumLines_) {
            // The last kept line takes the rest of the text, cut with an ellipsis.
            const qsizetype last = maximumLines_ - 1;
            const qsizetype guess = k.starts[last + 1] - k.starts[last] + k.layout.lines[last + 1].text.size();
            k.layout.lines.resize(maximumLines_);
            k.starts.resize(maximumLines_);
            const QString rest = elidedRest(k.starts[last], guess, k.width, k.layout.elided);
            k.layout.lines.last() = {rest, QFontMetricsF(font_).horizontalAdvance(rest)};
        }
    }
    k.layout.height = heightOf(k.layout.lines.size());
    k.finished = true;
}

void TextClamp::extend(Kept &k, qsizetype wanted, qsizetype budget) const
{
    // One paragraph whose measured natural width fits is one line: no line
    // breaker, which would shape the text again (a list's titles are
    // measured before they are drawn). Trailing spaces, which a line's
    // width leaves out, go the long way.
    if (k.next == 0 && !k.complete && k.layout.lines.isEmpty() && wanted > 0 && !text_.isEmpty()
        && naturalWidth_ >= 0 && naturalWidth_ < naturalWidthCap_ && naturalWidth_ <= k.width
        && text_.size() < shortText && !text_.back().isSpace() && !text_.contains(QLatin1Char('\n'))) {
        k.layout.lines.append({text_, naturalWidth_});
        k.starts.append(0);
        k.next = text_.size();
        k.paragraphStarted = true;
        k.complete = true;
        return;
    }
    const qreal average = qMax<qreal>(1, QFontMetricsF(font_).averageCharWidth());
    const qsizetype perLine = qsizetype(k.width / average) + 1;
    qsizetype spent = 0;
    while (!k.complete && k.layout.lines.size() < wanted && spent < budget) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), k.next);
        if (end < 0)
            end = text_.size();
        if (k.next == end) {
            // An empty paragraph is one empty line.
            if (!k.paragraphStarted) {
                k.layout.lines.append({QString(), 0});
                k.starts.append(k.next);
            }
            if (end == text_.size()) {
                k.complete = true;
                break;
            }
            k.next = end + 1;
            k.paragraphStarted = false;
            continue;
        }
        // A window of the paragraph about the size of the lines wanted: a
        // line starts afresh wherever the one before it ended, so the lines
        // of a window but its last are those of the whole paragraph. A
        // window that gives fewer than two lines grows.
        const qsizetype length = end - k.next;
        // (No paragraph has more lines than characters.)
        const qsizetype need = qMin(wanted - k.layout.lines.size(), length);
        const qsizetype guess = need > length / perLine ? length : 2 * perLine * (need + 1) + 32;
        qsizetype window = cutAt(text_, k.next + std::min({length, qMax<qsizetype>(256, budget - spent), guess, windowSize})) - k.next;
        for (;;) {
            const bool whole = window >= length;
            const QString part = text_.mid(k.next, window);
            QTextLayout layout(part, font_);
            layout.setTextOption(wrapping());
            layout.beginLayout();
            QList<QTextLine> made;
            while (qsizetype(made.size()) < (whole ? need : need + 1)) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(k.width);
                made.append(line);
            }
            layout.endLayout();
            laidOut += part.size();
            spent += part.size();
            if (whole || made.size() >= 2) {
                const qsizetype take = whole ? made.size() : qMin<qsizetype>(made.size() - 1, need);
                for (qsizetype i = 0; i < take; ++i) {
                    const QTextLine &line = made[i];
                    k.layout.lines.append({part.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
                    k.starts.append(k.next + line.textStart());
                }
                const QTextLine &last = made[take - 1];
                k.next += last.textStart() + last.textLength();
                k.paragraphStarted = true;
                break;
            }
            window = cutAt(text_, k.next + qMin(length, window * 4)) - k.next;
        }
    }
}

const TextClamp::Layout &TextClamp::layout(int width) const
{
    Kept &k = kept(width);
    finish(k);
    return k.layout;
}

int TextClamp::heightForWidth(int width) const { return layout(width).height; }

int TextClamp::estimatedHeight(int width) const
{
    if (maximumLines_ > 0 || text_.size() < shortText)
        return heightForWidth(width);
    width = qMax(1, width);
    for (Kept &k : kept_) {
        if (k.width != width || k.next == 0)
            continue;
        if (k.complete) {
            finish(k);
            return k.layout.height;
        }
        // The rest as dense in lines as what is laid out.
        const qsizetype lines = k.layout.lines.size();
        const qreal perCharacter = qreal(lines) / k.next;
        return heightOf(lines + qsizetype(std::ceil((text_.size() - k.next) * perCharacter)));
    }
    // Nothing laid out at this width: the text's length at the advance of its
    // first characters, less about half a word at each line's end, and a part
    // line per paragraph. A layout pass asks at many widths; none is laid out.
    if (advance_ < 0) {
        const QString sample = text_.left(cutAt(text_, shortText));
        advance_ = QFontMetricsF(font_).horizontalAdvance(sample) / sample.size();
        paragraphs_ = text_.count(QLatin1Char('\n')) + 1;
    }
    const qreal perLine = qMax<qreal>(advance_, width - 3 * advance_);
    return heightOf(paragraphs_ / 2 + qsizetype(std::ceil(text_.size() * advance_ / perLine)));
}

bool TextClamp::layOutMore(int width, qsizetype characters) const
{
    Kept &k = kept(width);
    if (maximumLines_ > 0) {
        finish(k);
        return true;
    }
    extend(k, std::numeric_limits<qsizetype>::max(), characters);
    if (k.complete)
        finish(k);
    return k.complete;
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

qreal TextClamp::naturalWidth(qreal atMost) const
{
    if (naturalWidth_ >= 0 && naturalWidthCap_ == atMost)
        return naturalWidth_;
    const QFontMetricsF fm(font_);
    qreal widest = 0;
    qsizetype measured = 0;
    for (qsizetype begin = 0; begin <= text_.size() && widest < atMost;) {
        qsizetype end = text_.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = text_.size();
        qreal width = 0;
        for (qsizetype at = begin; at < end && width < atMost;) {
            // Text this long fills any line it is given.
            if (measured >= measureLimit) {
                width = atMost;
                break;
            }
            const qsizetype next = cutAt(text_, qMin(end, at + measureChunk));
            width += fm.horizontalAdvance(text_.mid(at, next - at));
            measured += next - at;
            at = next;
        }
        widest = qMax(widest, qMin(width, atMost));
        begin = end + 1;
    }
    naturalWidth_ = widest;
    naturalWidthCap_ = atMost;
    return widest;
}

void TextClamp::paint(QPainter &painter, const QPointF &topLeft, int width, const QRectF &exposed) const
{
    Kept &k = kept(width);
    const qreal step = lineStep();
    const qreal lineHeight = QFontMetricsF(font_).height();
    if (exposed.isNull() || maximumLines_ > 0)
        finish(k);
    else // only as far as the exposed lines
        extend(k, qMax<qsizetype>(1, qsizetype(std::ceil((exposed.bottom() - topLeft.y()) / step)) + 1),
               std::numeric_limits<qsizetype>::max());
    if (k.complete)
        finish(k);
    k.shaped.resize(k.layout.lines.size());
    qsizetype first = 0;
    qsizetype last = k.layout.lines.size() - 1;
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
