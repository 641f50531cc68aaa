#pragma once

#include "SectionStyle.h"

#include <QSize>

class QPainter;
class QRectF;
class QString;

// The folder-tab header of a list section, as the painted lists draw it:
// symbol, label, count capsule and, when the section can collapse, a chevron
// (down when open; the lists turn it to -90 degrees, pointing right, while
// the section is collapsed).
class SectionTab
{
public:
    SectionTab() = delete;

    static QSize tabSize(const QString &label, int count, bool toggles);
    // countRoll runs from 0 (previousCount shown) to 1 (count shown): the
    // old number leaves at the top while the new one comes in from below.
    static void paint(QPainter &painter, const QRectF &rect, const SectionStyle &style, const QString &label, int count,
                      int previousCount, qreal countRoll, qreal chevronAngle, bool toggles);
};
