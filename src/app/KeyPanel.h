#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// The floating window of quick add: frameless, above other windows (a
// dialog on Wayland), moved by dragging its background (by the window manager
// where it can), its corners rounded (cut by a window mask where no
// compositing manager shows the transparent ones). It runs onLostKey when it
// stops being the active window and when Esc is pressed inside it.
class KeyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit KeyPanel(QWidget *parent = nullptr);

    std::function<void()> onLostKey;

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr qreal cornerRadius = 12;
    // The rounded outline, or a mask of it when transparency would show black.
    void updateMask();

    bool m_wasActive = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
