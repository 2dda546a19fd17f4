/*
 * Checks the three date formatters VkCommon hands out: each kind is one object per thread, each
 * has a fixed format, zone and locale, and the temporary kind comes back reset on every fetch.
 * SetUp fixes TZ so that local-time results do not depend on the machine running the tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "kit/core/VkCommon.h"
#include "tests/support/KeptEnvironment.h"

namespace {

using vk::VkCommon;

struct DateFormatters : ::testing::Test {
    // Asia/Shanghai is UTC+8 with no daylight saving, so the local formatters print epoch zero as
    // 08:00.
    void SetUp() override { setenv("TZ", "Asia/Shanghai", 1); }
    testsupport::KeptEnvironment environment;
};

TEST_F(DateFormatters, OnePerThreadAndKind) {
    pf::DateFormatter* a = &VkCommon::dateFormatterTemp();
    EXPECT_EQ(a, &VkCommon::dateFormatterTemp());
    EXPECT_NE(a, &VkCommon::dateFormatter());
    EXPECT_NE(a, &VkCommon::dateFormatterByUTC());
    pf::DateFormatter* other = nullptr;
    // A fetch on another thread gives a different object, so the instances are per thread and not
    // shared.
    std::thread([&] { other = &VkCommon::dateFormatterTemp(); }).join();
    EXPECT_NE(a, other);
}

TEST_F(DateFormatters, FixedFormatsAndZones) {
    const pf::Date epoch{0};
    EXPECT_EQ(VkCommon::dateFormatterByUTC().stringFromDate(epoch), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(VkCommon::dateFormatter().stringFromDate(epoch), "1970-01-01 08:00:00");
    EXPECT_EQ(VkCommon::dateFormatterTemp().stringFromDate(epoch), "1970-01-01 08:00:00");
    EXPECT_EQ(VkCommon::dateFormatter().locale(), "en_US_POSIX");
}

TEST_F(DateFormatters, ReconfiguringOneCallSiteDoesNotLeakToTheNext) {
    auto& f = VkCommon::dateFormatterTemp();
    f.setDateFormat("yyyy/MM/dd");
    f.setTimeZone("UTC");
    EXPECT_EQ(f.stringFromDate(pf::Date{0}), "1970/01/01");
    // The same object comes back, but its format and zone are back to the defaults. A caller must
    // set it up after fetching and cannot rely on an earlier call's setup.
    auto& next = VkCommon::dateFormatterTemp();
    EXPECT_EQ(&next, &f);
    EXPECT_EQ(next.dateFormat(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(next.stringFromDate(pf::Date{0}), "1970-01-01 08:00:00");
    // Another thread never saw the change at all.
    std::string elsewhere;
    std::thread([&] { elsewhere = VkCommon::dateFormatterTemp().dateFormat(); }).join();
    EXPECT_EQ(elsewhere, "yyyy-MM-dd HH:mm:ss");
}

}  // namespace
