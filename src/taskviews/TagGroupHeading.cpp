/*
 * Measures and paints a tag group's heading for the painted lists. headingSize and paint use the
 * same paddings, gap, dot size and fonts, so the measured size fits what is drawn. A tagged
 * heading is a colour dot, a faint "#", the tag in the caller's ink, then the count in the muted
 * colour. A heading without a tag is the muted "No tag" title, then the count.
 */
#include "TagGroupHeading.h"

#include "TagColor.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr int padX = 12, padTop = 12, padBottom = 4, gap = 6, dot = 8;
QFont titleFont() { return Theme::interFont(12, QFont::Medium); }
QFont countFont() { return Theme::interFont(11); }
} // namespace

QString TagGroupHeading::titleFor(const std::optional<QString> &tag)
{
    return tag ? QStringLiteral("#") + *tag : tr("No tag");
}

QSize TagGroupHeading::headingSize(const std::optional<QString> &tag, int count)
{
    const QFontMetrics tm(titleFont()), cm(countFont());
    // The width is title, gap and count. For example, a 40-pixel title and an 8-pixel count give
    // 40 + 6 + 8 = 54; a tag adds 14 for the dot and its gap, and the side paddings add 24.
    int width = tm.horizontalAdvance(titleFor(tag)) + gap + cm.horizontalAdvance(QString::number(count));
    if (tag)
        width += dot + gap;
    return {width + 2 * padX, qMax(tm.height(), cm.height()) + padTop + padBottom};
}

void TagGroupHeading::paint(QPainter &p, const QRectF &r, const std::optional<QString> &tag, int count,
                            const QColor &ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The text line sits inside the paddings. Each piece is left-aligned at x and centred
    // vertically on the line, and x then moves on by the measured width of what was drawn.
    const QRectF line(r.left() + padX, r.top() + padTop, r.width() - 2 * padX, r.height() - padTop - padBottom);
    const qreal midY = line.center().y();
    qreal x = line.left();
    const QFontMetrics tm(titleFont());
    p.setFont(titleFont());
    if (tag) {
        p.setPen(Qt::NoPen);
        p.setBrush(TagColor::tagColor(*tag));
        p.drawEllipse(QRectF(x, midY - dot / 2.0, dot, dot));
        x += dot + gap;
        QColor hash = Theme::ink();
        hash.setAlphaF(0.4f);
        p.setPen(hash);
        p.drawText(QRectF(x, line.top(), r.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("#"));
        x += tm.horizontalAdvance(QStringLiteral("#"));
        p.setPen(ink);
        p.drawText(QRectF(x, line.top(), r.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft, *tag);
        x += tm.horizontalAdvance(*tag);
    } else {
        const QString title = titleFor(tag);
        p.setPen(Theme::muted());
        p.drawText(QRectF(x, line.top(), r.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += tm.horizontalAdvance(title);
    }
    x += gap;
    p.setFont(countFont());
    p.setPen(Theme::muted());
    // The width is clamped at zero for a rect narrower than the heading's content, where r.right()
    // - x would go negative.
    p.drawText(QRectF(x, line.top(), qMax<qreal>(0, r.right() - x), line.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(count));
    p.restore();
}
