/*
 * Stacks its content in a vertical layout inset by the padding, with two extra pixels at the
 * bottom. It paints the shadow and the bordered rounded surface in the area above those pixels,
 * leaving them for the shadow.
 */
#include "Card.h"

#include "Painting.h"
#include "Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int shadowSpace = 2;
}

Card::Card(int padding, QWidget *parent) : QWidget(parent), padding_(padding), content_(new QVBoxLayout(this))
{
    content_->setContentsMargins(padding, padding, padding, padding + shadowSpace);
    content_->setSpacing(0);
}

void Card::setContent(QWidget *widget) { content_->addWidget(widget); }

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -shadowSpace);
    Painting::cardShadow(p, card, Theme::radius, Painting::all);
    Painting::fillAndStroke(p, card, Theme::radius, Painting::all, Theme::surface(), Theme::border());
}
