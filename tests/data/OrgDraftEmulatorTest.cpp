// The org store's membership checks and the draft store's read, against the
// database emulator.
#include "StoreEmulator.h"

#include "DraftStore.h"
#include "OrgStore.h"
#include "RecordLists.h"

#include <QSignalSpy>

using docdb::Map;
using docdb::Value;

using OrgStoreEmulator = StoreEmulator;
using DraftStoreEmulator = StoreEmulator;

// Orgs come only from documents that hold a member document for the user, so "orgs/other", whose
// only member is u2, stays out. The expected order puts "Alpha" before "alpha", and o7, which has
// no name, is named by its id.
TEST_F(OrgStoreEmulator, KeepsTheMembersOrgsSortedAndRepairsTheSelection)
{
    put("orgs/b", {{"name", "beta"}});
    put("orgs/A", {{"name", "Alpha"}, {"allowedDomain", "alpha.io"}});
    put("orgs/a", {{"name", "alpha"}});
    put("orgs/o7", {{"size", 3}});
    put("orgs/other", {{"name", "Not mine"}});
    for (const char *org : {"b", "A", "a", "o7"})
        put(QStringLiteral("orgs/%1/members/u1").arg(QString::fromLatin1(org)), {});
    put("orgs/other/members/u2", {{"role", "admin"}});
    // The remembered key names no org the user is in, so the load replaces it with the first org,
    // "A", and writes that back to the defaults.
    UserDefaults::shared().setString(OrgStore::defaultsKey, "gone");

    OrgStore store;
    QSignalSpy loading(&store, &OrgStore::loadingChanged);
    await(store.load("u1"));
    EXPECT_EQ(idsOf(store.orgs()), (QStringList{"A", "a", "b", "o7"}));
    EXPECT_EQ(store.orgs().first().allowedDomain, QStringLiteral("alpha.io"));
    EXPECT_EQ(store.orgs().last().name, "o7");
    EXPECT_EQ(store.selectedOrgId(), QStringLiteral("A"));
    EXPECT_EQ(UserDefaults::shared().stringValue(OrgStore::defaultsKey), QStringLiteral("A"));
    // Two changes: one as the load starts and one as it ends.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(store.loading());

    // A loaded selection stays.
    store.setSelectedOrgId(QStringLiteral("b"));
    // A reload keeps a selection that is among the loaded orgs.
    await(store.load("u1"));
    EXPECT_EQ(store.selectedOrgId(), QStringLiteral("b"));
    EXPECT_EQ(store.selectedOrg()->name, "beta");

    // A member of no org has no selection and no remembered key.
    await(store.load("nobody"));
    EXPECT_TRUE(store.orgs().isEmpty());
    // With no orgs, the selection is cleared and the remembered key is removed, unlike a failed
    // read, which keeps the selection.
    EXPECT_FALSE(store.selectedOrgId());
    EXPECT_FALSE(UserDefaults::shared().stringValue(OrgStore::defaultsKey));
    // A user id that is no valid id belongs nowhere.
    await(store.load("u1/../u2"));
    EXPECT_TRUE(store.orgs().isEmpty());
}

TEST_F(OrgStoreEmulator, AFailedReadGivesNoOrgsAndKeepsTheSelection)
{
    put("orgs/a", {{"name", "alpha"}});
    put("orgs/a/members/u1", {});
    OrgStore store;
    await(store.load("u1"));
    ASSERT_EQ(store.orgs().size(), 1);

    // The token provider now refuses every call, so the read fails.
    provider.failing = true;
    await(store.load("u1"));
    EXPECT_TRUE(store.orgs().isEmpty());
    EXPECT_EQ(store.selectedOrgId(), QStringLiteral("a"));
    EXPECT_FALSE(store.loading());
}

// setOrgs before the load finishes makes that load's result stale. It then sets neither orgs nor a
// selection.
TEST_F(OrgStoreEmulator, ALoadOvertakenBySignOutPublishesNothing)
{
    put("orgs/a", {{"name", "alpha"}});
    put("orgs/a/members/u1", {});
    OrgStore store;
    auto load = store.load("u1");
    store.setOrgs({});
    await(std::move(load));
    EXPECT_TRUE(store.orgs().isEmpty());
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(store.selectedOrgId());
}

// Draft ids join org, user, "standup" and the date. The fixture pins the clock to 2026-03-11, so
// only that day's document is read and the 2026-03-10 one is never found.
TEST_F(DraftStoreEmulator, ReadsTodaysDraftById)
{
    put("vumiDrafts/o1__u1__standup__2026-03-11", {{"markdown", "# Day\n\n**Ship** it"}});
    put("vumiDrafts/o1__u1__standup__2026-03-10", {{"markdown", "Yesterday"}});
    put("vumiDrafts/o1__u2__standup__2026-03-11", {{"markdown", 5}});
    put("vumiDrafts/o2__u1__standup__2026-03-11", {{"markdown", ""}});

    DraftStore store;
    await(store.load("o1", "u1"));
    ASSERT_TRUE(store.standup());
    EXPECT_EQ(*store.standup(), (MirvonDraft{"standup", "2026-03-11", "# Day\n\n**Ship** it"}));

    await(store.load("o2", "u1"));
    EXPECT_EQ(store.standup(), (MirvonDraft{"standup", "2026-03-11", ""}));
    await(store.load("o1", "u2"));
    EXPECT_FALSE(store.standup());
    await(store.load("o1", "u1"));
    // o3 has no document, so loading it drops the draft o1 had loaded.
    await(store.load("o3", "u1"));
    EXPECT_FALSE(store.standup());
    await(store.load("o1/x", "u1"));
    EXPECT_FALSE(store.standup());

    await(store.load("o1", "u1"));
    provider.failing = true;
    await(store.load("o1", "u1"));
    EXPECT_FALSE(store.standup());
}

// The later call wins even when it finishes first. The earlier load, ending after it, overwrites
// nothing.
TEST_F(DraftStoreEmulator, ALoadForAnEarlierPairPublishesNothing)
{
    put("vumiDrafts/o1__u1__standup__2026-03-11", {{"markdown", "First org"}});
    put("vumiDrafts/o2__u1__standup__2026-03-11", {{"markdown", "Second org"}});
    DraftStore store;
    auto first = store.load("o1", "u1");
    auto second = store.load("o2", "u1");
    await(std::move(second));
    await(std::move(first));
    ASSERT_TRUE(store.standup());
    EXPECT_EQ(store.standup()->markdown, "Second org");

    auto late = store.load("o1", "u1");
    // clear() also makes the load in flight stale.
    store.clear();
    await(std::move(late));
    EXPECT_FALSE(store.standup());
}
