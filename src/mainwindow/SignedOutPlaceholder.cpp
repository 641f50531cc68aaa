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
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::interFont(14, QFont::Medium));
    column->addWidget(label, 0, Qt::AlignHCenter);
    button_ = new QPushButton(QStringLiteral("Sign in"), this);
    button_->setDefault(true);
    HandCursor::apply(button_);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(button_, &QPushButton::clicked, this, [openSignIn = std::move(openSignIn)] {
        if (openSignIn)
            openSignIn();
    });
}
