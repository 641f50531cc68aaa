/*
 * Checks a window as it is drawn. shown() collects the visible, non-window widgets under a root.
 * clipped, cutText and lowContrast each walk that list and return one readable entry per fault,
 * built with describe() and rect(). faults() grabs the root once and runs all three. contrast,
 * dominantColor and inkIn read colours out of such a grab.
 */
#include "PictureChecks.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace PictureChecks {

namespace {

// Relative luminance of an sRGB colour: each channel is linearised, then weighted. White gives 1
// and black gives 0.
double luminance(const QColor &color)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QString describe(const QWidget *widget)
{
    // Gives the class name, then "#objectName" when one is set, then up to 40 characters of a
    // label's text, so an entry can be found in the tree.
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    return name;
}

QString rect(const QRect &r)
{
    // Prints a rectangle as "x,y wxh", for example "10,20 30x40".
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Inside a scroll area's viewport: placed and cut by the scrolling.
bool scrolled(const QWidget *widget, const QWidget *root)
{
    // Walks the ancestors up to root, not including root. A widget counts as scrolled when any
    // ancestor is a scroll area's viewport, so scroll areas above root are not considered.
    for (const QWidget *w = widget->parentWidget(); w && w != root; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w)
            return true;
    }
    return false;
}

// findChildren searches the whole subtree. isVisibleTo(root) keeps widgets that would show
// whenever root does. Separate windows are dropped, since they are not drawn inside root.
QList<QWidget *> shown(QWidget *root)
{
    QList<QWidget *> result;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (!widget->isWindow() && widget->isVisibleTo(root))
            result.append(widget);
    return result;
}

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21. Two equal colours give 1. The order of
    // the two arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkIn(const QImage &picture, const QRect &rect, const QColor &background)
{
    QColor best = background;
    // Starting at contrast 1 with the background as the answer means that an area of pure
    // background, or an empty one, gives the background back. A pixel replaces the current best
    // only when it contrasts strictly more, so on a tie the first pixel in row order wins.
    double most = 1;
    // The rectangle is cut to the image, so parts outside it are ignored.
    const QRect r = rect.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (const double k = contrast(c, background); k > most) {
                most = k;
                best = c;
            }
        }
    return best;
}

QStringList clipped(QWidget *root)
{
    QStringList faults;
    for (QWidget *widget : shown(root)) {
        QWidget *parent = widget->parentWidget();
        if (!parent || scrolled(widget, root))
            continue;
        // A zero-sized widget draws nothing and is skipped. The geometry is in the parent's
        // coordinates, so it is compared with the parent's own rect.
        if (widget->width() > 0 && widget->height() > 0 && !parent->rect().contains(widget->geometry()))
            faults << describe(widget) + QStringLiteral(" at ") + rect(widget->geometry()) + QStringLiteral(" in ")
                          + describe(parent) + QStringLiteral(" of ") + rect(parent->rect());
    }
    return faults;
}

QStringList cutText(QWidget *root)
{
    QStringList faults;
    for (QWidget *widget : shown(root)) {
        auto *label = qobject_cast<QLabel *>(widget);
        // Empty labels and rich-text labels are not measured.
        if (!label || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect box = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            // A wrapped label is checked by asking for the height its text needs at its current
            // width, then comparing that with the height it has.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                faults << describe(label) + QStringLiteral(" needs %1 px of height, has %2").arg(needed).arg(label->height());
        } else {
            // An unwrapped label needs the full text width and one line's height inside its
            // contents rectangle, which excludes the margins.
            const QSize needed = metrics.size(0, label->text());
            if (needed.width() > box.width() || metrics.height() > box.height())
                faults << describe(label) + QStringLiteral(" needs %1x%2 px, has %3x%4")
                                                .arg(needed.width())
                                                .arg(metrics.height())
                                                .arg(box.width())
                                                .arg(box.height());
        }
    }
    return faults;
}

QColor dominantColor(const QImage &picture, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    // Ties keep whichever colour the hash yields first. That order is the hash's own, not the
    // pixel order.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return QColor::fromRgb(best);
}

QStringList lowContrast(QWidget *root, const QImage &picture, double minimum)
{
    QStringList faults;
    // The grab is in device pixels. For example, at a ratio of 2, a 100x20 label at 5,5 covers
    // 200x40 at 10,10 in the picture.
    const qreal scale = picture.devicePixelRatio();
    for (QWidget *widget : shown(root)) {
        auto *label = qobject_cast<QLabel *>(widget);
        // Labels that are blank after trimming, and disabled labels, are not checked.
        if (!label || label->text().trimmed().isEmpty() || !label->isEnabled())
            continue;
        // Only the part in view: a label scrolled away shows nothing.
        const QRect inView = label->visibleRegion().boundingRect();
        if (inView.isEmpty())
            continue;
        // The part in view is mapped to root's coordinates, then scaled into the picture.
        const QRect where(label->mapTo(root, inView.topLeft()) * scale, inView.size() * scale);
        const QColor under = dominantColor(picture, where);
        // The ink is the palette's foreground colour, not a pixel read from the picture, so the
        // check does not depend on where the glyphs fall.
        const QColor ink = label->palette().color(label->foregroundRole());
        // Ink drawn with transparency lands mixed with what is under it.
        QColor seen = ink;
        // Worked example: black at alpha 0.5 over white becomes a mid grey (0.5, 0.5, 0.5). That
        // grey is what gets compared.
        if (ink.alphaF() < 1) {
            const double a = ink.alphaF();
            seen = QColor::fromRgbF(float(ink.redF() * a + under.redF() * (1 - a)),
                                    float(ink.greenF() * a + under.greenF() * (1 - a)),
                                    float(ink.blueF() * a + under.blueF() * (1 - a)));
        }
        const double ratio = contrast(seen, under);
        if (ratio < minimum)
            faults << describe(label) + QStringLiteral(" ink %1 on %2: %3:1")
                                            .arg(seen.name(), under.name())
                                            .arg(ratio, 0, 'f', 2);
    }
    return faults;
}

QStringList faults(QWidget *root)
{
    // The entries come in this order: clipped, then cut text, then low contrast. Low contrast uses
    // the default minimum of 4.5.
    return clipped(root) + cutText(root) + lowContrast(root, root->grab().toImage());
}

std::string lines(const QStringList &entries) { return entries.join(QLatin1Char('\n')).toStdString(); }

} // namespace PictureChecks
