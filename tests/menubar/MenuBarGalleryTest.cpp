// The popover as it drops down, in the app's style: signed out, without an
// org, and the main column on the sample day; in each, nothing reaches out
// of its parent, no text is cut and all text reads on what is under it.
#include "MenuBarView.h"
#include "PictureChecks.h"
#include "PopoverScene.h"
#include "ThemedApplication.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The popover as it is drawn: once the posted layout work has run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(MenuBarGallery, SignedOutNoOrgAndTheSampleDayAreWholeAndRead)
{
    ThemedApplication themed;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir defaults;
    ASSERT_TRUE(defaults.isValid());
    UserDefaults::useFile(defaults.filePath("defaults.json"));
    PopoverScene scene;
    MenuBarPopover &popover = *scene.popover;
    const std::pair<MenuBarView::Content, std::function<void()>> faces[] = {
        {MenuBarView::Content::signedOut, [] {}},
        {MenuBarView::Content::noOrg, [&] { scene.signIn(); }},
        {MenuBarView::Content::main, [&] { scene.loadSampleDay(); }},
    };
    for (const auto &[content, change] : faces) {
        SCOPED_TRACE(int(content));
        change();
        popover.showFor(scene.icon);
        settle();
        EXPECT_EQ(popover.view()->content(), content);
        const QStringList found = PictureChecks::faults(&popover);
        EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
    }
}

} // namespace
