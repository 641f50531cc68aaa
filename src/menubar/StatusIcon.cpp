#include "StatusIcon.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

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

void drawSymbol(QPainter &p, Symbol symbol, const QRectF &box)
{
    const QColor ink(30, 35, 48);
    const qreal w = box.width();
    QPen pen(ink, w * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (symbol) {
    case Symbol::message: {
        // A filled speech bubble, its tail at the lower left.
        QPainterPath bubble;
        const QRectF body = box.adjusted(w * 0.05, w * 0.08, -w * 0.05, -w * 0.25);
        bubble.addRoundedRect(body, w * 0.18, w * 0.18);
        QPainterPath tail;
        tail.moveTo(body.left() + w * 0.18, body.bottom() - 1);
        tail.lineTo(body.left() + w * 0.08, box.bottom() - w * 0.06);
        tail.lineTo(body.left() + w * 0.42, body.bottom() - 1);
        tail.closeSubpath();
        p.fillPath(bubble.united(tail), Theme::accent());
        break;
    }
    case Symbol::overdue: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF ring = box.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
        p.drawEllipse(ring);
        const QPointF c = ring.center();
        p.drawLine(QPointF(c.x(), ring.top() + w * 0.2), QPointF(c.x(), c.y() + w * 0.06));
        p.setBrush(ink);
        p.drawEllipse(QPointF(c.x(), ring.bottom() - w * 0.2), w * 0.02, w * 0.02);
        break;
    }
    case Symbol::clear: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF ring = box.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
        p.drawEllipse(ring);
        QPainterPath tick;
        tick.moveTo(ring.left() + w * 0.2, ring.center().y());
        tick.lineTo(ring.center().x() - w * 0.06, ring.bottom() - w * 0.25);
        tick.lineTo(ring.right() - w * 0.18, ring.top() + w * 0.27);
        p.drawPath(tick);
        break;
    }
    }
}

} // namespace

QPixmap render(Symbol symbol, std::optional<int> count, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool badge = count.has_value();
    // With a count the symbol moves up and left to make room for it.
    const QRectF box = badge ? QRectF(0, 0, size * 0.72, size * 0.72) : QRectF(0, 0, size, size);
    drawSymbol(p, symbol, box);
    if (badge) {
        const QString text = *count > 99 ? QStringLiteral("99+") : QString::number(*count);
        QFont font = Theme::bodyFont();
        font.setPixelSize(int(size * 0.42));
        font.setBold(true);
        font.setStyleHint(QFont::Monospace); // digits of one width
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const qreal h = size * 0.5;
        const qreal width = std::max(h, metrics.horizontalAdvance(text) + size * 0.16);
        const QRectF pill(size - width, size - h, width, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 35, 48));
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, text);
    }
    return pixmap;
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
