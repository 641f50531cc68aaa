/*
 * Checks FlowLayout's static sizing and placement functions, then the same rules through real
 * widgets. Items run left to right with a horizontal gap, wrap when the next one would pass the
 * width, and rows stack with a vertical gap; heightForWidth and the applied geometries must match
 * the static results.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Sizes = QList<QSizeF>;

struct FitCase
{
    const char *name;
    Sizes items;
    std::optional<qreal> width;
    QSizeF expected;
};

TEST(FlowLayout, SizeThatFits)
{
    // The worked example with gaps 8 and 4 at width 100: 40 + 8 + 40 = 88 fits, adding 8 + 30
    // reaches 126 and wraps, so the height is 14 + 4 + 14 = 32. With no width everything stays on
    // one row.
    const FitCase cases[] = {
        {"empty, no width", {}, std::nullopt, {0, 0}},
        {"empty, width", {}, 120.0, {120, 0}},
        {"no width: one row", {{10, 5}, {20, 7}, {30, 6}}, std::nullopt, {10 + 20 + 30 + 2 * 8, 7}},
        {"exact fit stays", {{46, 10}, {46, 10}}, 100.0, {100, 10}},
        {"one point more wraps", {{46, 10}, {47, 10}}, 100.0, {100, 24}},
        {"zero width: a row each", {{10, 5}, {20, 7}, {30, 6}}, 0.0, {0, 5 + 7 + 6 + 2 * 4}},
        {"the worked example", {{40, 14}, {40, 14}, {30, 14}}, 100.0, {100, 32}},
        {"wide first item overflows alone", {{150, 10}, {20, 10}}, 100.0, {100, 24}},
    };
    for (const FitCase &c : cases)
        EXPECT_EQ(FlowLayout::sizeThatFits(c.items, c.width, 8, 4), c.expected) << c.name;
}

TEST(FlowLayout, PlacesRowsAndCentresAgainstEarlierItems)
{
    const QList<QPointF> example = FlowLayout::placeSubviews(QRectF(0, 0, 100, 50), {{40, 14}, {40, 14}, {30, 14}}, 8, 4);
    EXPECT_EQ(example, (QList<QPointF>{{0, 0}, {48, 0}, {0, 18}}));

    const QList<QPointF> tallFirst = FlowLayout::placeSubviews(QRectF(0, 0, 200, 50), {{20, 20}, {20, 14}}, 8, 4);
    // Each item is centred on the earlier item in its row: a 14-high item after a 20-high one sits
    // 3 lower, and a 20-high one after a 14-high one sits 3 higher, above the row's top.
    EXPECT_EQ(tallFirst[1], QPointF(28, 3));
    const QList<QPointF> tallSecond = FlowLayout::placeSubviews(QRectF(0, 0, 200, 50), {{20, 14}, {20, 20}}, 8, 4);
    EXPECT_EQ(tallSecond[0], QPointF(0, 0));
    EXPECT_EQ(tallSecond[1], QPointF(28, -3));

    const QList<QPointF> offset = FlowLayout::placeSubviews(QRectF(10, 5, 60, 50), {{150, 10}, {20, 10}}, 8, 4);
    // A first item wider than the rect still takes a row of its own, and every position is offset
    // by the rect's origin.
    EXPECT_EQ(offset, (QList<QPointF>{{10, 5}, {10, 19}}));
}

TEST(FlowLayout, WidgetsWrapAtTheGivenWidth)
{
    QWidget host;
    auto *flow = new FlowLayout(8, 4, &host);
    QList<QWidget *> items;
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget;
        w->setFixedSize(i == 2 ? 30 : 40, 14);
        flow->addWidget(w);
        items.append(w);
    }
    EXPECT_EQ(flow->heightForWidth(100), 32);
    EXPECT_EQ(flow->heightForWidth(200), 14);
    host.resize(100, flow->heightForWidth(100));
    host.show();
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 40, 14));
    EXPECT_EQ(items[1]->geometry(), QRect(48, 0, 40, 14));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 18, 30, 14));
    host.resize(200, 14);
    // At width 200 all three fit on one row, so the third moves to x = 40 + 8 + 40 + 8 = 96.
    EXPECT_EQ(items[2]->geometry(), QRect(96, 0, 30, 14));
}

} // namespace
