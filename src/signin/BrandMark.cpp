/*
 * Draws the logo into a fixed square by blitting a pixmap kept in QPixmapCache, keyed by width,
 * height and device pixel ratio. Only a cache miss reads the SVG, fits it with its aspect kept,
 * centres it and stores the result.
 */
#include "BrandMark.h"

#include "SignInImages.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

BrandMark::BrandMark(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    // Drawn once for each size and pixel ratio: reading and drawing the
    // picture took longer than the rest of a popover's header.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("mirvon-brand-mark-%1x%2@%3").arg(width()).arg(height()).arg(ratio);
    QPixmap mark;
    if (!QPixmapCache::find(key, &mark)) {
        const QSizeF natural = SignInImages::naturalSize("mirvon-logo");
        // A missing logo draws nothing and caches nothing, so every paint tries again.
        if (natural.isEmpty())
            return;
        const QSizeF fitted = natural.scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        // The pixmap is sized in device pixels: a 48 square at ratio 2 gives 96×96, which still
        // paints as 48 logical pixels.
        mark = QPixmap((QSizeF(size()) * ratio).toSize());
        mark.setDevicePixelRatio(ratio);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        SignInImages::draw(painter, "mirvon-logo", target);
        painter.end();
        QPixmapCache::insert(key, mark);
    }
    QPainter(this).drawPixmap(0, 0, mark);
}
