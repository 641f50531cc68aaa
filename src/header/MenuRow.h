#pragma once

#include "HandButton.h"

class QHBoxLayout;

// A full-width row of a drop-down menu: its content in a line, the whole
// row clickable, filled while the pointer is over it or it has the keyboard
// focus. A disabled row is drawn at half opacity, never filled and ignores
// clicks.
class MenuRow : public HandButton
{
    Q_OBJECT

public:
    explicit MenuRow(bool disabled, QWidget *parent = nullptr);

    // Where the row's content goes (spacing 8, vertically centred).
    QHBoxLayout *line() const { return m_line; }
    bool highlighted() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_line;
};
