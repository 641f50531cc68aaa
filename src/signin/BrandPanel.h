#pragma once

#include <QWidget>

// The left side of the sign-in window: the backdrop picture cropped to fill,
// a violet shade that deepens towards the bottom, and over it the logo, the
// product name, the tagline and three lines about the app.
class BrandPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 320;

    explicit BrandPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
