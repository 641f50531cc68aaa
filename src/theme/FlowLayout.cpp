/*
 * Wraps items into rows like text: two static functions do the arithmetic on plain sizes, one
 * measuring and one placing, and the QLayout overrides feed them the size hints of the visible
 * items with the margins taken off. Hidden items are left out of measuring and placing alike, so
 * they hold no slot. The layout owns the items added to it and deletes any it still holds when
 * destroyed.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

FlowLayout::FlowLayout(qreal spacing, qreal rowSpacing, QWidget *parent)
    : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSizeF FlowLayout::sizeThatFits(const QList<QSizeF> &items, std::optional<qreal> width, qreal spacing, qreal rowSpacing)
{
    const qreal available = width.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0, y = 0, h = 0, widest = 0;
    for (const QSizeF &item : items) {
        // x > 0 keeps the first item of a row on it however wide. Widths 40, 50, 30 in 100 with
        // spacing 10: 40 ends at 50, 50 fits exactly to 100, 30 starts a new row.
        if (x > 0 && x + item.width() > available) {
            y += h + rowSpacing;
            x = 0;
            h = 0;
        }
        x += item.width() + spacing;
        h = qMax(h, item.height());
        // x carries a trailing spacing, taken back before counting the row's width.
        widest = qMax(widest, x - spacing);
    }
    // With no items the height is 0.
    return {width ? *width : widest, y + h};
}

QList<QPointF> FlowLayout::placeSubviews(const QRectF &bounds, const QList<QSizeF> &items, qreal spacing, qreal rowSpacing)
{
    QList<QPointF> origins;
    origins.reserve(items.size());
    qreal x = bounds.left(), y = bounds.top(), h = 0;
    const qreal maxX = bounds.left() + bounds.width();
    for (const QSizeF &item : items) {
        if (x > bounds.left() && x + item.width() > maxX) {
            x = bounds.left();
            y += h + rowSpacing;
            h = 0;
        }
        // The first item of a row has no height to centre against, so it sits on the row's top.
        const qreal top = h > 0 ? y + (h - item.height()) / 2 : y;
        origins.append({x, top});
        x += item.width() + spacing;
        h = qMax(h, item.height());
    }
    return origins;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> FlowLayout::visibleItems() const
{
    QList<QLayoutItem *> list;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            list.append(item);
    return list;
}

QList<QSizeF> FlowLayout::sizesOf(const QList<QLayoutItem *> &items)
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QSizeF size = sizeThatFits(sizesOf(visibleItems()), qreal(width - m.left() - m.right()), spacing_, rowSpacing_);
    return int(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = sizeThatFits(sizesOf(visibleItems()), std::nullopt, spacing_, rowSpacing_);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    qreal tallest = 0;
    for (const QSizeF &size : sizesOf(visibleItems()))
        tallest = qMax(tallest, size.height());
    // Width 0 lets the layout shrink freely; the height is one row of the tallest item.
    return QSize(0, int(std::ceil(tallest))).grownBy(m);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    const QList<QSizeF> sizes = sizesOf(items);
    const QList<QPointF> origins = placeSubviews(QRectF(inner), sizes, spacing_, rowSpacing_);
    for (int i = 0; i < items.size(); ++i) {
        const QPointF origin = origins[i];
        const qreal room = inner.left() + inner.width() - origin.x();
        // An item is cut to what is left of its row but never below its own minimum width, so a
        // label can elide: a hint of 300 alone in a 200-wide row gets 200 unless its minimum is
        // larger.
        const qreal width = qMax<qreal>(qMin(sizes[i].width(), room), items[i]->minimumSize().width());
        items[i]->setGeometry(QRect(qRound(origin.x()), qRound(origin.y()), qRound(width), qRound(sizes[i].height())));
    }
}
