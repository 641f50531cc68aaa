#include "ClampedText.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
// Wide enough for a short sentence before it wraps, when nothing limits it.
constexpr int naturalWidthLimit = 360;
} // namespace

ClampedText::ClampedText(const QString &text, const QFont &font, const QColor &color, int maximumLines, QWidget *parent)
    : QWidget(parent), font_(font), color_(color), maximumLines_(maximumLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(font);
    setText(text);
}

void ClampedText::setText(const QString &text)
{
    if (text == text_ && !accessibleName().isEmpty())
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor &color)
{
    color_ = color;
    update();
}

QStringList ClampedText::lines(int width) const
{
    // Hard line breaks stay; each paragraph wraps on its own.
    QStringList all;
    for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            all.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            all.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    if (maximumLines_ > 0 && all.size() > maximumLines_) {
        // The last kept line takes the rest of the text, cut with an ellipsis.
        const QString rest = all.mid(maximumLines_ - 1).join(QLatin1Char(' ')).simplified();
        all.resize(maximumLines_);
        all.last() = QFontMetricsF(font_).elidedText(rest, Qt::ElideRight, width);
    }
    return all;
}

int ClampedText::heightForWidth(int width) const
{
    const QFontMetricsF fm(font_);
    return int(std::ceil(lines(width).size() * fm.lineSpacing()));
}

QSize ClampedText::sizeHint() const
{
    const QFontMetricsF fm(font_);
    qreal widest = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(paragraph));
    const int width = qMin(int(std::ceil(widest)) + 1, naturalWidthLimit);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    const QFontMetricsF fm(font_);
    return {qMin(sizeHint().width(), 40), int(std::ceil(fm.lineSpacing()))};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_);
    const QFontMetricsF fm(font_);
    qreal y = 0;
    for (const QString &line : lines(width())) {
        p.drawText(QPointF(0, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
}
