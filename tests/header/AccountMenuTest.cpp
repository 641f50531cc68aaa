// The account menu offscreen: its button, the menu's rows and their effects
// on the org store and the sign-in service.
#include "AccountMenu.h"
#include "Avatar.h"
#include "MenuRow.h"
#include "OrgStore.h"
#include "PopoverWindow.h"
#include "TestAuth.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "TextPrinting.h"

#include <gtest/gtest.h>

namespace {

// Fixture: each test starts with two orgs, "a" named Acme and "b" named Birch, neither with a
// domain, with "b" selected and the menu shown.
class AccountMenuTest : public ::testing::Test
{
protected:
    // Runs after all three members are built, so the orgs and the selection land in a store the
    // menu already holds.
    void SetUp() override
    {
        orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("b"));
        menu.show();
    }
    // Finds a row by object name anywhere under the menu's popup; it returns null when nothing
    // matches, and checkedOrgs and the tests rely on that.
    MenuRow *row(const QString &name) const { return menu.menu()->findChild<MenuRow *>(name); }
    QString label(const char *name) const
    {
        // Reads the label's accessibleName, not its text; a missing label gives "<missing>", so a
        // failed lookup shows up as a readable mismatch instead of a null dereference.
        auto *found = menu.menu()->findChild<QLabel *>(QString::fromLatin1(name));
        return found ? found->accessibleName() : QStringLiteral("<missing>");
    }
    // An org counts as checked when its row, named "org:" plus the org id, holds a QLabel named
    // "checkmark"; the list follows the store's order, so with "b" selected the result is {"b"}.
    QStringList checkedOrgs() const
    {
        QStringList ids;
        for (const Org &org : orgs.orgs())
            if (MenuRow *r = row("org:" + org.id); r && r->findChild<QLabel *>("checkmark"))
                ids.append(org.id);
        return ids;
    }
    // Dereferences the first Avatar under the button without a null check; every caller expects
    // the button to hold one.
    QString initials() const { return menu.findChild<Avatar *>()->initials(); }

    TestAuth auth;
    OrgStore orgs;
    // Members are built in declaration order, so auth and orgs exist before the menu takes their
    // addresses, and they are destroyed after it.
    AccountMenu menu{&auth.service, &orgs, nullptr};
};

TEST_F(AccountMenuTest, TheButtonAndHeaderNameTheMember)
{
    struct Case
    {
        std::optional<QString> email, displayName;
        QString initials, name, shownEmail;
    };
    // Each case signs the same uid in again. Traced: with a display name the initials come from it
    // ("AL"); without one they fall back to the email's first letter ("A") and the header reads
    // "User"; with neither, "?" and an empty email line.
    const Case cases[] = {
        {"ana@example.com", "Ana Lindqvist", "AL", "Ana Lindqvist", "ana@example.com"},
        {"ana@example.com", std::nullopt, "A", "User", "ana@example.com"},
        {std::nullopt, std::nullopt, "?", "User", ""},
    };
    // The same uid signs in again without a sign-out, so the button and header must follow each
    // new user value; a stale name from one case would fail the next.
    for (const Case &c : cases) {
        auth.signIn("uid-ana", c.email, c.displayName);
        EXPECT_EQ(initials(), c.initials);
        EXPECT_EQ(label("menuName"), c.name);
        EXPECT_EQ(label("menuEmail"), c.shownEmail);
    }
    EXPECT_FALSE(menu.accessibleName().isEmpty());
}

TEST_F(AccountMenuTest, TheButtonTogglesTheMenuAndTheSelectedOrgIsChecked)
{
    auth.signIn("uid-ana", "ana@example.com", "Ana");
    EXPECT_FALSE(menu.isOpen());
    QTest::mouseClick(&menu, Qt::LeftButton);
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(checkedOrgs(), QStringList{"b"});
    // The popup's first child widget must be exactly menuWidth wide.
    EXPECT_EQ(menu.menu()->findChild<QWidget *>()->width(), AccountMenu::menuWidth);
    QTest::mouseClick(&menu, Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen());

    // A selection outside the list checks nothing; no orgs, no rows.
    orgs.setSelectedOrgId(QStringLiteral("zzz"));
    EXPECT_TRUE(checkedOrgs().isEmpty());
    orgs.setOrgs({});
    // With no orgs left, only the three fixed rows named in the failure message remain.
    EXPECT_EQ(menu.menu()->findChildren<MenuRow *>().size(), 3) << "Add account, Settings, Sign out";
}

TEST_F(AccountMenuTest, AnOrgRowSwitchesAndRemembersTheOrgAndClosesTheMenu)
{
    auth.signIn("uid-ana", "ana@example.com", "Ana");
    menu.toggleOpen();
    // The spy is attached after opening, so it counts only selections made by clicks.
    QSignalSpy selections(&orgs, &OrgStore::selectedOrgIdChanged);
    QTest::mouseClick(row("org:a"), Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(orgs.selectedOrgId(), "a");
    // The choice is also written to the shared user defaults under OrgStore::defaultsKey, which
    // the header environment points at a temporary file.
    EXPECT_EQ(UserDefaults::shared().stringValue(OrgStore::defaultsKey), "a");
    EXPECT_EQ(checkedOrgs(), QStringList{"a"});

    // The org already selected: set again, menu closed.
    selections.clear();
    menu.toggleOpen();
    QTest::mouseClick(row("org:a"), Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen());
    // Exactly one emission is expected even though the id does not change.
    EXPECT_EQ(selections.count(), 1);
    EXPECT_EQ(orgs.selectedOrgId(), "a");
}

TEST_F(AccountMenuTest, SettingsAndSignOutCloseTheMenuFirstAndAddAccountDoesNothing)
{
    auth.signIn("uid-ana", "ana@example.com", "Ana");
    QSignalSpy settings(&menu, &AccountMenu::settingsRequested);
    menu.toggleOpen();
    MenuRow *add = row("addAccount");
    ASSERT_NE(add, nullptr);
    // The disabled "Add account" row neither highlights on hover nor reacts to a click: the menu
    // stays open and no settings request is emitted.
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseMove(add);
    EXPECT_FALSE(add->highlighted());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(settings.count(), 0);

    MenuRow *settingsRow = row("settings");
    QTest::mouseMove(settingsRow);
    EXPECT_TRUE(settingsRow->highlighted());
    QTest::mouseClick(settingsRow, Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(settings.count(), 1);

    menu.toggleOpen();
    // The lambda runs when sign-out emits userChanged and records whether the menu was already
    // closed at that moment, so the order close-then-sign-out is checked, not only the end state;
    // the menu as context object drops the connection when the menu goes.
    bool closedBeforeSignOut = false;
    QObject::connect(&auth.service, &AuthService::userChanged, &menu,
                     [&] { closedBeforeSignOut = !menu.isOpen(); });
    QTest::mouseClick(row("signOut"), Qt::LeftButton);
    EXPECT_EQ(auth.service.user(), std::nullopt);
    EXPECT_TRUE(closedBeforeSignOut);
    // With no user the avatar falls back to "?", as in the last case of the first test.
    EXPECT_EQ(initials(), "?");
}

TEST_F(AccountMenuTest, TheKeyboardReachesAndRunsTheRows)
{
    auth.signIn("uid-ana", "ana@example.com", "Ana");
    menu.toggleOpen();
    QSignalSpy settings(&menu, &AccountMenu::settingsRequested);
    MenuRow *settingsRow = row("settings");
    // Masking with Qt::TabFocus accepts any policy that includes tab focus, such as StrongFocus.
    EXPECT_EQ(settingsRow->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(settingsRow->accessibleName(), "Settings");
    settingsRow->setFocus();
    // Return on the focused row runs it as a click does.
    QTest::keyClick(settingsRow, Qt::Key_Return);
    EXPECT_EQ(settings.count(), 1);
    // The selected org's row must announce its state in its accessible name; a missing row gives
    // an empty string instead of a crash.
    EXPECT_EQ(row("org:b") ? row("org:b")->accessibleName() : QString(), "Birch, selected");
}

} // namespace
