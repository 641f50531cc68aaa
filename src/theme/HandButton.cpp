/*
 * A button whose look comes from a content widget or a subclass: pressed and released signals
 * switch a dimming effect on the content, and size and height-for-width questions go to the layout
 * or the content.
 */
#include "HandButton.h"

#include "HandCursor.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QVBoxLayout>

HandButton::HandButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    HandCursor::apply(this);
    connect(this, &QAbstractButton::pressed, this, &HandButton::updatePressedLook);
    connect(this, &QAbstractButton::released, this, &HandButton::updatePressedLook);
}

void HandButton::setContent(QWidget *content)
{
    content_ = content;
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(content);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->setFocusPolicy(Qt::NoFocus);
}

void HandButton::updatePressedLook()
{
    if (content_) {
        if (isDown()) {
            // A new effect on each press; setting a null effect on release lets Qt delete it.
            dim_ = new QGraphicsOpacityEffect(content_);
            dim_->setOpacity(0.7);
            content_->setGraphicsEffect(dim_);
        } else if (dim_) {
            content_->setGraphicsEffect(nullptr);
            dim_ = nullptr;
        }
    }
    update();
}

QSize HandButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize HandButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

bool HandButton::hasHeightForWidth() const
{
    return content_ ? content_->hasHeightForWidth() : QAbstractButton::hasHeightForWidth();
}

int HandButton::heightForWidth(int width) const
{
    return content_ ? content_->heightForWidth(width) : QAbstractButton::heightForWidth(width);
}

// Must be defined because QAbstractButton's is pure virtual; the content or a subclass does the
// drawing.
void HandButton::paintEvent(QPaintEvent *) {}

void HandButton::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only the keypad modifier is allowed, as keypad Enter carries it; Return with Shift or Ctrl
    // goes to the base class.
    if (returnKey && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (isEnabled())
            click();
        // The key is consumed even when the button is disabled.
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool HandButton::hitButton(const QPoint &pos) const { return rect().contains(pos); }
