/*
 * Builds the row's padded horizontal content inside the button and paints a rounded muted fill
 * behind it only while highlighted.
 */
#include "MenuRow.h"

#include "Painting.h"
#include "Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

MenuRow::MenuRow(bool disabled, QWidget *parent) : HandButton(parent)
{
    // Tab focus only, so a click does not leave the row focused and still filled.
    setFocusPolicy(Qt::TabFocus);
    auto *content = new QWidget;
    m_line = new QHBoxLayout(content);
    m_line->setContentsMargins(8, 6, 8, 6);
    m_line->setSpacing(8);
    m_line->setAlignment(Qt::AlignVCenter);
    setContent(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (disabled) {
        setEnabled(false);
        // The effect sits on the content, so only the row's content is dimmed.
        auto *half = new QGraphicsOpacityEffect(content);
        half->setOpacity(0.5);
        content->setGraphicsEffect(half);
    }
}

bool MenuRow::highlighted() const
{
    return isEnabled() && (underMouse() || hasFocus());
}

void MenuRow::paintEvent(QPaintEvent *)
{
    if (!highlighted())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Painting::roundedRect(QRectF(rect()), 5), Theme::mutedBackground());
}
