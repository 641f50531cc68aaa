// Build step: writes the tray count's digit outlines (CountDigits) from the
// bold text face's font file, so the program draws them without a font.
//   mirvon_count_digits FONT_FILE OUTPUT_FILE
#include "CountDigits.h"

#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <QSaveFile>

#include <cstdio>

namespace {
// Large enough that scaling the outlines down loses nothing.
constexpr qreal outlineSize = 1000;
} // namespace

int main(int argc, char **argv)
{
    // A raw font is made by the platform's font support: run with the
    // offscreen platform, no display needed.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s FONT_FILE OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QRawFont font(in.readAll(), outlineSize, QFont::PreferNoHinting);
    const CountDigits digits = font.isValid() ? CountDigits::fromFont(font) : CountDigits();
    if (digits.cellWidth(outlineSize) <= 0) {
        std::fprintf(stderr, "%s has no usable digits\n", qPrintable(args[1]));
        return 1;
    }
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || !digits.save(&out) || !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
