#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// What the main window shows while no member is signed in: the logo, one
// sentence and "Sign in", which asks for the sign-in window.
class SignedOutPlaceholder : public QWidget
{
    Q_OBJECT

public:
    static inline const QString sentence = QStringLiteral("You're signed out.");

    explicit SignedOutPlaceholder(std::function<void()> openSignIn, QWidget *parent = nullptr);

    QPushButton *signInButton() const { return button_; }

private:
    QPushButton *button_;
};
