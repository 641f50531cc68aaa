/*
 * Builds the account button of the top bar and the drop-down menu it opens. The constructor sets
 * the avatar and chevron as the button's content, creates the popover once, and connects sign-in
 * and org-store changes to refreshButton and rebuildMenu, so the menu content is rebuilt whenever
 * either source changes and again each time it opens. rebuildMenu replaces the whole content
 * widget with a new one. Row clicks go to selectOrg, openSettings or signOut, and each of these
 * closes the popover before acting. paintEvent draws the capsule only while the menu is open or
 * the button has focus.
 */
#include "AccountMenu.h"

#include "AuthService.h"
#include "Avatar.h"
#include "Divider.h"
#include "Icons.h"
#include "MenuRow.h"
#include "OrgBadge.h"
#include "OrgStore.h"
#include "Painting.h"
#include "PlainText.h"
#include "PopoverWindow.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One line of text that never widens the menu: elided to the width it gets.
QLabel *oneLine(const QString &value, const QFont &font, const QColor &color, int width)
{
    // The text is elided at the right to fit width pixels, but the accessible name keeps the full
    // value, so a screen reader hears it uncut.
    QLabel *label = PlainText::label(QFontMetrics(font).elidedText(value, Qt::ElideRight, width), font, color);
    label->setAccessibleName(value);
    return label;
}

QLabel *symbol(const QString &name, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(Icons::pixmap(name, color, size, 2.0));
    // The label is fixed at size by size, so a layout never stretches or squeezes the symbol's
    // cell.
    label->setFixedSize(size, size);
    return label;
}

// "Add account", "Settings" and "Sign out": the symbol in a 24-wide frame and the title.
MenuRow *itemRow(const QString &symbolName, const QString &title, bool disabled)
{
    auto *row = new MenuRow(disabled);
    auto *frame = new QWidget;
    // The 24-by-16 frame centres the 14-pixel symbol, so the titles of all three rows start at the
    // same x.
    frame->setFixedSize(24, 16);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(symbol(symbolName, 14, Theme::ink()), 0, Qt::AlignCenter);
    row->line()->addWidget(frame);
    row->line()->addWidget(PlainText::label(title, Theme::interFont(13), Theme::ink()));
    row->line()->addStretch();
    row->setAccessibleName(title);
    return row;
}

} // namespace

AccountMenu::AccountMenu(AuthService *auth, OrgStore *orgs, FaviconLoader *favicons, QWidget *parent)
    : HandButton(parent), m_auth(auth), m_orgs(orgs), m_favicons(favicons)
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Account"));
    setToolTip(QStringLiteral("Account"));
    auto *label = new QWidget;
    auto *layout = new QHBoxLayout(label);
    layout->setContentsMargins(5, 3, 5, 3);
    layout->setSpacing(4);
    // Starts with an empty name, which shows "?"; the refreshButton call at the end of the
    // constructor sets the real name.
    m_avatar = new Avatar(QString());
    layout->addWidget(m_avatar);
    QColor chevron = Theme::barInk();
    // The chevron is bar ink at 40 percent opacity, fainter than the avatar beside it.
    chevron.setAlphaF(0.4);
    layout->addWidget(symbol(QStringLiteral("chevron.up.chevron.down"), 8, chevron));
    setContent(label);

    m_menu = new PopoverWindow(this);
    // paintEvent depends on isOpen, so the button repaints when the popover goes away to drop its
    // open-state fill.
    connect(m_menu, &PopoverWindow::dismissed, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, &AccountMenu::toggleOpen);
    // A sign-in change renames the avatar and rebuilds the menu; an org change only rebuilds the
    // menu.
    connect(m_auth, &AuthService::userChanged, this, &AccountMenu::refreshButton);
    connect(m_auth, &AuthService::mockChanged, this, &AccountMenu::refreshButton);
    connect(m_orgs, &OrgStore::orgsChanged, this, &AccountMenu::rebuildMenu);
    connect(m_orgs, &OrgStore::selectedOrgIdChanged, this, &AccountMenu::rebuildMenu);
    refreshButton();
}

bool AccountMenu::isOpen() const
{
    return m_menu->isVisible();
}

QString AccountMenu::avatarName(const AuthService &auth)
{
    // A display name that is present but empty is still returned; Avatar::initials then turns it
    // into "?".
    if (const auto name = auth.displayName())
        return *name;
    if (const auto email = auth.email())
        return *email;
    return QStringLiteral("?");
}

void AccountMenu::refreshButton()
{
    m_avatar->setName(avatarName(*m_auth));
    rebuildMenu();
}

void AccountMenu::toggleOpen()
{
    if (isOpen()) {
        m_menu->close();
        return;
    }
    // Rebuilt right before opening so the menu shows the current state; update() then paints the
    // button's open-state capsule.
    rebuildMenu();
    m_menu->open();
    update();
}

void AccountMenu::selectOrg(const QString &orgId)
{
    // The menu is closed first, so the rebuild triggered by the store's change signal happens
    // while the menu is hidden.
    m_menu->close();
    // The store remembers the choice; the session moves the stores to it.
    m_orgs->setSelectedOrgId(orgId);
}

void AccountMenu::openSettings()
{
    m_menu->close();
    Q_EMIT settingsRequested();
}

void AccountMenu::signOut()
{
    m_menu->close();
    m_auth->signOut();
}

void AccountMenu::rebuildMenu()
{
    // The row being clicked may be inside the old content: let it go later.
    if (m_menuContent) {
        m_menuContent->hide();
        // Hiding the old content and detaching it from the popover takes it out of the layout at
        // once, so only the new content is laid out.
        m_menuContent->setParent(nullptr);
        m_menuContent->deleteLater();
    }
    m_menuContent = new QWidget;
    m_menuContent->setFixedWidth(menuWidth);
    auto *column = new QVBoxLayout(m_menuContent);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    // 256 minus the column's margins (4 + 4) minus the header's margins (10 + 10) leaves 228
    // pixels for text.
    constexpr int textWidth = menuWidth - 8 - 20;

    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(10, 8, 10, 8);
    headerLayout->setSpacing(1);
    QLabel *name = oneLine(m_auth->displayName().value_or(QStringLiteral("User")), Theme::interFont(13, QFont::DemiBold),
                           Theme::ink(), textWidth);
    name->setObjectName(QStringLiteral("menuName"));
    QLabel *email = oneLine(m_auth->email().value_or(QString()), Theme::smallFont(), Theme::muted(), textWidth);
    email->setObjectName(QStringLiteral("menuEmail"));
    headerLayout->addWidget(name);
    headerLayout->addWidget(email);
    column->addWidget(header);
    column->addWidget(new Divider);

    QLabel *caption = PlainText::label(QStringLiteral("Accounts"), Theme::smallFont(), Theme::muted());
    caption->setContentsMargins(10, 8, 10, 4);
    column->addWidget(caption);

    // With no selection, selected is nullopt, and comparing it to any id is false, so no row gets
    // a checkmark.
    const std::optional<QString> selected = m_orgs->selectedOrgId();
    for (const Org &org : m_orgs->orgs()) {
        auto *row = new MenuRow(false);
        row->setObjectName(QStringLiteral("org:") + org.id);
        row->line()->addWidget(new OrgBadge(org, m_favicons));
        // Leaves 228 - 67 = 161 pixels for the org name, room for the badge, the 11-pixel
        // checkmark and the spacing in the row.
        row->line()->addWidget(oneLine(org.name, Theme::interFont(13), Theme::ink(), textWidth - 24 - 8 - 11 - 8 - 16));
        row->line()->addStretch();
        const bool isSelected = selected == org.id;
        if (isSelected) {
            QLabel *check = symbol(QStringLiteral("checkmark"), 11, Theme::ink());
            check->setObjectName(QStringLiteral("checkmark"));
            row->line()->addWidget(check);
        }
        row->setAccessibleName(isSelected ? org.name + QStringLiteral(", selected") : org.name);
        // The id is copied into the lambda because org refers into the list returned by orgs(),
        // which does not outlive this loop.
        const QString id = org.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { selectOrg(id); });
        column->addWidget(row);
    }

    // "Add account" is built disabled and has no click handler.
    MenuRow *add = itemRow(QStringLiteral("plus"), QStringLiteral("Add account"), true);
    add->setObjectName(QStringLiteral("addAccount"));
    column->addWidget(add);
    column->addWidget(new Divider(QMargins(0, 4, 0, 4)));
    MenuRow *settings = itemRow(QStringLiteral("gearshape"), QStringLiteral("Settings"), false);
    settings->setObjectName(QStringLiteral("settings"));
    connect(settings, &QAbstractButton::clicked, this, &AccountMenu::openSettings);
    column->addWidget(settings);
    MenuRow *signOutRow = itemRow(QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("Sign out"), false);
    signOutRow->setObjectName(QStringLiteral("signOut"));
    connect(signOutRow, &QAbstractButton::clicked, this, &AccountMenu::signOut);
    column->addWidget(signOutRow);

    m_menu->content()->addWidget(m_menuContent);
    // Only an open menu is resized, so rows added or removed while it is showing, for example by
    // an org change, get room.
    if (isOpen())
        m_menu->adjustSize();
}

void AccountMenu::paintEvent(QPaintEvent *)
{
    // While closed and unfocused the button draws nothing and shows the bar's own background.
    if (!isOpen() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A white fill at alpha 20 while open, or alpha 36 when only focused.
    p.fillPath(Painting::capsule(QRectF(rect())), QColor(255, 255, 255, isOpen() ? 20 : 36));
    if (hasFocus()) {
        // The same light ring as the bar's links.
        p.setPen(QPen(Theme::barInk(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Painting::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
}
