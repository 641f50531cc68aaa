#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

#include <functional>

class KeyPanel;
class QPropertyAnimation;
class QWidget;

// The one quick-add window of the run. Its window is made on the first show
// and kept; every show installs fresh content from `content`, so nothing typed
// survives a hide. Fades in over 0.14 s and out over 0.12 s, at once under
// Reduce Motion.
class QuickAddPanel : public QObject
{
    Q_OBJECT

public:
    static constexpr int fadeInMs = 140;
    static constexpr int fadeOutMs = 120;

    // `content` builds the root view; called anew on every show.
    explicit QuickAddPanel(std::function<QWidget *()> content, QObject *parent = nullptr);
    ~QuickAddPanel() override;

    void show();
    // Fades out and removes a visible panel; nothing otherwise.
    void hide();
    // Hides a visible panel, else shows it: the hot key's action.
    void toggle();

    // Visible and not on its way out.
    bool isShown() const;
    // None before the first show.
    KeyPanel *panel() const { return m_panel; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void shown();
    void hidden();

private:
    void place();
    void fadeTo(qreal opacity, int durationMs, const QEasingCurve &curve);
    void stopFade();
    void finishHide();

    std::function<QWidget *()> m_makeContent;
    KeyPanel *m_panel = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QPropertyAnimation> m_fade;
    bool m_hiding = false;
};
