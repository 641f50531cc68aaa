#include "StatusIcon.h"

#include "CountDigits.h"
#include "StatusIconEngine.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

namespace StatusIcon {

Symbol symbolFor(int messageCount, int overdueCount)
{
    if (messageCount > 0)
        return Symbol::message;
    if (overdueCount > 0)
        return Symbol::overdue;
    return Symbol::clear;
}

std::optional<int> countFor(bool signedIn, bool loaded, int overdueCount, int todayCount)
{
    if (!signedIn || !loaded)
        return std::nullopt;
    return overdueCount + todayCount;
}

namespace {

// Dark ink inside a light halo: the shapes read on light and dark panels alike.
const QColor ink(30, 35, 48);
const QColor halo(255, 255, 255, 235);

// A line of the symbol as the filled area its round-capped pen covers.
QPainterPath stroked(const QPainterPath &path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

struct Shape
{
    QPainterPath ink;  // drawn in `colour`
    QColor colour;
    QPainterPath face; // behind it, in the halo's colour: the inside of a ring
};

// The symbol in `box`.
Shape symbolShape(Symbol symbol, const QRectF &box)
{
    const qreal w = box.width();
    const qreal line = w * 0.11;
    const QRectF ring = box.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1);
    QPainterPath circle;
    circle.addEllipse(ring);
    switch (symbol) {
    case Symbol::message: {
        // A filled speech bubble, its tail at the lower left.
        QPainterPath bubble;
        const QRectF body = box.adjusted(w * 0.06, w * 0.1, -w * 0.06, -w * 0.26);
        bubble.addRoundedRect(body, w * 0.18, w * 0.18);
        QPainterPath tail;
        tail.moveTo(body.left() + w * 0.18, body.bottom() - 1);
        tail.lineTo(body.left() + w * 0.08, box.bottom() - w * 0.08);
        tail.lineTo(body.left() + w * 0.42, body.bottom() - 1);
        tail.closeSubpath();
        return {bubble.united(tail), Theme::accent(), {}};
    }
    case Symbol::overdue: {
        const QPointF c = ring.center();
        QPainterPath mark;
        mark.moveTo(c.x(), ring.top() + w * 0.2);
        mark.lineTo(c.x(), c.y() + w * 0.05);
        QPainterPath dot;
        dot.addEllipse(QPointF(c.x(), ring.bottom() - w * 0.19), line * 0.6, line * 0.6);
        return {stroked(circle, line).united(stroked(mark, line)).united(dot), ink, circle};
    }
    case Symbol::clear: {
        QPainterPath tick;
        tick.moveTo(ring.left() + w * 0.19, ring.center().y() + w * 0.01);
        tick.lineTo(ring.center().x() - w * 0.07, ring.bottom() - w * 0.22);
        tick.lineTo(ring.right() - w * 0.17, ring.top() + w * 0.25);
        return {stroked(circle, line).united(stroked(tick, line)), ink, circle};
    }
    }
    return {};
}

// Fills the shape over its light face, inside a halo `width` wide: a light
// coin with a dark ring on a dark panel, a dark ring on a light one.
void fillWithHalo(QPainter &p, const Shape &shape, qreal width)
{
    const QPainterPath outline = shape.ink.united(shape.face);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawPath(stroked(outline, 2 * width).united(outline));
    p.setBrush(shape.colour);
    p.drawPath(shape.ink);
}

// The count as decimal digits, each centred in a cell as wide as the widest
// digit (the face has no tabular figures here), on a dark capsule in the
// lower right corner; squeezed across when it would be wider than the icon.
void drawCount(QPainter &p, int count, int size, qreal haloWidth)
{
    const QString digits = QString::number(count);
    const qreal h = size * 0.54;
    const CountDigits &glyphs = CountDigits::packed();
    const qreal pixelSize = std::max(6, qRound(h * 0.86));
    const qreal cell = glyphs.cellWidth(pixelSize);
    const qreal pad = h * 0.2;
    const qreal natural = std::max(h, digits.size() * cell + 2 * pad);
    const qreal squeeze = std::min<qreal>(1, (size - 2 * haloWidth) / natural);
    const qreal width = natural * squeeze;
    const QRectF pill(size - haloWidth - width, size - haloWidth - h, width, h);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, h / 2, h / 2);
    fillWithHalo(p, {capsule, ink, {}}, haloWidth);

    p.save();
    p.translate(pill.left(), pill.top());
    p.scale(squeeze, 1);
    p.setBrush(Qt::white);
    const qreal start = (natural - digits.size() * cell) / 2;
    for (int i = 0; i < digits.size(); ++i)
        glyphs.draw(p, digits[i].digitValue(), QRectF(start + i * cell, 0, cell, h), pixelSize);
    p.restore();
}

} // namespace

QPixmap render(Symbol symbol, std::optional<int> count, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal haloWidth = std::max<qreal>(1, size * 0.05);
    // With a count the symbol moves up and left, above the count's capsule.
    const qreal side = count ? size * 0.6 : size - 2 * haloWidth;
    const QRectF box(haloWidth, haloWidth, side, side);
    fillWithHalo(p, symbolShape(symbol, box), haloWidth);
    if (count)
        drawCount(p, *count, size, haloWidth);
    return pixmap;
}

QIcon icon(Symbol symbol, std::optional<int> count)
{
    return QIcon(new StatusIconEngine([symbol, count](int side) { return render(symbol, count, side); }));
}

QString describe(Symbol symbol, std::optional<int> count)
{
    QString text = QStringLiteral("Mirvon");
    if (count)
        text += QStringLiteral(" · ") + QString::number(*count) + QStringLiteral(" for today");
    switch (symbol) {
    case Symbol::message: return text + QStringLiteral(" · messages waiting");
    case Symbol::overdue: return text + QStringLiteral(" · tasks overdue");
    case Symbol::clear: return text;
    }
    return text;
}

} // namespace StatusIcon
