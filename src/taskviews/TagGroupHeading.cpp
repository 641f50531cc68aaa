#include "TagGroupHeading.h"

#include "TagColor.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr int padX = 12, padTop = 12, padBottom = 4, gap = 6, dot = 8;
QFont titleFont() { return Theme::interFont(12, QFont::Medium); }
QFont countFont() { return Theme::interFont(11); }
} // namespace

TagGroupHeading::TagGroupHeading(std::optional<QString> tag, int count, QWidget *parent)
    : QWidget(parent), tag_(std::move(tag)), count_(count)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TagGroupHeading::title() const { return tag_ ? QStringLiteral("#") + *tag_ : tr("No tag"); }

QSize TagGroupHeading::sizeHint() const
{
    const QFontMetrics tm(titleFont()), cm(countFont());
    int width = tm.horizontalAdvance(title()) + gap + cm.horizontalAdvance(QString::number(count_));
    if (tag_)
        width += dot + gap;
    return {width + 2 * padX, qMax(tm.height(), cm.height()) + padTop + padBottom};
}

void TagGroupHeading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF line(padX, padTop, width() - 2 * padX, height() - padTop - padBottom);
    const qreal midY = line.center().y();
    qreal x = line.left();
    const QFontMetrics tm(titleFont()), cm(countFont());
    p.setFont(titleFont());
    if (tag_) {
        p.setPen(Qt::NoPen);
        p.setBrush(TagColor::tagColor(*tag_));
        p.drawEllipse(QRectF(x, midY - dot / 2.0, dot, dot));
        x += dot + gap;
        QColor hash = Theme::ink();
        hash.setAlphaF(0.4f);
        p.setPen(hash);
        p.drawText(QRectF(x, line.top(), width(), line.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("#"));
        x += tm.horizontalAdvance(QStringLiteral("#"));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(x, line.top(), width(), line.height()), Qt::AlignVCenter | Qt::AlignLeft, *tag_);
        x += tm.horizontalAdvance(*tag_);
    } else {
        p.setPen(Theme::muted());
        p.drawText(QRectF(x, line.top(), width(), line.height()), Qt::AlignVCenter | Qt::AlignLeft, title());
        x += tm.horizontalAdvance(title());
    }
    x += gap;
    p.setFont(countFont());
    p.setPen(Theme::muted());
    p.drawText(QRectF(x, line.top(), width(), line.height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(count_));
}
