/*
 * Builds a fixed-width settings window out of cards, where each card holds rows that put a title
 * on the left and its value widget on the right. The constructor creates every widget and sets the
 * two switches from the user defaults before it connects their toggled signals. It then connects
 * the auth service and the org store, so refreshAccount and refreshOrgs keep the account card
 * current. Each refresh, and each change to the hot-key advice, ends in fitHeight, which pins the
 * window to fixedWidth and to the height its content needs. showEvent centres the window on its
 * first showing; after that it keeps the window where it was, clamped into the screen by
 * placedOnScreen.
 */
#include "SettingsView.h"

#include "AuthService.h"
#include "Card.h"
#include "Divider.h"
#include "GlobalHotKey.h"
#include "HandCursor.h"
#include "OrgStore.h"
#include "PlainText.h"
#include "Switch.h"
#include "Theme.h"
#include "Updater.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// The widest a right-hand value may be. It caps the org picker's width and is also the pixel width
// at which the account and hot-key texts are elided.
constexpr int valueWidth = 250;
constexpr auto noTrayText = "This desktop has no tray, so Mirvon shows no tray icon or popover and quits when its "
                            "last window closes unless the hotkey works. On GNOME, the AppIndicator extension adds "
                            "a tray.";

// Shorthand for a plain-text label from PlainText::label, in the body font unless another font is
// given.
QLabel *text(const QString &value, const QColor &color, const QFont &font = Theme::bodyFont())
{
    return PlainText::label(value, font, color);
}

// One line of a group: the title on the left, its value on the right.
QWidget *row(const QString &title, QWidget *value)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(12, 8, 12, 8);
    QLabel *label = text(title, Theme::ink());
    // The row's title names its value to a screen reader: a picker on Linux
    // is otherwise read by its current value alone.
    label->setBuddy(value);
    layout->addWidget(label);
    layout->addStretch();
    // A null value leaves a row that holds only its title and the stretch.
    if (value)
        layout->addWidget(value);
    return widget;
}

// The stretch after the button keeps it at the left edge. The vertical margins are 6, against the
// 8 of a title row.
QWidget *buttonRow(QPushButton *button)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(button);
    layout->addStretch();
    return widget;
}

QPushButton *button(const QString &title)
{
    auto *b = new QPushButton(title);
    b->setAutoDefault(false);
    HandCursor::apply(b);
    return b;
}

// A small muted demibold caption above a card. Its top margin of 10 sets it apart from the card
// before it.
QLabel *sectionHeader(const QString &title)
{
    QLabel *label = text(title, Theme::muted(), Theme::interFont(12, QFont::DemiBold));
    label->setContentsMargins(4, 10, 0, 2);
    return label;
}

} // namespace

SettingsView::SettingsView(AuthService *auth, OrgStore *orgs, UserDefaults *defaults, LaunchAtLogin launchAtLogin,
                           QWidget *parent)
    : QWidget(parent), m_auth(auth), m_orgs(orgs), m_defaults(defaults), m_launchAtLogin(std::move(launchAtLogin))
{
    setWindowTitle(QStringLiteral("Mirvon Settings"));
    // These flags give a title bar with a system menu, minimise and close, and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(Theme::bodyFont());
    // Without autoFillBackground, the palette's Window colour set below would not be painted
    // behind the children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(4);

    // Account rows, without a header.
    auto *account = new Card(0);
    // This group holds the rows shown only while someone is signed in. refreshAccount swaps it
    // with m_notSignedIn.
    m_signedIn = new QWidget;
    auto *signedIn = new QVBoxLayout(m_signedIn);
    signedIn->setContentsMargins(0, 0, 0, 0);
    signedIn->setSpacing(0);
    m_account = text(QString(), Theme::muted());
    m_account->setObjectName(QStringLiteral("account"));
    m_account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    signedIn->addWidget(row(QStringLiteral("Signed in as"), m_account));
    m_orgPicker = new QComboBox;
    m_orgPicker->setObjectName(QStringLiteral("org"));
    m_orgPicker->setAccessibleName(QStringLiteral("Org"));
    m_orgPicker->setMinimumWidth(180);
    m_orgPicker->setMaximumWidth(valueWidth);
    // The divider and the org row are kept as members so that refreshOrgs can hide both together
    // when no org is selected.
    m_orgDivider = new Divider(QMargins(12, 0, 0, 0));
    m_orgRow = row(QStringLiteral("Org"), m_orgPicker);
    signedIn->addWidget(m_orgDivider);
    signedIn->addWidget(m_orgRow);
    signedIn->addWidget(new Divider(QMargins(12, 0, 0, 0)));
    QPushButton *signOut = button(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("signOut"));
    signedIn->addWidget(buttonRow(signOut));
    account->content()->addWidget(m_signedIn);
    m_notSignedIn = text(QStringLiteral("Not signed in."), Theme::ink());
    m_notSignedIn->setContentsMargins(12, 8, 12, 8);
    account->content()->addWidget(m_notSignedIn);
    layout->addWidget(account);

    layout->addWidget(sectionHeader(QStringLiteral("Quick add")));
    auto *quickAdd = new Card(0);
    // The trigger the hot key has: the desktop may have chosen another one,
    // in words of its own and of any length (elided, whole in the tooltip).
    GlobalHotKey *hotKey = GlobalHotKey::current();
    QLabel *trigger = text(QString(), Theme::muted());
    trigger->setObjectName(QStringLiteral("hotKey"));
    // With no GlobalHotKey, this falls back to the fixed quickAddKeysText. The tooltip is set only
    // when the text was elided, while the accessible name always holds the whole words.
    auto showTrigger = [trigger, hotKey] {
        const QString words = hotKey ? hotKey->triggerText() : QString::fromLatin1(GlobalHotKey::quickAddKeysText);
        const QString shown = trigger->fontMetrics().elidedText(words, Qt::ElideRight, valueWidth);
        trigger->setText(shown);
        PlainText::setToolTip(trigger, shown == words ? QString() : words);
        trigger->setAccessibleName(words);
    };
    // Where the chord does not reach every window: how to bind the command.
    QLabel *advice = text(QString(), Theme::muted(), Theme::smallFont());
    advice->setObjectName(QStringLiteral("hotKeyAdvice"));
    advice->setWordWrap(true);
    advice->setContentsMargins(12, 0, 12, 10);
    // An empty advice hides the label, so it leaves no blank gap in the card.
    auto showAdvice = [advice, hotKey] {
        const QString words = hotKey ? hotKey->adviceText() : QString();
        advice->setText(words);
        advice->setVisible(!words.isEmpty());
    };
    // Both lambdas run once now to fill the labels, and again on each changed signal.
    showTrigger();
    showAdvice();
    if (hotKey) {
        // The label is the context object, so the connection ends when the label is destroyed.
        connect(hotKey, &GlobalHotKey::changed, trigger, showTrigger);
        // Advice can wrap to several lines or vanish, so the window height is refitted. The
        // trigger is elided to one line and needs no refit.
        connect(hotKey, &GlobalHotKey::changed, advice, [this, showAdvice] {
            showAdvice();
            fitHeight();
        });
    }
    quickAdd->content()->addWidget(row(QStringLiteral("Hotkey"), trigger));
    quickAdd->content()->addWidget(advice);
    // Read once: a tray host that comes later shows the icon, and the
    // settings window opened then says nothing more.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QLabel *noTray = text(QString::fromUtf8(noTrayText), Theme::muted(), Theme::smallFont());
        noTray->setObjectName(QStringLiteral("noTray"));
        noTray->setWordWrap(true);
        noTray->setContentsMargins(12, 0, 12, 10);
        quickAdd->content()->addWidget(noTray);
    }
    quickAdd->content()->addWidget(new Divider(QMargins(12, 0, 0, 0)));
    m_openAtLogin = new Switch(QStringLiteral("Open at login"));
    m_openAtLogin->setObjectName(QStringLiteral("openAtLogin"));
    // With no stored value, open-at-login starts off, while notify (below) starts on.
    m_openAtLogin->setChecked(defaults->boolValue(launchAtLoginKey).value_or(false));
    quickAdd->content()->addWidget(row(QStringLiteral("Open at login"), m_openAtLogin));
    layout->addWidget(quickAdd);

    layout->addWidget(sectionHeader(QStringLiteral("Updates")));
    auto *updates = new Card(0);
    updates->content()->addWidget(row(QStringLiteral("Version"), text(Updater::versionString(), Theme::muted())));
    updates->content()->addWidget(new Divider(QMargins(12, 0, 0, 0)));
    QPushButton *check = button(QStringLiteral("Check for Updates…"));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    updates->content()->addWidget(buttonRow(check));
    layout->addWidget(updates);

    layout->addWidget(sectionHeader(QStringLiteral("Notifications")));
    auto *notifications = new Card(0);
    m_notify = new Switch(QStringLiteral("Notify me"));
    m_notify->setObjectName(QStringLiteral("notify"));
    m_notify->setChecked(defaults->boolValue(notifyKey).value_or(true));
    notifications->content()->addWidget(row(QStringLiteral("Notify me"), m_notify));
    QLabel *caption = text(notifyCaption, Theme::muted(), Theme::smallFont());
    caption->setObjectName(QStringLiteral("notifyCaption"));
    caption->setWordWrap(true);
    caption->setContentsMargins(12, 0, 12, 10);
    notifications->content()->addWidget(caption);
    layout->addWidget(notifications);

    // toggled, not clicked: the keyboard flips the switch too; the initial
    // setChecked above ran before these connections, so opening the window
    // changes nothing.
    connect(m_openAtLogin, &Switch::toggled, this, [this](bool on) {
        // The choice is stored first and then handed to m_launchAtLogin.
        m_defaults->setBool(launchAtLoginKey, on);
        m_launchAtLogin.setEnabled(on);
    });
    connect(m_notify, &Switch::toggled, this, [this](bool on) { m_defaults->setBool(notifyKey, on); });
    connect(signOut, &QPushButton::clicked, this, [this] { m_auth->signOut(); });
    // The view only forwards the click; whatever listens to this signal runs the update check.
    connect(check, &QPushButton::clicked, this, &SettingsView::checkForUpdatesRequested);
    connect(m_orgPicker, &QComboBox::activated, this, &SettingsView::chooseOrg);
    // Changes to the user and to the mock state both redraw the account card.
    connect(m_auth, &AuthService::userChanged, this, &SettingsView::refreshAccount);
    connect(m_auth, &AuthService::mockChanged, this, &SettingsView::refreshAccount);
    // Changes to the org list and to the selection both rebuild the picker.
    connect(m_orgs, &OrgStore::orgsChanged, this, &SettingsView::refreshOrgs);
    connect(m_orgs, &OrgStore::selectedOrgIdChanged, this, &SettingsView::refreshOrgs);

    // The signals fire only on later changes, so both views are filled once here.
    refreshAccount();
    refreshOrgs();
}

void SettingsView::refreshAccount()
{
    const bool signedIn = m_auth->isSignedIn();
    m_signedIn->setVisible(signedIn);
    m_notSignedIn->setVisible(!signedIn);
    // The shown name is the email if there is one, else the uid, else an empty string.
    const QString who = m_auth->email().value_or(m_auth->uid().value_or(QString()));
    // Eliding in the middle keeps both ends of a long address visible. The accessible name below
    // keeps the whole text.
    m_account->setText(m_account->fontMetrics().elidedText(who, Qt::ElideMiddle, valueWidth));
    m_account->setAccessibleName(who);
    fitHeight();
}

void SettingsView::refreshOrgs()
{
    // Rebuilding the list announces nothing: only the member's own choice
    // (activated) changes the selection.
    const QSignalBlocker blocker(m_orgPicker);
    m_orgPicker->clear();
    const std::optional<Org> selected = m_orgs->selectedOrg();
    for (const Org &org : m_orgs->orgs())
        m_orgPicker->addItem(org.name, org.id);
    if (selected)
        m_orgPicker->setCurrentIndex(m_orgPicker->findData(selected->id));
    // The org row and its divider are hidden whenever no org is selected, even if the list has
    // entries.
    m_orgRow->setVisible(selected.has_value());
    m_orgDivider->setVisible(selected.has_value());
    fitHeight();
}

void SettingsView::chooseOrg(int index)
{
    const QVariant id = m_orgPicker->itemData(index);
    // itemData gives an invalid QVariant for an index out of range, such as -1, and that case
    // changes nothing.
    if (!id.isValid())
        return;
    m_orgs->setSelectedOrgId(id.toString());
    // The new id is set before it is persisted, so the saved selection is the new one.
    m_orgs->persistSelection();
}

void SettingsView::fitHeight()
{
    // activate first, so the layout's sizes count the widgets that were just shown or hidden.
    // totalHeightForWidth then counts how word-wrapped labels break at fixedWidth (420).
    layout()->activate();
    setFixedSize(fixedWidth, layout()->totalHeightForWidth(fixedWidth));
}

QPoint SettingsView::placedOnScreen(const QPoint &wanted, const QSize &size, const QRect &screen)
{
    // Example: a screen from 0 to right 1919 and a 420-wide window wanted at x 1700 is clamped to
    // 1920 - 420 = 1500. If the window is wider than the screen, the upper bound falls below left,
    // and max() pins the window to left.
    const int x = std::clamp(wanted.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(wanted.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a screen, the window is left where the window system put it.
    const QScreen *where = screen();
    if (!where)
        return;
    const QRect available = where->availableGeometry();
    // The frame size includes the title bar, so the clamp keeps the decorations on screen too.
    const QSize outer = frameGeometry().size();
    // Centred the first time; afterwards wherever it was, pulled back inside.
    const QPoint wanted = testAttribute(Qt::WA_Moved) ? frameGeometry().topLeft()
                                                      : available.center() - QPoint(outer.width() / 2, outer.height() / 2);
    const QPoint placed = placedOnScreen(wanted, outer, available);
    // No move is made when the window is already in place.
    if (placed != frameGeometry().topLeft())
        move(placed);
}

void SettingsView::keyPressEvent(QKeyEvent *event)
{
    // Esc closes it as it closes a dialog, once no control has kept it (an
    // open list of the org picker closes first).
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
