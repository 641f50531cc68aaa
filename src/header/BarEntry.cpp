/*
 * Builds one top-bar entry from a symbol and a title, in full bar ink for the current page and 75
 * percent for links. The current entry adds a hidden count badge, which setCount shows and fills,
 * and gives up focus, clicks and the hand cursor. A link entry takes Tab focus and gets a tooltip.
 * paintEvent gives the current entry a constant light fill and draws a focus ring only for a
 * focused link.
 */
#include "BarEntry.h"

#include "HandCursor.h"
#include "Icons.h"
#include "Painting.h"
#include "PlainText.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QColor ink(qreal opacity)
{
    QColor color = Theme::barInk();
    color.setAlphaF(opacity);
    return color;
}

} // namespace

BarEntry::BarEntry(Kind kind, const QString &symbol, const QString &title, QWidget *parent)
    : HandButton(parent), m_kind(kind), m_title(title)
{
    const QColor color = kind == Kind::current ? ink(1.0) : ink(0.75);
    auto *label = new QWidget;
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(9, 5, 9, 5);
    row->setSpacing(5);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(symbol, color, 11, 2.0));
    row->addWidget(icon);
    row->addWidget(PlainText::label(title, Theme::interFont(12, QFont::Medium), color));
    setAccessibleName(title);

    if (kind == Kind::current) {
        m_badge = new QLabel;
        m_badge->setObjectName(QStringLiteral("badge"));
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setFont(Theme::interFont(10, QFont::DemiBold));
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 7px;"
                                              " padding: 1px 5px; }")
                                   .arg(Theme::accent().name()));
        m_badge->hide();
        row->addWidget(m_badge);
        // The current page is no control: no clicks, no hand, no focus.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Deletes the direct HandCursor child of the button; unsetCursor then lets the parent's
        // cursor show through.
        delete findChild<HandCursor *>(QString(), Qt::FindDirectChildrenOnly);
        unsetCursor();
    } else {
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Opens on the web"));
    }
    setContent(label);
}

void BarEntry::setCount(int count)
{
    if (!m_badge)
        return;
    // A count of zero or less hides the badge and clears its text.
    m_badge->setVisible(count >= 1);
    m_badge->setText(count >= 1 ? QString::number(count) : QString());
    // The minimum width equals the height, so a one-digit badge is never narrower than it is tall.
    m_badge->setMinimumWidth(m_badge->sizeHint().height());
    // For example, a count of 3 is read out as the title followed by ", 3 due".
    setAccessibleName(count >= 1 ? m_title + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" due")
                                 : m_title);
}

QString BarEntry::badgeText() const
{
    // isHidden follows only setVisible; isVisible would also be false while the entry itself is
    // off screen.
    return m_badge && !m_badge->isHidden() ? m_badge->text() : QString();
}

void BarEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_kind == Kind::current)
        p.fillPath(Painting::roundedRect(QRectF(rect()), 6), QColor(255, 255, 255, 26));
    else if (hasFocus()) {
        // A light ring: the accent reads too dark on the bar.
        p.fillPath(Painting::roundedRect(QRectF(rect()), 6), QColor(255, 255, 255, 18));
        p.setPen(QPen(Theme::barInk(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Painting::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5));
    }
}
