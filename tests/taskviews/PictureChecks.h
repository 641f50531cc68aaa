#pragma once

// What picture tests measure in a rendered image: how far two colours stand
// apart, and the colour a text or symbol in a rectangle is drawn in.
#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

// The contrast ratio of two colours as seen (relative luminance, 1 to 21).
inline double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The pixel of a rectangle that stands out most from `background`: the
// colour its text or symbol is drawn in.
inline QColor inkIn(const QImage &image, const QRect &rect, const QColor &background)
{
    QColor best = background;
    double most = 1;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double k = contrast(c, background); k > most) {
                most = k;
                best = c;
            }
        }
    return best;
}
