// Every header test starts with the fonts loaded, Reduce Motion on (changes
// land at once) and the user defaults in a file of its own.
#include "ReduceMotion.h"
#include "Theme.h"
#include "UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class HeaderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Theme::registerFonts()) << "the packed fonts did not load";
        ASSERT_TRUE(folder.isValid());
        UserDefaults::useFile(folder.path() + QStringLiteral("/defaults.json"));
        ReduceMotion::setOverride(true);
    }
    QTemporaryDir folder;
};
const auto *environment = ::testing::AddGlobalTestEnvironment(new HeaderEnvironment);
} // namespace
