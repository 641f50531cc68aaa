// Pictures of the popover, as it drops down, under the build folder's
// gallery/: signed out, without an org, and the main column on the sample data.
#include "AppEnvironment.h"
#include "DraftStore.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The popover as it is drawn: once the posted layout work has run.
QImage settled(MenuBarPopover &popover)
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return popover.grab().toImage();
}

QString galleryPath(const QString &name)
{
    const QString dir = QStringLiteral(MIRVON_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

TEST(MenuBarGallery, SignedOutNoOrgAndTheSampleDay)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir defaults;
    ASSERT_TRUE(defaults.isValid());
    UserDefaults::useFile(defaults.filePath("defaults.json"));
    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    MessageStore inbox;
    DraftStore drafts;
    OKRStore okrs;
    AppEnvironment env;
    env.auth = &auth.service;
    env.orgs = &orgs;
    env.tasks = &tasks;
    env.inbox = &inbox;
    env.drafts = &drafts;
    env.okrs = &okrs;
    MenuBarPopover popover(env);
    const QRect icon(600, 0, 24, 24);

    popover.showFor(icon);
    EXPECT_EQ(popover.view()->content(), MenuBarView::Content::signedOut);
    ASSERT_TRUE(settled(popover).save(galleryPath("popover-signed-out")));

    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    popover.showFor(icon);
    EXPECT_EQ(popover.view()->content(), MenuBarView::Content::noOrg);
    ASSERT_TRUE(settled(popover).save(galleryPath("popover-no-org")));

    orgs.setOrgs({{"mock", "Northwind Labs", "northwind.example"}, {"mock2", "Harbour Studio", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("mock"));
    tasks.loadMock();
    inbox.loadMock();
    drafts.loadMock();
    okrs.loadMock();
    popover.showFor(icon);
    EXPECT_EQ(popover.view()->content(), MenuBarView::Content::main);
    ASSERT_TRUE(settled(popover).save(galleryPath("popover-sample-day")));
}

} // namespace
