/*
 * Lays out, caches and paints a task title's wrapped lines. layoutLines wraps the text with
 * QTextLayout at a width and applies the compact two-line limit. layoutAt keeps up to eight such
 * results with their pixel heights, and heightForWidth, lineCount, sizeHint and paintEvent all
 * read through it. setTitle clears that cache only when the text or compactness changes, because
 * done alters only colour and strike-through.
 */
#include "TaskTitle.h"

#include "Theme.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr int extraLineSpacing = 3;
// Widths kept per text: a layout pass asks at the row's width, at the
// natural and the minimum width and at a few in between.
constexpr qsizetype keptLayouts = 8;
}

TaskTitle::TaskTitle(QWidget *parent) : HandButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TaskTitle::setTitle(const QString &text, bool compact, bool done)
{
    const bool reflow = text != text_ || compact != compact_;
    if (!reflow && done == done_)
        return;
    done_ = done;
    if (reflow) {
        text_ = text;
        compact_ = compact;
        // Old layouts were wrapped for the old text or font, and updateGeometry makes the parent
        // layout ask heightForWidth again.
        layouts_.clear();
        naturalWidth_ = -1;
        updateGeometry();
    }
    update();
}

QColor TaskTitle::textColor() const { return done_ ? Theme::muted() : Theme::ink(); }

QFont TaskTitle::titleFont() const
{
    // Made once: layout passes ask for it on every height.
    static const QFont regular = Theme::interFont(14);
    static const QFont small = Theme::interFont(13);
    return compact_ ? small : regular;
}

QList<TaskTitle::Line> TaskTitle::layoutLines(qreal width) const
{
    QList<Line> lines;
    const QFont font = titleFont();
    const QFontMetricsF fm(font);
    QTextLayout layout(text_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Clamped to one pixel, so a zero or negative width from an unsized widget still gives a
        // positive line width.
        line.setLineWidth(qMax<qreal>(1, width));
        lines.append({text_.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
    }
    layout.endLayout();
    const int limit = maximumLines();
    if (limit > 0 && lines.size() > limit) {
        // The last kept line takes the rest of the text, cut with an ellipsis.
        QString rest;
        for (qsizetype i = limit - 1; i < lines.size(); ++i)
            rest += lines[i].text;
        lines.resize(limit);
        const QString elided = fm.elidedText(rest.simplified(), Qt::ElideRight, width);
        lines.last() = {elided, fm.horizontalAdvance(elided)};
    }
    // Empty text still gives one blank line, so the height is one line and never zero.
    if (lines.isEmpty())
        lines.append({QString(), 0});
    return lines;
}

const TaskTitle::Layout &TaskTitle::layoutAt(qreal width) const
{
    // Widths must match exactly. A hit moves to the front, so the least recently used layout sits
    // last and is the one dropped when eight are kept.
    for (qsizetype i = 0; i < layouts_.size(); ++i) {
        if (layouts_[i].width == width) {
            if (i > 0)
                layouts_.move(i, 0);
            return layouts_.first();
        }
    }
    if (layouts_.size() == keptLayouts)
        layouts_.removeLast();
    QList<Line> lines = layoutLines(width);
    const QFontMetricsF fm(titleFont());
    const qsizetype n = lines.size();
    // Line heights plus the gaps between them: three lines at a font height of, say, 17 with no
    // leading give 3·17 + 2·3 = 57.
    const int height = int(std::ceil(n * fm.height() + (n - 1) * (fm.leading() + extraLineSpacing)));
    layouts_.prepend({width, std::move(lines), height});
    return layouts_.first();
}

int TaskTitle::lineCount(int width) const { return int(layoutAt(width).lines.size()); }

int TaskTitle::heightForWidth(int width) const { return layoutAt(width).height; }

QSize TaskTitle::sizeHint() const
{
    // Measured once per text; setTitle resets it to -1.
    if (naturalWidth_ < 0)
        naturalWidth_ = QFontMetricsF(titleFont()).horizontalAdvance(text_);
    // The natural width, capped at 480, rounded up with a pixel to spare, and the height the title
    // takes at that width.
    const int width = int(std::ceil(qMin<qreal>(naturalWidth_, 480))) + 1;
    return {width, heightForWidth(width)};
}

QSize TaskTitle::minimumSizeHint() const
{
    static const int regular = int(std::ceil(QFontMetricsF(Theme::interFont(14)).height()));
    static const int small = int(std::ceil(QFontMetricsF(Theme::interFont(13)).height()));
    return {40, compact_ ? small : regular};
}

void TaskTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    const QFont font = titleFont();
    p.setFont(font);
    const QFontMetricsF fm(font);
    qreal y = 0;
    for (const Line &line : layoutAt(width()).lines) {
        // Shaped on first paint and stored in the cached line, so repaints reuse it until that
        // layout is dropped or cleared.
        if (!line.shaped) {
            line.shaped.emplace(line.text);
            line.shaped->setTextFormat(Qt::PlainText);
            line.shaped->prepare(QTransform(), font);
        }
        p.setPen(textColor());
        p.drawStaticText(QPointF(0, y), *line.shaped);
        if (done_) {
            QColor strike = Theme::muted();
            strike.setAlphaF(0.5f);
            p.setPen(QPen(strike, 1));
            // The strike sits half an x-height above the baseline and spans only the line's
            // measured text width.
            const qreal mid = y + fm.ascent() - fm.xHeight() / 2;
            p.drawLine(QPointF(0, mid), QPointF(line.width, mid));
        }
        y += fm.height() + fm.leading() + extraLineSpacing;
    }
}
