// Every cards test starts with the fonts loaded and Reduce Motion on, so
// changes land at once; the clock is pinned by each fixture.
#include "ReduceMotion.h"
#include "Theme.h"

#include <gtest/gtest.h>

namespace {
class CardsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Theme::registerFonts()) << "the packed fonts did not load";
        ReduceMotion::setOverride(true);
    }
};
const auto *environment = ::testing::AddGlobalTestEnvironment(new CardsEnvironment);
} // namespace
