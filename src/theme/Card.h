#pragma once

#include <QWidget>

class QVBoxLayout;

// The app's general card: content inset by `padding` on all sides on a
// surface fill with 8-pixel corners, a 1-pixel border and the faint shadow.
class Card : public QWidget
{
    Q_OBJECT

public:
    explicit Card(int padding, QWidget *parent = nullptr);

    int padding() const { return padding_; }
    QVBoxLayout *content() const { return content_; }
    void setContent(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int padding_;
    QVBoxLayout *content_;
};
