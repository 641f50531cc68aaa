/*
 * Draws eight spokes around the centre, fading behind the current one. A 90 ms timer advances
 * m_step modulo 8 and repaints. The timer runs only between a show event and a hide event.
 */
#include "BusySpinner.h"

#include <QPainter>

#include <cmath>

static constexpr int kSpokes = 8;

BusySpinner::BusySpinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(90);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = qMin(width(), height()) / 2.0 - 1;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at m_step is darkest, the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        colour.setAlphaF(1.0 - age * 0.8 / kSpokes);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points straight up, since (sin 0, −cos 0) = (0, −1), and the spokes follow one
        // another clockwise.
        const qreal angle = 2 * M_PI * i / kSpokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        // Each spoke runs from 45% of the radius out to the radius.
        painter.drawLine(dir * outer * 0.45, dir * outer);
    }
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}
