/*
 * Measures and paints the folder-tab header of a list section. tabSize and paint lay out the same
 * row from left to right (padding, symbol, gap, label, gap, count capsule, and for a section that
 * toggles a gap and the chevron) with the same fonts and constants. Because of that, a rect sized
 * by tabSize holds exactly what paint draws. paint brackets all its drawing in save and restore,
 * so the caller's painter comes back unchanged.
 */
#include "SectionTab.h"

#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
// Pixels shared by tabSize and paint; changing one use without the other leaves the painted row
// overflowing or short of its measured rect.
constexpr int padX = 12, padY = 7, gap = 6, symbolSize = 12, chevronSize = 9;
constexpr int capsulePadX = 6, capsulePadY = 1;
// The tint of the tab at its top edge, the strongest it gets.
constexpr double tintTop = 0.2;
QFont labelFont() { return Theme::interFont(13, QFont::Medium); }
QFont countFont() { return Theme::interFont(10, QFont::Medium); }

// A tinted label is drawn in a darker shade of its hue where the hue itself
// does not read on the tab's tint (the overdue red on its pink).
QColor labelInk(const SectionStyle &style)
{
    if (!style.labelTint)
        return Theme::ink();
    // The tint is checked against the tab's top, where the hue lies at tintTop over the surface,
    // the strongest background the label sits on.
    return Theme::readableOn(*style.labelTint, Theme::blended(style.hue, tintTop, Theme::surface()));
}
} // namespace

QSize SectionTab::tabSize(const QString &labelText, int countValue, bool toggles)
{
    const QFontMetrics label(labelFont());
    const QFontMetrics count(countFont());
    // The capsule is as wide as the digits plus 6 on each side, so a count of 12 takes the width
    // of "12" plus 12.
    const int capsuleW = count.horizontalAdvance(QString::number(countValue)) + 2 * capsulePadX;
    const int capsuleH = count.height() + 2 * capsulePadY;
    int width = symbolSize + gap + label.horizontalAdvance(labelText) + gap + capsuleW;
    if (toggles)
        width += gap + chevronSize;
    // The tallest of label, capsule and symbol; padY then adds 7 above and below.
    const int height = qMax(qMax(label.height(), capsuleH), symbolSize);
    return {width + 2 * padX, height + 2 * padY};
}

void SectionTab::paint(QPainter &p, const QRectF &r, const SectionStyle &style, const QString &label, int count,
                       int previousCount, qreal countRoll, qreal chevronAngle, bool toggles)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(r.topLeft());
    const QRectF box(0, 0, r.width(), r.height());
    // Only the top corners are rounded, so the tab joins the section beneath it.
    const QPainterPath shape = Painting::roundedRect(box, Theme::radius, Painting::topLeft | Painting::topRight);
    // An opaque surface first, so the translucent gradient over it never lets what lies behind
    // show through.
    p.fillPath(shape, Theme::surface());
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    QColor top = style.hue, bottom = style.hue;
    top.setAlphaF(float(tintTop));
    bottom.setAlphaF(0.1f);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillPath(shape, gradient);
    p.setPen(QPen(Theme::border(), 1));
    p.setBrush(Qt::NoBrush);
    // Inset half a pixel so the 1-pixel stroke lies on pixel centres, with the radius reduced to
    // match so the curve stays concentric.
    p.drawPath(Painting::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius - 0.5,
                                     Painting::topLeft | Painting::topRight));

    const qreal midY = box.height() / 2;
    qreal x = padX;
    Icons::paint(p, style.icon, style.hue, QRectF(x, midY - symbolSize / 2.0, symbolSize, symbolSize));
    x += symbolSize + gap;

    p.setFont(labelFont());
    p.setPen(labelInk(style));
    const QFontMetrics lm(labelFont());
    const int labelW = lm.horizontalAdvance(label);
    // One pixel wider than the measured advance so rounding cannot clip the last glyph.
    p.drawText(QRectF(x, 0, labelW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += labelW + gap;

    const QFontMetrics cm(countFont());
    const QString now = QString::number(count);
    const QRectF capsule(x, midY - (cm.height() + 2 * capsulePadY) / 2.0, cm.horizontalAdvance(now) + 2 * capsulePadX,
                         cm.height() + 2 * capsulePadY);
    QColor fill = Theme::surface();
    fill.setAlphaF(0.9f);
    Painting::capsuleFillAndStroke(p, capsule, fill, Theme::border());
    p.save();
    // The rolling digits show only inside the capsule.
    p.setClipRect(capsule, Qt::IntersectClip);
    p.setFont(countFont());
    p.setPen(Theme::muted());
    // The digits roll the way counting up rolls them, whichever way the count
    // went: the old number out at the top, the new one in from below.
    const qreal shift = capsule.height() * (1 - countRoll);
    // With a capsule 16 high and countRoll 0.25, shift is 12: the old number sits at -4, nearly
    // out of the top, and the new one at +12. At 1 the old one is not drawn.
    if (countRoll < 1)
        p.drawText(capsule.translated(0, shift - capsule.height()), Qt::AlignCenter, QString::number(previousCount));
    p.drawText(capsule.translated(0, shift), Qt::AlignCenter, now);
    p.restore();
    x += capsule.width();

    if (toggles) {
        x += gap;
        // Turned about the chevron's centre so chevronAngle rotates it in place; the outer restore
        // undoes this translate and rotate.
        p.translate(x + chevronSize / 2.0, midY);
        p.rotate(chevronAngle);
        Icons::paint(p, QStringLiteral("chevron.down"), Theme::muted(),
                     QRectF(-chevronSize / 2.0, -chevronSize / 2.0, chevronSize, chevronSize));
    }
    p.restore();
}
