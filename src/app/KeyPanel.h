#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// The floating window of quick add: frameless, above other windows, moved by
// dragging its background. It runs onLostKey when it stops being the active
// window and when Esc is pressed inside it.
class KeyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit KeyPanel(QWidget *parent = nullptr);

    std::function<void()> onLostKey;

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_wasActive = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
