#pragma once

#include "HandButton.h"

#include <QString>

// The compact labelled button of the message card and the check-in rows: an
// optional symbol and a label on a rounded fill, the accent fill with white
// text when primary, the surface with a border otherwise; at half opacity
// while disabled. The label is also the button's accessible name.
class SmallButton : public HandButton
{
    Q_OBJECT

public:
    SmallButton(const QString &label, const QString &icon, bool primary, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    QString icon() const { return icon_; }
    bool primary() const { return primary_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString icon_;
    bool primary_;
};
