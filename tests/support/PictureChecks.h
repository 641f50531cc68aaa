#pragma once

// What the picture tests check on a window as drawn: that every shown widget
// lies inside its parent, that one-line text fits its label and wrapped text
// has its full height, and that text stands out from what is under it.
#include <QColor>
#include <QImage>
#include <QStringList>

class QWidget;

namespace PictureChecks {

// WCAG contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor &a, const QColor &b);

// Shown widgets under `root` that reach outside their parent's rectangle,
// described one per entry. Content scrolled inside a scroll area's viewport
// is the scroll area's to show and is left out.
QStringList clipped(QWidget *root);

// Shown labels under `root` whose text does not fit: a one-line text wider
// than the label, or wrapped text taller than it.
QStringList cutText(QWidget *root);

// Shown labels under `root` whose ink has less than `minimum` contrast with
// the colour that fills most of the label's part in view where it is drawn
// in `picture` (a grab of `root`).
QStringList lowContrast(QWidget *root, const QImage &picture, double minimum = 4.5);

// All three checks on `root` as it is drawn now.
QStringList faults(QWidget *root);

// The pixel of `rect` of `picture` that stands out most from `background`:
// the colour a text or symbol there is drawn in.
QColor inkIn(const QImage &picture, const QRect &rect, const QColor &background);

// The colour that covers most of `rect` of `picture`.
QColor dominantColor(const QImage &picture, const QRect &rect);

// One line per entry, for a failure message.
std::string lines(const QStringList &entries);

} // namespace PictureChecks
