#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

// The symbols the views name ("sun.max.fill", "trash", ...) drawn from the
// packed Phosphor icons, tinted with any colour. A name missing from the table
// draws nothing; the icon tests make sure every name the views use is there.
class Icons
{
public:
    // Every symbol name of the table, sorted.
    static QStringList names();
    static bool has(const QString &symbol);
    // The resource path of the symbol's SVG, or empty when it is not in the table.
    static QString resourcePath(const QString &symbol);

    // The symbol in a square of `size` pixels, tinted.
    static QPixmap pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &symbol, const QColor &color, int size);
    // Draws the symbol into the rectangle (kept square, centred).
    static void paint(QPainter &painter, const QString &symbol, const QColor &color, const QRectF &rect);
};
