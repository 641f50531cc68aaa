/*
 * Draws the greeting card: a badge with a symbol for the hour, a greeting using the member's first
 * name, an open and due summary, a draft line, and a button that toggles a popover with the draft.
 * Every input (counts, draft, sign-in changes and the minute timer) goes through refresh. refresh
 * rewrites only the labels whose text differs, and when something changed it calls the entrance
 * helper's contentChanged. It also re-arms a single-shot timer for the next minute boundary. The
 * popover is created once; its content is built on each open and thrown away on dismissal.
 */
#include "DayPlanCard.h"

#include "AuthService.h"
#include "Clock.h"
#include "EnterOnAppear.h"
#include "Greeting.h"
#include "HandButton.h"
#include "Icons.h"
#include "MirvonPopover.h"
#include "Painting.h"
#include "PlainText.h"
#include "PopoverWindow.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The muted ink a shade darker: on the card's warm gradient the plain muted
// role falls under 4.5:1.
QColor cardMuted() { return Theme::muted().darker(125); }

QLabel *text(const QFont &font, const QColor &color)
{
    QLabel *label = PlainText::label(QString(), font, color);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// The round badge with the hour's symbol and its soft orange shadow.
QPixmap iconBadge(const QString &symbol)
{
    constexpr int side = 48, margin = 8;
    constexpr qreal ratio = 2.0;
    // 48 plus two 8-pixel margins gives 64 logical pixels, which is 128 by 128 device pixels at
    // ratio 2.
    QPixmap pixmap(QSize(side + 2 * margin, side + 2 * margin) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(margin, margin, side, side);
    // Shadow: orange at 0.35, radius 8, 3 down, as a few widening rings.
    for (int i = 8; i >= 1; --i) {
        // From the largest ring (i = 8) to the smallest (i = 1), the alpha rises from int(89.25 /
        // 9 / 4) = 2 to int(89.25 * 8 / 9 / 4) = 19. The rings are stacked, so the shadow is
        // darkest near the circle.
        QColor shade(255, 140, 0, int(0.35 * 255 * (9 - i) / 9.0 / 4));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // Ring i grows by i/2 on each side; at i = 8 that is 4 pixels, and with the 3-pixel drop
        // it still fits the 8-pixel margin.
        p.drawEllipse(circle.translated(0, 3).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
    }
    QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
    fill.setColorAt(0, Theme::hslColor(32, 95, 60));
    fill.setColorAt(1, Theme::hslColor(20, 90, 55));
    p.setBrush(fill);
    p.drawEllipse(circle);
    Icons::paint(p, symbol, Qt::white, QRectF(circle.center() - QPointF(11, 11), QSizeF(22, 22)));
    return pixmap;
}

// The locale's short time without seconds: hour, minute and any AM/PM marker.
QString clockFormat()
{
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    // Removes ":ss", ":s", ".ss" or ".s", so "h:mm:ss AP" becomes "h:mm AP".
    format.remove(seconds);
    return format;
}

} // namespace

DayPlanCard::DayPlanCard(AuthService *auth, CheckInFactory checkIn, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_checkIn(std::move(checkIn))
{
    // The content sits in its own column widget, which is what the entrance helper is attached to.
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 22, 14, 22);
    layout->setSpacing(6);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(column);

    m_icon = new QLabel;
    m_icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_greeting = text(Theme::interFont(22, QFont::Bold), Theme::ink());
    m_greeting->setObjectName(QStringLiteral("greeting"));
    layout->addWidget(m_greeting);
    m_summary = text(Theme::interFont(14), cardMuted());
    m_summary->setObjectName(QStringLiteral("summary"));
    layout->addWidget(m_summary);
    QColor lineInk = Theme::ink();
    lineInk.setAlphaF(0.85);
    m_line = text(Theme::interFont(13), lineInk);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setWordWrap(true);
    layout->addWidget(m_line);

    m_button = new HandButton;
    m_button->setObjectName(QStringLiteral("draftButton"));
    m_button->setFocusPolicy(Qt::TabFocus);
    auto *label = new QWidget;
    label->setObjectName(QStringLiteral("face"));
    label->setAttribute(Qt::WA_StyledBackground);
    label->setStyleSheet(QStringLiteral("#face { background: %1; border-radius: 6px; }").arg(Theme::accent().name()));
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(6);
    auto *sparkles = new QLabel;
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Qt::white, 11, 2.0));
    row->addWidget(sparkles);
    m_buttonText = text(Theme::interFont(13, QFont::Medium), Qt::white);
    row->addWidget(m_buttonText);
    m_button->setContent(label);
    // The focus ring is painted by the card, outside the button, so the card watches the button's
    // focus changes.
    m_button->installEventFilter(this);
    layout->addSpacing(6);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    m_enter = EnterOnAppear::attach(column, 50, 10);

    m_clock = text(Theme::interFont(12, QFont::Medium), cardMuted());
    m_clock->setObjectName(QStringLiteral("clock"));
    // The clock is a child of the card but is in no layout; refresh and resizeEvent place it 14
    // pixels from the top and right edges.
    m_clock->setParent(this);

    connect(m_button, &QAbstractButton::clicked, this, &DayPlanCard::toggleDraft);
    // The clock, greeting and symbol move on at each new minute.
    m_minute = new QTimer(this);
    // Single-shot because refresh re-arms it each time with the time left in the current minute.
    m_minute->setSingleShot(true);
    connect(m_minute, &QTimer::timeout, this, &DayPlanCard::refresh);
    connect(m_auth, &AuthService::userChanged, this, &DayPlanCard::refresh);
    connect(m_auth, &AuthService::mockChanged, this, &DayPlanCard::refresh);
    refresh();
}

void DayPlanCard::setCounts(int open, int planned, int done)
{
    m_open = open;
    m_planned = planned;
    m_done = done;
    refresh();
}

void DayPlanCard::setDraft(const std::optional<MirvonDraft> &draft)
{
    m_draft = draft;
    refresh();
}

std::optional<QString> DayPlanCard::firstName(const std::optional<QString> &displayName)
{
    if (!displayName)
        return std::nullopt;
    // "  Ada Lovelace" gives "Ada"; a name made only of spaces gives nullopt, just like a missing
    // one.
    const QStringList words = displayName->split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return words.first();
}

QString DayPlanCard::summaryLine(int open, int planned)
{
    // Examples: (3, 0) gives "3 open, nothing due today"; (1, 2) gives "1 open, 2 due today".
    const QString openPart = open == 1 ? QStringLiteral("1 open") : QString::number(open) + QStringLiteral(" open");
    QString duePart;
    if (planned == 0)
        duePart = QStringLiteral("nothing due today");
    else if (planned == 1)
        duePart = QStringLiteral("1 due today");
    else
        duePart = QString::number(planned) + QStringLiteral(" due today");
    return openPart + QStringLiteral(", ") + duePart;
}

QString DayPlanCard::greetingSymbol(int hour)
{
    // The bands are 5–11, 12–16 and 17–21; every other hour, 22 through 4, gets the moon.
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("sunrise");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("cup.and.saucer");
    if (hour >= 17 && hour <= 21)
        return QStringLiteral("sunset");
    return QStringLiteral("moon.stars");
}

void DayPlanCard::refresh()
{
    const QDateTime now = Clock::now().toLocalTime();
    const QString symbol = greetingSymbol(now.time().hour());
    bool changed = false;
    // The badge is repainted only when the hour crosses into another band.
    if (symbol != m_symbol) {
        m_symbol = symbol;
        m_icon->setPixmap(iconBadge(symbol));
        changed = true;
    }
    // Each label is set only when its text differs, so changed stays false when a refresh brings
    // nothing new.
    const auto show = [&changed](QLabel *label, const QString &text) {
        if (label->text() != text) {
            label->setText(text);
            changed = true;
        }
    };
    show(m_greeting, Greeting::greeting(firstName(m_auth->displayName()), now));
    show(m_summary, summaryLine(m_open, m_planned));
    show(m_line, m_draft ? draftLine : noDraftLine);
    show(m_buttonText, m_draft ? draftButton : noDraftButton);
    if (changed)
        m_enter->contentChanged();
    // Set on every refresh, so the accessible name always matches the visible button text.
    m_button->setAccessibleName(m_buttonText->text());
    m_clock->setText(QLocale::system().toString(now.time(), clockFormat()));
    m_clock->adjustSize();
    m_clock->move(width() - 14 - m_clock->width(), 14);
    // At 10:41:23.400 this is 60000 - 23400 = 36600 ms, so the next refresh lands on 10:42:00.
    m_minute->start(60000 - (now.time().second() * 1000 + now.time().msec()));
}

QString DayPlanCard::greetingText() const { return m_greeting->text(); }
QString DayPlanCard::summaryText() const { return m_summary->text(); }
QString DayPlanCard::lineText() const { return m_line->text(); }
QString DayPlanCard::buttonText() const { return m_buttonText->text(); }

bool DayPlanCard::isDraftOpen() const
{
    return m_popover && m_popover->isVisible();
}

void DayPlanCard::closeDraft()
{
    if (isDraftOpen())
        m_popover->close();
}

void DayPlanCard::enterAgain()
{
    m_enter->reset();
}

void DayPlanCard::toggleDraft()
{
    if (isDraftOpen()) {
        m_popover->close();
        return;
    }
    if (!m_popover) {
        // Parented to the button. The dismissed handler detaches the content and schedules its
        // deletion, so each open builds a new MirvonPopover from the current draft.
        m_popover = new PopoverWindow(m_button);
        connect(m_popover, &PopoverWindow::dismissed, this, [this] {
            // The content goes with the popover; the next open builds it afresh.
            if (m_popoverContent) {
                m_popoverContent->setParent(nullptr);
                m_popoverContent->deleteLater();
                m_popoverContent = nullptr;
            }
        });
    }
    // Without a check-in factory the popover gets nullptr.
    m_popoverContent = new MirvonPopover(m_draft, m_checkIn ? m_checkIn() : nullptr);
    m_popover->content()->addWidget(m_popoverContent);
    m_popover->open();
}

void DayPlanCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the clock pinned to the top-right corner as the card's width changes.
    m_clock->move(width() - 14 - m_clock->width(), 14);
}

void DayPlanCard::paintEvent(QPaintEvent *)
{
    // The wash is kept as a picture: the entrance repaints the card on
    // every frame, and two gradients over the whole card are the dear part.
    const qreal dpr = devicePixelRatioF();
    // The picture is rebuilt only when the card's size or the screen's pixel ratio changes.
    if (m_wash.isNull() || m_wash.deviceIndependentSize() != QSizeF(size()) || m_wash.devicePixelRatio() != dpr) {
        m_wash = QPixmap((QSizeF(size()) * dpr).toSize());
        m_wash.setDevicePixelRatio(dpr);
        m_wash.fill(Qt::transparent);
        QPainter w(&m_wash);
        w.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect());
        const QPainterPath shape = Painting::roundedRect(card, Theme::radius);
        QLinearGradient wash(card.topLeft(), card.topRight());
        wash.setColorAt(0, Theme::hslColor(210, 60, 96));
        wash.setColorAt(1, Theme::hslColor(30, 90, 95));
        w.fillPath(shape, wash);
        // The orange glow is centred 80 percent of the way across the top edge and fades out over
        // 260 pixels.
        QRadialGradient glow(QPointF(card.left() + 0.8 * card.width(), card.top()), 260);
        glow.setColorAt(0, QColor(255, 165, 0, int(0.28 * 255)));
        glow.setColorAt(1, QColor(255, 165, 0, 0));
        w.fillPath(shape, glow);
        w.setPen(QPen(Theme::border(), 1));
        w.setBrush(Qt::NoBrush);
        // The border is inset half a pixel with a radius half a pixel smaller, so the 1-pixel line
        // stays crisp and runs parallel to the fill's edge.
        w.drawPath(Painting::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius - 0.5));
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_wash);
    p.setRenderHint(QPainter::Antialiasing);

    // The keyboard focus ring of the draft button.
    if (m_button->hasFocus()) {
        // The button's geometry is in the column's coordinates; adding the column's position maps
        // it into the card's.
        const QRectF face = QRectF(m_button->geometry()).translated(m_button->parentWidget()->pos());
        p.setPen(QPen(Theme::accent(), 1.5));
        p.drawPath(Painting::roundedRect(face.adjusted(-2.5, -2.5, 2.5, 2.5), 8));
    }
}

bool DayPlanCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed; it still goes on to the button.
    return QWidget::eventFilter(watched, event);
}
