#include "MenuBarPopover.h"

#include "Session.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

MenuBarPopover::MenuBarPopover(const AppEnvironment &environment, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_session(environment.session)
{
    setObjectName(QStringLiteral("MenuBarPopover"));
    setProperty("mirvonPanel", true);
    withSessionEnvironment(this, environment);
    setFixedWidth(340);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *title = new QLabel(QStringLiteral("Mirvon"));
    title->setTextFormat(Qt::PlainText);
    QFont big = title->font();
    big.setPixelSize(17);
    big.setBold(true);
    title->setFont(big);
    m_summary = new QLabel;
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(m_summary);
    auto *open = new QPushButton(QStringLiteral("Open Mirvon"));
    auto *updates = new QPushButton(QStringLiteral("Check for Updates…"));
    auto *quit = new QPushButton(QStringLiteral("Quit Mirvon"));
    for (QPushButton *b : {open, updates, quit}) {
        b->setCursor(Qt::PointingHandCursor);
        layout->addWidget(b);
    }
    connect(open, &QPushButton::clicked, this, [this] { hide(); Q_EMIT openMainRequested(); });
    connect(updates, &QPushButton::clicked, this, [this] { hide(); Q_EMIT checkForUpdatesRequested(); });
    connect(quit, &QPushButton::clicked, this, &MenuBarPopover::quitRequested);
    connect(m_session->tasks(), &TaskPort::changed, this, &MenuBarPopover::refresh);
    connect(m_session->inbox(), &MessagePort::changed, this, &MenuBarPopover::refresh);
    refresh();
}

void MenuBarPopover::refresh()
{
    TaskPort *tasks = m_session->tasks();
    const int due = tasks->overdueCount() + tasks->todayCount();
    QString text = tasks->loaded() ? QString::number(due) + (due == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"))
                                         + QStringLiteral(" for today")
                                   : QStringLiteral("Loading…");
    const int messages = m_session->inbox()->messageCount();
    if (messages > 0)
        text += QStringLiteral(" · ") + QString::number(messages)
                + (messages == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
    m_summary->setText(text);
}

QPoint MenuBarPopover::anchorFor(const QRect &icon, const QSize &size, const QRect &screen)
{
    const bool below = icon.center().y() < screen.center().y();
    int x = icon.center().x() - size.width() / 2;
    int y = below ? icon.bottom() + 1 + 4 : icon.top() - 4 - size.height();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void MenuBarPopover::showUnder(const QRect &iconGeometry)
{
    adjustSize();
    QScreen *screen = QGuiApplication::screenAt(iconGeometry.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(anchorFor(iconGeometry, size(), screen->availableGeometry()));
    show();
    raise();
    activateWindow();
}
