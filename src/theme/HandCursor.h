#pragma once

#include <QObject>

class QWidget;

// The pointing hand over an enabled clickable widget, the arrow over a
// disabled one; switches at once when the widget is enabled or disabled
// under the pointer. Qt restores the pointer when the widget is left or hidden.
class HandCursor : public QObject
{
    Q_OBJECT

public:
    static void apply(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HandCursor(QWidget *widget);
    void update();

    QWidget *widget_;
};
