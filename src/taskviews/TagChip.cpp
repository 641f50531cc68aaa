/*
 * Draws a tag as a surface capsule with a coloured dot, a faded "#" and the tag name. The static
 * chipSize and paint are shared with the painted task rows. A widget given onRemove also gets an x
 * button at its right end that calls it, and both sizeHint and resizeEvent make room for that
 * button.
 */
#include "TagChip.h"

#include "HandButton.h"
#include "Icons.h"
#include "Painting.h"
#include "TagColor.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr int padX = 8, padY = 3, gap = 5, dot = 6, xmark = 8;
QFont chipFont() { return Theme::interFont(11); }

class RemoveButton : public HandButton
{
public:
    using HandButton::HandButton;
    // The button is the x mark plus 2 px on each side, 12 x 12, and its paint insets the symbol by
    // those 2 px.
    QSize sizeHint() const override { return {xmark + 4, xmark + 4}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(contentOpacity());
        Icons::paint(p, QStringLiteral("xmark"), Theme::muted(), QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};
} // namespace

TagChip::TagChip(const QString &tag, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), tag_(tag), onRemove_(std::move(onRemove))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (onRemove_) {
        remove_ = new RemoveButton(this);
        remove_->setToolTip(tr("Remove"));
        connect(remove_, &QAbstractButton::clicked, this, [this] { onRemove_(); });
    }
}

QSize TagChip::chipSize(const QString &tag)
{
    const QFontMetrics fm(chipFont());
    // The "#" is measured with the tag: dot 6 + gap 5 + the advance of "#tag" + 8 of padding on
    // each side.
    return {dot + gap + fm.horizontalAdvance(QStringLiteral("#") + tag) + 2 * padX, fm.height() + 2 * padY};
}

QSize TagChip::sizeHint() const
{
    QSize size = chipSize(tag_);
    // The remove button adds a gap plus its 12 px to the width that chipSize gives.
    if (remove_)
        size.rwidth() += gap + remove_->sizeHint().width();
    return size;
}

void TagChip::resizeEvent(QResizeEvent *)
{
    if (remove_) {
        const QSize s = remove_->sizeHint();
        // The button sits against the right padding and is centred vertically.
        remove_->setGeometry(width() - padX - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void TagChip::paint(QPainter &p, const QRectF &r, const QString &tag)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    Painting::capsuleFillAndStroke(p, r, Theme::surface(), Theme::border());
    const qreal midY = r.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(TagColor::tagColor(tag));
    p.drawEllipse(QRectF(r.left() + padX, midY - dot / 2.0, dot, dot));
    const QFontMetrics fm(chipFont());
    p.setFont(chipFont());
    qreal x = r.left() + padX + dot + gap;
    QColor hash = Theme::ink();
    // The "#" is drawn in ink at 40 % alpha, and the name that follows is drawn in full ink.
    hash.setAlphaF(0.4f);
    p.setPen(hash);
    const QString hashSign = QStringLiteral("#");
    p.drawText(QRectF(x, r.top(), fm.horizontalAdvance(hashSign) + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               hashSign);
    // The name starts right after the "#" advance, and its box is clamped at zero width so a
    // narrow rect gives no negative width.
    x += fm.horizontalAdvance(hashSign);
    p.setPen(Theme::ink());
    p.drawText(QRectF(x, r.top(), qMax<qreal>(0, r.right() - x), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(tag, Qt::ElideRight, int(r.right() - x)));
    p.restore();
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), tag_);
}
