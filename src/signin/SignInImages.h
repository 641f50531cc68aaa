#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// The window's artwork, drawn from the vector resources ":/images/<name>.svg"
// ("auth-backdrop", "mirvon-logo").
namespace SignInImages {

// The picture's own size; empty when there is no such resource.
QSizeF naturalSize(const QString &name);
// Draws the picture into `target` (already fitted or filled by the caller).
// A missing resource draws nothing.
void draw(QPainter &painter, const QString &name, const QRectF &target);

} // namespace SignInImages
