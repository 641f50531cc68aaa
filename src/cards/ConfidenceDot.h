#pragma once

#include "Confidence.h"
#include "HandButton.h"

class PopOnTrue;

// One rating of a check-in row: a 16-pixel circle in the rating's colour,
// filled when selected and faint with a thin ring otherwise; it pops when it
// becomes selected. Its tooltip and accessible name are the rating's label.
class ConfidenceDot : public HandButton
{
    Q_OBJECT

public:
    // `selected` is the state the dot is created in, which does not pop.
    ConfidenceDot(const Confidence &confidence, bool selected, QWidget *parent = nullptr);

    const Confidence &confidence() const { return confidence_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    qreal popScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    Confidence confidence_;
    PopOnTrue *pop_;
    bool selected_ = false;
};
