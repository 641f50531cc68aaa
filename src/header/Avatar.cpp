/*
 * Paints a name's initials in white on a 24-pixel accent circle with a faint white rim; setName
 * recomputes the initials and schedules a repaint.
 */
#include "Avatar.h"

#include "Graphemes.h"
#include "Theme.h"

#include <QPainter>

Avatar::Avatar(const QString &name, QWidget *parent) : QWidget(parent)
{
    setFixedSize(24, 24);
    setName(name);
}

void Avatar::setName(const QString &name)
{
    m_initials = initials(name);
    update();
}

QString Avatar::initials(const QString &name)
{
    QString result;
    // Example: "Ada  Lovelace King" gives three words; only "Ada" and "Lovelace" count, giving
    // "AL". A name that is empty or only spaces gives "?".
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < qMin<qsizetype>(2, words.size()); ++i)
        result += Graphemes::first(words.at(i));
    result = result.toUpper();
    return result.isEmpty() ? QStringLiteral("?") : result;
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    p.drawEllipse(circle);
    p.setPen(QPen(QColor(255, 255, 255, 51), 1));
    p.setBrush(Qt::NoBrush);
    // The rim is inset half a pixel so that the 1-pixel stroke falls inside the circle.
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::white);
    p.setFont(Theme::interFont(10, QFont::DemiBold));
    p.drawText(circle, Qt::AlignCenter, m_initials);
}
