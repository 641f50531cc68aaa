#pragma once

#include <QWidget>

// The logo ("mirvon-logo") fitted, aspect kept, into a `size` square.
class BrandMark : public QWidget
{
    Q_OBJECT

public:
    explicit BrandMark(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
