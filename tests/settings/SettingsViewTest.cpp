// The settings window offscreen: its switches and the user defaults, the
// autostart entry, the account rows, the org picker and sign-out, its size
// and place; and how it looks in the app's style.
#include "OrgStore.h"
#include "SettingsView.h"
#include "Switch.h"
#include "TestAuth.h"
#include "Theme.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TextPrinting.h"
#include "ThemedApplication.h"
#include "PictureChecks.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary config home, so the defaults file and the autostart entry land
// in a directory that is deleted afterwards.
class SettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Theme::registerFonts());
        ASSERT_TRUE(home.isValid());
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        // Redirecting XDG_CONFIG_HOME makes the autostart entry appear under home/autostart, which
        // entryFile() expects.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        // Shared defaults read and write this file, and reread() opens a second UserDefaults on
        // the same file to see what actually reached the disk.
        UserDefaults::useFile(defaultsFile());
    }
    // Restores the caller's config home, so later tests do not write into a removed directory.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previousConfig); }

    QString defaultsFile() const { return home.path() + QStringLiteral("/defaults.json"); }
    QString entryFile() const { return home.path() + QStringLiteral("/autostart/mirvon-test.desktop"); }
    // What the next launch reads.
    UserDefaults reread() const { return UserDefaults(defaultsFile()); }

    std::unique_ptr<SettingsView> makeView()
    {
        // The "mirvon-test" name makes the autostart entry file mirvon-test.desktop, matching
        // entryFile().
        auto view = std::make_unique<SettingsView>(
            &auth.service, orgs.get(), &UserDefaults::shared(),
            LaunchAtLogin(QStringLiteral("mirvon-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
        view->show();
        return view;
    }
    template<typename T>
    static T *child(QWidget *view, const char *name)
    {
        // Children are looked up by object name. A missing one records a failure naming it and
        // returns null.
        T *found = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void setOrgs(OrgStore &store)
    {
        // Three orgs in alphabetical order, and only "b" carries a domain.
        store.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", "birch.example"}, {"c", "Cobalt", std::nullopt}});
    }

    QTemporaryDir home;
    QByteArray previousConfig;
    TestAuth auth;
    std::unique_ptr<OrgStore> orgs;
};

TEST_F(SettingsViewTest, TheSwitchesWriteTheirKeysAndOnlyAFlipTouchesTheAutostartEntry)
{
    orgs = std::make_unique<OrgStore>();
    {
        // Nothing stored yet: off and on.
        auto view = makeView();
        // With nothing stored, launch at login starts off and notifications start on.
        EXPECT_FALSE(child<Switch>(view.get(), "openAtLogin")->isChecked());
        EXPECT_TRUE(child<Switch>(view.get(), "notify")->isChecked());
        EXPECT_TRUE(child<QLabel>(view.get(), "notifyCaption")->isVisible());
    }
    // The stored choice says on, but no entry exists: opening the window
    // shows the choice and leaves the system as it is.
    UserDefaults::shared().setBool(SettingsView::launchAtLoginKey, true);
    auto view = makeView();
    auto *login = child<Switch>(view.get(), "openAtLogin");
    auto *notify = child<Switch>(view.get(), "notify");
    EXPECT_TRUE(login->isChecked());
    // Showing a stored "on" must not create the autostart entry. Only a flip by the user touches
    // the system.
    EXPECT_FALSE(QFile::exists(entryFile()));

    // The first click turns it off, so the key becomes false and there is still no entry to
    // remove.
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(reread().boolValue(SettingsView::launchAtLoginKey), false);
    EXPECT_FALSE(QFile::exists(entryFile()));
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(reread().boolValue(SettingsView::launchAtLoginKey), true);
    // Turning it back on writes the entry file as well as the key.
    EXPECT_TRUE(QFile::exists(entryFile()));
    // The keyboard flips it as well.
    login->setFocus();
    QTest::keyClick(login, Qt::Key_Space);
    EXPECT_EQ(reread().boolValue(SettingsView::launchAtLoginKey), false);
    EXPECT_FALSE(QFile::exists(entryFile()));

    QTest::mouseClick(notify, Qt::LeftButton);
    EXPECT_EQ(reread().boolValue(SettingsView::notifyKey), false);
    // The caption stays visible whichever way notifications are set.
    EXPECT_TRUE(child<QLabel>(view.get(), "notifyCaption")->isVisible());
    QTest::mouseClick(notify, Qt::LeftButton);
    EXPECT_EQ(reread().boolValue(SettingsView::notifyKey), true);
}

TEST_F(SettingsViewTest, TheAccountRowsFollowTheSignInServiceLive)
{
    orgs = std::make_unique<OrgStore>();
    auto view = makeView();
    auto *account = child<QLabel>(view.get(), "account");
    auto *signOut = child<QPushButton>(view.get(), "signOut");
    // Finds the "Not signed in." label by its text and reports whether it is shown. It returns
    // false if no such label exists.
    auto notSignedInShown = [&] {
        for (QLabel *label : view->findChildren<QLabel *>())
            if (label->text() == "Not signed in.")
                return label->isVisible();
        return false;
    };
    EXPECT_TRUE(notSignedInShown());
    EXPECT_FALSE(signOut->isVisible());

    struct Case
    {
        std::optional<QString> email;
        QString shown;
    };
    // With an email the row shows the email, and without one it falls back to the user id.
    for (const Case &c : {Case{"ana@example.com", "ana@example.com"}, Case{std::nullopt, "uid-ana"}}) {
        // Signing in is not followed by any update call, so the view must react to the sign-in
        // service's own change.
        auth.signIn("uid-ana", c.email);
        EXPECT_EQ(account->text(), c.shown);
        EXPECT_TRUE(account->isVisible());
        EXPECT_FALSE(notSignedInShown());
    }

    QTest::mouseClick(signOut, Qt::LeftButton);
    EXPECT_EQ(auth.service.user(), std::nullopt);
    EXPECT_TRUE(notSignedInShown());
    EXPECT_FALSE(account->isVisible());

    // Sample data: the sample member's address.
    auth.service.setMock(true);
    EXPECT_EQ(account->text(), AuthService::mockEmail());
}

TEST_F(SettingsViewTest, ThePickerSwitchesAndRemembersTheOrgAndAReloadKeepsTheSelection)
{
    // The stored selection is set before the store is built, which is why "Birch" is selected when
    // the view opens.
    UserDefaults::shared().setString(OrgStore::defaultsKey, "b");
    orgs = std::make_unique<OrgStore>();
    setOrgs(*orgs);
    auth.signIn("uid-ana", "ana@example.com");
    auto view = makeView();
    auto *picker = child<QComboBox>(view.get(), "org");
    ASSERT_TRUE(picker->isVisible());
    QStringList names;
    for (int i = 0; i < picker->count(); ++i)
        names.append(picker->itemText(i));
    EXPECT_EQ(names, (QStringList{"Acme", "Birch", "Cobalt"}));
    EXPECT_EQ(picker->currentText(), "Birch");

    // The member picks the next org with the keyboard.
    QSignalSpy selections(orgs.get(), &OrgStore::selectedOrgIdChanged);
    picker->setFocus();
    // Down moves the picker from Birch to Cobalt, and the choice must reach the store and the
    // defaults file at once.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(orgs->selectedOrgId(), "c");
    EXPECT_EQ(reread().stringValue(OrgStore::defaultsKey), "c");
    EXPECT_GE(selections.count(), 1);

    // A reload of the list, in another order and with one org more, never
    // switches the org by itself.
    selections.clear();
    // A new org "z" is listed first and "b" is gone, yet "c" stays selected and no selection
    // signal fires.
    orgs->setOrgs({{"z", "Alder", std::nullopt}, {"a", "Acme", std::nullopt}, {"c", "Cobalt", std::nullopt}});
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(orgs->selectedOrgId(), "c");
    EXPECT_EQ(picker->currentText(), "Cobalt");
    EXPECT_EQ(picker->count(), 3);

    // A selection outside the list: no picker, the rest works.
    orgs->setOrgs({{"a", "Acme", std::nullopt}});
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(orgs->selectedOrgId(), "c");
    EXPECT_TRUE(child<QPushButton>(view.get(), "signOut")->isVisible());
    orgs->setOrgs({});
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(SettingsViewTest, TheWindowHasAFixedWidthNoMaximiseAndOpensFullyOnScreen)
{
    orgs = std::make_unique<OrgStore>();
    auth.signIn("uid-ana", "ana@example.com");
    auto view = makeView();
    EXPECT_EQ(view->width(), SettingsView::fixedWidth);
    // Equal minimum and maximum sizes mean the window cannot be resized, and the height follows
    // the content.
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    EXPECT_FALSE(view->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Its height follows its content: signing out shortens it.
    const int signedInHeight = view->height();
    auth.service.signOut();
    EXPECT_LT(view->height(), signedInHeight);

    const QRect screen = view->screen()->availableGeometry();
    view->hide();
    // Moves the hidden window 500 px past the bottom-right corner; showing it must bring it fully
    // back onto the screen.
    view->move(screen.right() + 500, screen.bottom() + 500);
    view->show();
    EXPECT_TRUE(screen.contains(view->frameGeometry())) << view->frameGeometry().x() << "," << view->frameGeometry().y();

    // A 420×300 window at (-40, 700) on an 800×600 screen has x clamped to 0 and y to 600 − 300 =
    // 300.
    EXPECT_EQ(SettingsView::placedOnScreen({-40, 700}, {420, 300}, QRect(0, 0, 800, 600)), QPoint(0, 300));
    // A window that already fits keeps its position.
    EXPECT_EQ(SettingsView::placedOnScreen({100, 50}, {420, 300}, QRect(0, 0, 800, 600)), QPoint(100, 50));
    // Bigger than the screen: its top-left corner stays on it.
    EXPECT_EQ(SettingsView::placedOnScreen({100, 50}, {420, 900}, QRect(0, 0, 800, 600)), QPoint(100, 0));
}

TEST_F(SettingsViewTest, EscClosesTheWindowOnceThePickersListIsClosed)
{
    orgs = std::make_unique<OrgStore>();
    setOrgs(*orgs);
    orgs->setSelectedOrgId(QStringLiteral("a"));
    auth.signIn("uid-ana", "ana@example.com");
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto *picker = view->findChild<QComboBox *>();
    ASSERT_NE(picker, nullptr);
    struct Case
    {
        const char *name;
        QWidget *focus;
    } cases[] = {{"window", nullptr}, {"switch", view->findChild<Switch *>()}, {"org picker", picker}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case hid the window, so each case shows and activates it again.
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        if (c.focus)
            c.focus->setFocus(Qt::TabFocusReason);
        else if (QWidget *focus = view->focusWidget())
            focus->clearFocus();
        // The key goes to the window's handle, as a key press from the window system would.
        QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible());
    }

    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    picker->setFocus(Qt::TabFocusReason);
    picker->showPopup();
    QWidget *list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    // With the picker's list open, Esc goes to the list's own window and closes only the list.
    QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(view->isVisible()) << "the first Esc closes the list only";
    QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(SettingsViewTest, CheckForUpdatesAsksForTheCheck)
{
    orgs = std::make_unique<OrgStore>();
    auto view = makeView();
    // The button only emits a request; the check itself is left to whoever listens.
    QSignalSpy checks(view.get(), &SettingsView::checkForUpdatesRequested);
    QTest::mouseClick(child<QPushButton>(view.get(), "checkForUpdates"), Qt::LeftButton);
    EXPECT_EQ(checks.count(), 1);
}

// Signed in and out, in the app's style: every row whole inside the window,
// no text cut, all text readable on its row, and the window as tall as its
// rows.
TEST_F(SettingsViewTest, EveryRowIsWholeAndReadsInTheAppsStyle)
{
    // Lays out the window with the app's theme, so the checks below measure the real style.
    ThemedApplication themed;
    UserDefaults::shared().setString(OrgStore::defaultsKey, "b");
    orgs = std::make_unique<OrgStore>();
    setOrgs(*orgs);
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    auto view = makeView();
    for (const char *state : {"signed in", "signed out"}) {
        if (QLatin1String(state) == QLatin1String("signed out"))
            auth.service.signOut();
        // Lets the view finish relaying out after sign-out before it is inspected.
        QCoreApplication::processEvents();
        // Returns a description of each problem found, such as cut or unreadable text, so an empty
        // list means the window passed.
        const QStringList found = PictureChecks::faults(view.get());
        EXPECT_TRUE(found.isEmpty()) << state << ":\n" << PictureChecks::lines(found);
        // The window must be at least as tall as its layout needs at its fixed width, or the
        // bottom rows would be clipped.
        EXPECT_GE(view->height(), view->layout()->totalHeightForWidth(view->width())) << state;
        // The buttons are the style's, not the stock ones.
        EXPECT_EQ(child<QPushButton>(view.get(), "checkForUpdates")->height(), ThemeStyle::controlHeight) << state;
    }
}

} // namespace
