#pragma once

#include <QWidget>

class QVBoxLayout;

// A window that drops down below the button that opened it, inside the
// screen, on the card surface with a border. A click outside it closes it,
// as Esc does; dismissed() follows every close.
class PopoverWindow : public QWidget
{
    Q_OBJECT

public:
    // Owned by the anchor, which it opens under.
    explicit PopoverWindow(QWidget *anchor);

    QVBoxLayout *content() const { return m_content; }
    // Below the anchor (above it when there is no room), inside its screen.
    void open();

    static QPoint placedBelow(const QRect &anchor, const QSize &size, const QRect &screen);

Q_SIGNALS:
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_anchor;
    QVBoxLayout *m_content;
};
