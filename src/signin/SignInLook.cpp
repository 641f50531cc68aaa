#include "SignInLook.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

namespace SignInLook {

QColor accent() { return QColor(0x68, 0x54, 0xE8); }
QColor background() { return QColor(0xF8, 0xFA, 0xFC); }
QColor ink() { return QColor(0x02, 0x08, 0x17); }
QColor muted() { return QColor(0x64, 0x74, 0x8B); }
QColor border() { return QColor(0xE2, 0xE8, 0xF0); }
QColor brandShade() { return QColor(0x18, 0x14, 0x34); }
QColor errorRed() { return QColor(0xE0, 0x1B, 0x24); }

static QFont family(const QString &name, qreal size, QFont::Weight weight)
{
    QFont font(name);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QFont inter(qreal size, QFont::Weight weight) { return family("Inter Variable", size, weight); }
QFont fraunces(qreal size, QFont::Weight weight) { return family("Fraunces", size, weight); }
QFont bodyFont() { return inter(13); }
QFont smallFont() { return inter(11); }

QPixmap symbol(const QString &name, const QColor &color, int size, qreal dpr)
{
    static const QHash<QString, QString> files = {
        {"globe", "globe"}, {"sun.max", "sun"}, {"sparkles", "sparkle"}, {"keyboard", "keyboard"}};
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QFile file(":/signin/symbols/" + files.value(name, name) + ".svg");
    if (!file.open(QIODevice::ReadOnly))
        return pixmap;
    // The icon set draws with currentColor, which the renderer would paint black.
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

void setHandCursor(QWidget *widget)
{
    // Qt shows a widget's cursor only while it is enabled-looking enough;
    // a disabled widget falls back to the parent's arrow on its own.
    widget->setCursor(Qt::PointingHandCursor);
}

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace SignInLook
