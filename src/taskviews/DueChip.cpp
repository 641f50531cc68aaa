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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DueChip::label() const { return DateISO::dayLabel(iso_).value_or(iso_); }

QColor DueChip::textColor() const { return overdue_ ? SystemColor::red() : Theme::muted(); }

QColor DueChip::outlineColor() const
{
    return overdue_ ? SystemColor::withOpacity(SystemColor::red(), 0.4) : Theme::border();
}

QSize DueChip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    return {icon + gap + fm.horizontalAdvance(label()) + 2 * padX, fm.height() + 2 * padY};
}

void DueChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::capsuleFillAndStroke(p, rect(), Qt::transparent, outlineColor());
    const qreal midY = height() / 2.0;
    Icons::paint(p, QStringLiteral("calendar"), textColor(), QRectF(padX, midY - icon / 2.0, icon, icon));
    p.setFont(chipFont());
    p.setPen(textColor());
    p.drawText(QRectF(padX + icon + gap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}
