#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;
class AuthService;
class SignInView;

// The sign-in window: the brand panel beside the sign-in form, 720 x 460,
// without a title bar (Esc or the drawn close button closes it, dragging the
// background moves it). Each time it is shown it centres itself on its screen,
// comes to the front and starts with a new, empty form. It asks to be dismissed once a member becomes
// signed in; a member already signed in when it opens does not close it.
class SignInWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 460;
    // The window's drawn edge, a pixel wide all round.
    static constexpr int edge = 1;
    static QColor edgeColor();
    // Closes a window by its id; the window router's action.
    using DismissWindow = std::function<void(const QString &id)>;

    // Without `dismissWindow` the window closes itself.
    explicit SignInWindow(AuthService &auth, DismissWindow dismissWindow = {}, QWidget *parent = nullptr);

    SignInView *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void signedInChanged();

    AuthService &m_auth;
    DismissWindow m_dismissWindow;
    bool m_signedIn;
    SignInView *m_form;
    QHBoxLayout *m_row;
    QToolButton *m_close;
};
