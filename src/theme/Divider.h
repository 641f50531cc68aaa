#pragma once

#include <QWidget>

// A one-pixel line in the border colour across its width, inset by margins.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(QMargins margins = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
