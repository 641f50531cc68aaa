/*
 * Centres the brand mark, the signed-out sentence and a default Sign in button in a column between
 * two stretches. A click on the button runs the callback it was given.
 */
#include "SignedOutPlaceholder.h"

#include "BrandMark.h"
#include "HandCursor.h"
#include "Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SignedOutPlaceholder::SignedOutPlaceholder(std::function<void()> openSignIn, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(new BrandMark(40, this), 0, Qt::AlignHCenter);
    auto *label = new QLabel(sentence, this);
    // PlainText keeps the sentence from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::interFont(14, QFont::Medium));
    column->addWidget(label, 0, Qt::AlignHCenter);
    button_ = new QPushButton(QStringLiteral("Sign in"), this);
    button_->setDefault(true);
    // The prominent form: white on the accent.
    button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                          " padding: 5px 14px; font-weight: 500; }"
                                          "QPushButton:pressed { background: %2; }")
                               .arg(Theme::accent().name(), Theme::accent().darker(115).name()));
    HandCursor::apply(button_);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch();
    // The callback is moved into the handler and may be empty, so it is checked before each call.
    connect(button_, &QPushButton::clicked, this, [openSignIn = std::move(openSignIn)] {
        if (openSignIn)
            openSignIn();
    });
}
