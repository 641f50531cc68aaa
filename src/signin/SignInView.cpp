#include "SignInView.h"

#include "AccessibleAlert.h"
#include "AppConfig.h"
#include "AuthService.h"
#include "BusySpinner.h"
#include "KeyboardReach.h"
#include "Motion.h"
#include "SignInLook.h"

#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SignInLook;

namespace {

constexpr int kFormWidth = 320;
constexpr int kPadding = 24;
constexpr int kControlHeight = 30;
// The corner radius of the buttons' style sheets.
constexpr int kButtonRadius = 6;

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The narrowest width at which `text` takes no more lines than at `room`:
// the lines come out of even length, and no word is left alone on the last.
int balancedWidth(const QString &text, const QFont &font, int room)
{
    const QFontMetrics metrics(font);
    auto lines = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() / metrics.lineSpacing();
    };
    const int wanted = lines(room);
    int low = 1, high = room;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (lines(mid) <= wanted)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

QString fieldStyle()
{
    // No text colour here: a style sheet colour also sets the placeholder to
    // half of it, which does not read; the palette gives both instead.
    return QStringLiteral("QLineEdit { background: #ffffff; border: 1px solid %1;"
                          " border-radius: 6px; padding: 0 8px; }"
                          "QLineEdit:focus { border: 1px solid %2; }")
        .arg(css(border()), css(accent()));
}

QLineEdit *field(const QString &placeholder, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // The field has no label beside it: its placeholder is its name.
    edit->setAccessibleName(placeholder);
    edit->setFixedHeight(kControlHeight);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, ink());
    palette.setColor(QPalette::PlaceholderText, muted());
    edit->setPalette(palette);
    edit->setStyleSheet(fieldStyle());
    edit->setFocusPolicy(Qt::StrongFocus);
    return edit;
}

} // namespace

SignInView::SignInView(AuthService &auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    setFont(bodyFont());
    setFixedWidth(kFormWidth);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Sign in"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(16);
    stack->addLayout(buildHeader());
    stack->addLayout(buildActions());
    buildStatus(stack);
    buildWebLink(stack);

    setTabOrder(m_google, m_useEmail);
    setTabOrder(m_useEmail, m_email);
    setTabOrder(m_email, m_password);
    setTabOrder(m_password, m_signIn);
    setTabOrder(m_signIn, m_webLink);

    connect(&m_auth, &AuthService::busyChanged, this, &SignInView::refresh);
    connect(&m_auth, &AuthService::errorChanged, this, &SignInView::refresh);
    refresh();
}

QLayout *SignInView::buildHeader()
{
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 8, 0, 0);
    header->setSpacing(6);
    header->addWidget(plainLabel("Welcome back", fraunces(26), ink(), this));
    QLabel *help = plainLabel("Sign in with the account you use on the web.", inter(13), muted(), this);
    help->setObjectName("helpLine");
    help->setFixedWidth(balancedWidth(help->text(), help->font(), kFormWidth - 2 * kPadding) + 1);
    header->addWidget(help, 0, Qt::AlignHCenter);
    return header;
}

QLayout *SignInView::buildActions()
{
    auto *actions = new QVBoxLayout;
    actions->setSpacing(10);

    m_google = new QPushButton("Continue with Google", this);
    m_google->setObjectName("googleButton");
    m_google->setFont(inter(13, QFont::Medium));
    m_google->setIcon(QIcon(symbol("globe", Qt::white, 16, devicePixelRatioF())));
    m_google->setFixedHeight(kControlHeight);
    m_google->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: #ffffff; border: none; border-radius: 6px; padding: 0 12px; }"
        "QPushButton:pressed { background: %2; }"
        "QPushButton:disabled { background: %3; }")
        .arg(css(accent()), css(accent().darker(115)), css(QColor(accent().red(), accent().green(), accent().blue(), 110))));
    setHandCursor(m_google);
    // A style sheet button is drawn by the sheet, not the theme: its
    // keyboard ring is laid over it.
    KeyboardReach::enable(m_google, kButtonRadius, KeyboardReach::Fill::accent);
    connect(m_google, &QPushButton::clicked, this, &SignInView::continueWithGoogle);
    actions->addWidget(m_google);

    m_useEmail = new QPushButton("Use email instead", this);
    m_useEmail->setObjectName("useEmailButton");
    m_useEmail->setFont(inter(12.5));
    m_useEmail->setFlat(true);
    m_useEmail->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }"
                                             "QPushButton:pressed { color: %2; }")
                                  .arg(css(accent()), css(accent().darker(130))));
    setHandCursor(m_useEmail);
    KeyboardReach::enable(m_useEmail, kButtonRadius);
    connect(m_useEmail, &QPushButton::clicked, this, &SignInView::showEmailForm);
    actions->addWidget(m_useEmail, 0, Qt::AlignHCenter);

    actions->addWidget(buildEmailForm());
    return actions;
}

QWidget *SignInView::buildEmailForm()
{
    m_emailForm = new QWidget(this);
    auto *form = new QVBoxLayout(m_emailForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    m_email = field("Email", "emailField", m_emailForm);
    m_password = field("Password", "passwordField", m_emailForm);
    m_password->setEchoMode(QLineEdit::Password);
    m_signIn = new QPushButton("Sign in", m_emailForm);
    m_signIn->setObjectName("signInButton");
    m_signIn->setFont(inter(13, QFont::Medium));
    m_signIn->setFixedHeight(kControlHeight);
    m_signIn->setStyleSheet(QStringLiteral(
        "QPushButton { background: #ffffff; color: %1; border: 1px solid %2; border-radius: 6px; }"
        "QPushButton:pressed { background: %3; }"
        "QPushButton:disabled { color: %4; }")
        .arg(css(ink()), css(border()), css(border()), css(muted())));
    setHandCursor(m_signIn);
    KeyboardReach::enable(m_signIn, kButtonRadius);
    form->addWidget(m_email);
    form->addWidget(m_password);
    form->addWidget(m_signIn);

    // Return in the e-mail field only moves on; Return in the password field
    // sends whatever the fields hold.
    connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(Qt::OtherFocusReason); });
    connect(m_password, &QLineEdit::returnPressed, this, &SignInView::submit);
    connect(m_signIn, &QPushButton::clicked, this, &SignInView::submit);
    connect(m_email, &QLineEdit::textChanged, this, &SignInView::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &SignInView::refresh);
    return m_emailForm;
}

void SignInView::buildStatus(QVBoxLayout *stack)
{
    m_spinner = new BusySpinner(this);
    m_spinner->setObjectName("spinner");
    stack->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_error = plainLabel(QString(), smallFont(), errorInk(), this);
    m_error->setObjectName("errorBox");
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextInteractionFlags(Qt::NoTextInteraction);
    AccessibleAlert::mark(m_error);
    m_error->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 8px; }")
                               .arg(css(errorInk()), css(errorFill())));
    stack->addWidget(m_error);
}

void SignInView::buildWebLink(QVBoxLayout *stack)
{
    m_webLink = new QPushButton("No account yet? Start on the web", this);
    m_webLink->setObjectName("webLink");
    m_webLink->setFont(smallFont());
    m_webLink->setFlat(true);
    m_webLink->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                 .arg(css(accent())));
    setHandCursor(m_webLink);
    KeyboardReach::enable(m_webLink, kButtonRadius);
    connect(m_webLink, &QPushButton::clicked, this, &SignInView::openWebApp);
    stack->addWidget(m_webLink, 0, Qt::AlignHCenter);
}

void SignInView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form opens with no field focused: hold the focus on the form itself,
    // so activating the window does not hand it to the first field.
    if (!m_shownOnce) {
        m_shownOnce = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void SignInView::refresh()
{
    // Whether the configuration names a Google client id is read afresh each
    // time, never kept. An empty one still shows the button: pressing it
    // tells the member that Google sign-in is not set up.
    const bool google = AppConfig::current().oauthClientId.has_value();
    const bool busy = m_auth.busy();
    m_google->setVisible(google);
    m_google->setEnabled(!busy);
    m_useEmail->setVisible(google && !m_showEmail);
    m_emailForm->setVisible(m_showEmail || !google);
    m_signIn->setEnabled(!busy && !m_email->text().isEmpty() && !m_password->text().isEmpty());
    m_spinner->setVisible(busy);
    const QString message = m_auth.errorText();
    const bool changed = message != m_error->text();
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    if (changed)
        AccessibleAlert::announce(m_error);
}

void SignInView::showEmailForm()
{
    if (m_showEmail)
        return;
    m_showEmail = true;
    refresh();
    // A short ease-out fade; it is part of the form, so it runs under reduced motion too.
    auto *effect = new QGraphicsOpacityEffect(m_emailForm);
    effect->setOpacity(0);
    m_emailForm->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", m_emailForm);
    fade->setDuration(150);
    fade->setEasingCurve(Motion::easeOutCurve());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, m_emailForm, [this] { m_emailForm->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    m_email->setFocus(Qt::OtherFocusReason);
}

void SignInView::submit()
{
    // Checks nothing: the button guards empty fields, Return in the password field does not.
    m_auth.signIn(m_email->text(), m_password->text());
}

void SignInView::continueWithGoogle()
{
    m_auth.signInWithGoogle(anchorWindow());
}

QWidget *SignInView::anchorWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->windowType() != Qt::Desktop)
            return widget;
    }
    return nullptr;
}

void SignInView::keyPressEvent(QKeyEvent *event)
{
    // "Sign in" is the default button: Return that no control took presses it.
    // The two fields act on Return themselves and pass the key on; it stops here.
    const bool fromField = focusWidget() == m_email || focusWidget() == m_password;
    if (fromField && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && m_signIn->isVisible() && m_signIn->isEnabled()) {
        m_signIn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SignInView::openWebApp()
{
    const QUrl url = AppConfig::current().webAppUrl;
    // Only web links leave the app; a broken setting opens nothing.
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http"))
        QDesktopServices::openUrl(url);
    else
        qWarning("The web app address in the configuration is not an http(s) URL.");
}
