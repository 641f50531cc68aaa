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

QSize TagChip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    int width = dot + gap + fm.horizontalAdvance(text());
    if (remove_)
        width += gap + remove_->sizeHint().width();
    return {width + 2 * padX, fm.height() + 2 * padY};
}

void TagChip::resizeEvent(QResizeEvent *)
{
    if (remove_) {
        const QSize s = remove_->sizeHint();
        remove_->setGeometry(width() - padX - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::capsuleFillAndStroke(p, rect(), Theme::surface(), Theme::border());
    const qreal midY = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(TagColor::tagColor(tag_));
    p.drawEllipse(QRectF(padX, midY - dot / 2.0, dot, dot));
    const QFontMetrics fm(chipFont());
    p.setFont(chipFont());
    qreal x = padX + dot + gap;
    QColor hash = Theme::ink();
    hash.setAlphaF(0.4f);
    p.setPen(hash);
    const QRectF line(x, 0, fm.horizontalAdvance(text()) + 1, height());
    p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("#"));
    x += fm.horizontalAdvance(QStringLiteral("#"));
    p.setPen(Theme::ink());
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(tag_) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, tag_);
}
