/*
 * Each call builds a fresh QSvgRenderer from ":/images/<name>.svg" and keeps nothing. An invalid
 * renderer gives an empty size or draws nothing.
 */
#include "SignInImages.h"

#include <QPainter>
#include <QSvgRenderer>

namespace SignInImages {

static QString path(const QString &name)
{
    return ":/images/" + name + ".svg";
}

QSizeF naturalSize(const QString &name)
{
    QSvgRenderer renderer(path(name));
    return renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF();
}

void draw(QPainter &painter, const QString &name, const QRectF &target)
{
    QSvgRenderer renderer(path(name));
    if (renderer.isValid())
        renderer.render(&painter, target);
}

} // namespace SignInImages
