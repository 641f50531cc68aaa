/*
 * Draws a due day as an outlined capsule with a calendar symbol and the day's label. The static
 * chipSize and paint take only a label and an overdue flag, so the widget and the painted task
 * rows get the same size and colours. The widget itself keeps just the ISO day and the flag, and
 * works out the label again on each size query and each paint.
 */
#include "DueChip.h"

#include "DateISO.h"
#include "Icons.h"
#include "Painting.h"
#include "SystemColor.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr int padX = 7, padY = 2, gap = 4, icon = 9;
QFont chipFont() { return Theme::interFont(11); }
} // namespace

DueChip::DueChip(const QString &iso, bool overdue, QWidget *parent) : QWidget(parent), iso_(iso), overdue_(overdue)
{
    // A fixed size policy makes layouts give the chip exactly its sizeHint, never stretching or
    // squeezing it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// When dayLabel yields no value, the raw ISO string is shown as it is.
QString DueChip::label() const { return DateISO::dayLabel(iso_).value_or(iso_); }

namespace {
// The plain red reads under 4.5:1 on the list: the chip's words and symbol
// take a darker shade of it, its outline keeps the red.
QColor textColorOf(bool overdue)
{
    return overdue ? Theme::readableOn(SystemColor::red(), Theme::background()) : Theme::muted();
}
QColor outlineColorOf(bool overdue)
{
    return overdue ? SystemColor::withOpacity(SystemColor::red(), 0.4) : Theme::border();
}
} // namespace

QColor DueChip::textColor() const { return textColorOf(overdue_); }

QColor DueChip::outlineColor() const { return outlineColorOf(overdue_); }

QSize DueChip::chipSize(const QString &label)
{
    const QFontMetrics fm(chipFont());
    // Width is icon 9 + gap 4 + text advance + 7 of padding on each side; a 30 px label gives 9 +
    // 4 + 30 + 14 = 57. Height is the font height plus 2 above and below.
    return {icon + gap + fm.horizontalAdvance(label) + 2 * padX, fm.height() + 2 * padY};
}

QSize DueChip::sizeHint() const { return chipSize(label()); }

void DueChip::paint(QPainter &p, const QRectF &r, const QString &label, bool overdue)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    Painting::capsuleFillAndStroke(p, r, Qt::transparent, outlineColorOf(overdue));
    const qreal midY = r.center().y();
    // The symbol is centred on the rect's middle line, its top at midY - 4.5, and shares the text
    // colour.
    Icons::paint(p, QStringLiteral("calendar"), textColorOf(overdue), QRectF(r.left() + padX, midY - icon / 2.0, icon, icon));
    p.setFont(chipFont());
    p.setPen(textColorOf(overdue));
    // The label's box starts after the left padding, the icon and the gap, with the text
    // left-aligned and vertically centred.
    p.drawText(QRectF(r.left() + padX + icon + gap, r.top(), r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               label);
    p.restore();
}

void DueChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), label(), overdue_);
}
