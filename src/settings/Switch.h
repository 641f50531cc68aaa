#pragma once

#include <QAbstractButton>

// An on/off switch: a pill track in the accent colour when on, a white knob.
// Checkable, reached with Tab and flipped with Space; its accessible name is
// the row's label.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {36, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
