#pragma once

#include <QHBoxLayout>
#include <QVarLengthArray>

// The row's own layout: a horizontal box that remembers its height for the
// last few widths it was asked about. A list of rows is measured at several
// widths in one pass (the scroll area's, the list's, the minimum), and a box
// keeps only one, so every unchanged row would be measured again. Whatever
// changes inside the row invalidates the layout, and with it these heights
// and those of the boxes inside.
class TaskRowLayout : public QHBoxLayout
{
public:
    using QHBoxLayout::QHBoxLayout;

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    struct Heights
    {
        int width;
        int height;
        int minimum;
    };
    const Heights &heightsAt(int width) const;

    mutable QVarLengthArray<Heights, 4> heights_; // the latest last
};
