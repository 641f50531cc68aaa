#include "SectionCard.h"

#include "Painting.h"
#include "Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The card is drawn inside the widget; the last two pixels hold the shadow.
constexpr int shadowSpace = 2;
constexpr int roundedCorners = Painting::topRight | Painting::bottomRight | Painting::bottomLeft;
} // namespace

SectionCard::SectionCard(QWidget *parent) : QWidget(parent), rows_(new QVBoxLayout(this))
{
    rows_->setContentsMargins(1, 1, 1, 1 + shadowSpace);
    rows_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SectionCard::addRow(QWidget *row) { rows_->addWidget(row); }

void SectionCard::paintCard(QPainter &painter, const QRectF &card)
{
    Painting::cardShadow(painter, card, Theme::radius, roundedCorners);
    Painting::fillAndStroke(painter, card, Theme::radius, roundedCorners, Theme::surface(), Theme::border());
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCard(p, QRectF(rect()).adjusted(0, 0, 0, -shadowSpace));
}
