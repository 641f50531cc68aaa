// Draws the app's icon for the hicolor theme at build time: the logo's SVG at
// each size, as a PNG with a transparent background.
//   mirvon_app_icon LOGO.svg OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/<size>x<size>/apps/mirvon.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: mirvon_app_icon LOGO.svg OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer logo(arguments.at(1));
    if (!logo.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    for (const QString &size : arguments.mid(3)) {
        bool ok = false;
        const int pixels = size.toInt(&ok);
        if (!ok || pixels <= 0) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(size));
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2)).arg(pixels);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        logo.render(&painter, QRectF(0, 0, pixels, pixels));
        painter.end();
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/mirvon.png"))) {
            std::fprintf(stderr, "cannot write %s/mirvon.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
