#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Lays items out left to right at their ideal sizes and wraps them onto
// further rows when the width runs out, like words in a paragraph. An item is
// centred vertically against the tallest item placed before it on its row.
// An item too wide for an empty row stays alone on its row and overflows
// (a widget is cut to the row's width so it can elide its text).
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    FlowLayout(qreal spacing, qreal rowSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // The size the items need for a proposed width (none: unlimited). With a
    // width, the result takes all of it.
    static QSizeF sizeThatFits(const QList<QSizeF> &items, std::optional<qreal> width, qreal spacing, qreal rowSpacing);
    // The top-left corner of each item inside the bounds.
    static QList<QPointF> placeSubviews(const QRectF &bounds, const QList<QSizeF> &items, qreal spacing, qreal rowSpacing);

    qreal itemSpacing() const { return spacing_; }
    qreal rowSpacing() const { return rowSpacing_; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> visibleItems() const;
    static QList<QSizeF> sizesOf(const QList<QLayoutItem *> &items);

    qreal spacing_;
    qreal rowSpacing_;
    QList<QLayoutItem *> items_;
};
