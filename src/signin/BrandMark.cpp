#include "BrandMark.h"

#include "SignInImages.h"

#include <QPainter>

BrandMark::BrandMark(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    const QSizeF natural = SignInImages::naturalSize("mirvon-logo");
    if (natural.isEmpty())
        return;
    QSizeF fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    SignInImages::draw(painter, "mirvon-logo", target);
}
