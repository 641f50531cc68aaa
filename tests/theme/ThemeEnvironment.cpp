// Every theme test starts with the fonts loaded, a pinned clock (Tuesday
// 2026-03-10, 09:00 local) and Reduce Motion on, so changes land at once;
// tests about motion turn it off themselves and restore it.
#include "Clock.h"
#include "ReduceMotion.h"
#include "Theme.h"

#include <gtest/gtest.h>

namespace {
class ThemeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Theme::registerFonts()) << "the packed fonts did not load";
        ReduceMotion::setOverride(true);
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
};
const auto *environment = ::testing::AddGlobalTestEnvironment(new ThemeEnvironment);
} // namespace
