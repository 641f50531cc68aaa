#pragma once

#include "HandButton.h"

// The keyboard's stand-in for a painted row that takes the focus (an add
// row, a tab that collapses): placed over the row (or the tab), it draws
// only the focus ring while it has the focus; mouse presses go through it
// to the painted row. Space or Return presses it.
class RowKey : public HandButton
{
public:
    explicit RowKey(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
