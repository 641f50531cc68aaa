#include "SignInWindow.h"

#include "BrandPanel.h"
#include "AuthService.h"
#include "SignInLook.h"
#include "SignInView.h"
#include "WindowIds.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

using namespace SignInLook;

SignInWindow::SignInWindow(AuthService &auth, DismissWindow dismissWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_auth(auth), m_dismissWindow(std::move(dismissWindow)),
      m_signedIn(auth.isSignedIn())
{
    setWindowTitle("Sign in to Mirvon");
    setFixedSize(kWidth, kHeight);
    // Clicks on the background take the focus, so no field has it when the window opens.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background());
    palette.setColor(QPalette::WindowText, ink());
    setPalette(palette);

    m_row = new QHBoxLayout(this);
    // Room for the edge paintEvent draws: without a title bar, it is what
    // sets the window apart from one under it.
    m_row->setContentsMargins(edge, edge, edge, edge);
    m_row->setSpacing(0);
    m_row->addWidget(new BrandPanel(this));
    m_form = new SignInView(auth, this);
    m_row->addWidget(m_form, 1, Qt::AlignCenter);

    m_close = new QToolButton(this);
    m_close->setObjectName("closeButton");
    m_close->setText(QString(QChar(0x2715)));
    m_close->setToolTip("Close");
    // Read as "Close", not as the cross it shows; Tab reaches it as the
    // form's last stop.
    m_close->setAccessibleName("Close");
    m_close->setFocusPolicy(Qt::TabFocus);
    m_close->setFixedSize(24, 24);
    m_close->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 12px; background: transparent; }"
                                          "QToolButton:hover { background: %2; }")
                               .arg(css(muted()), css(border())));
    setHandCursor(m_close);
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);

    // The member is republished on every change of who is signed in.
    connect(&m_auth, &AuthService::userChanged, this, &SignInWindow::signedInChanged);
}

void SignInWindow::signedInChanged()
{
    const bool now = m_auth.isSignedIn();
    const bool becameSignedIn = now && !m_signedIn;
    m_signedIn = now;
    if (!becameSignedIn)
        return;
    if (m_dismissWindow)
        m_dismissWindow(WindowIds::signIn);
    else
        close();
}

void SignInWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Only a change after this opening closes the window.
    m_signedIn = m_auth.isSignedIn();
    restyle();
}

void SignInWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // The window may be kept and shown again: the next opening gets a new form
    // (empty fields, e-mail form folded, nothing focused). The old one may be
    // on the call stack, so it goes later.
    auto *fresh = new SignInView(m_auth, this);
    m_row->replaceWidget(m_form, fresh);
    m_form->hide();
    m_form->deleteLater();
    m_form = fresh;
}

void SignInWindow::restyle()
{
    // Every opening puts the window back at its size, in the middle of its
    // screen, in front, with the keyboard.
    setFixedSize(kWidth, kHeight);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

QColor SignInWindow::edgeColor()
{
    QColor color = ink();
    color.setAlphaF(0.4f);
    return color;
}

void SignInWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(edgeColor());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SignInWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SignInWindow::mousePressEvent(QMouseEvent *event)
{
    // There is no title bar: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SignInWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - m_close->width() - 10, 10);
    m_close->raise();
}
