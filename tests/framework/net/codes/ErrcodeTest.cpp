/*
 * Checks the three error code tables (feature, system and client) and their lookups by value and
 * by name. One helper proves that each table has the expected size and no repeated entry, and the
 * remaining tests pin the value ranges, the link between constants and table rows, and the
 * separation of the tables. Adding or removing a code means updating the counts here.
 */
#include "framework/net/codes/Errcode.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

namespace {

// Collects values and names into sets, which drop repeats: if two entries share a value or a name,
// that set ends up smaller than count. The table size is compared too, so an entry cannot be added
// or lost unnoticed. The name goes into each message to identify the failing row.
void ExpectDistinct(std::span<const orn::CodeName> table, std::size_t count) {
    std::set<std::int32_t> values;
    std::set<std::string> names;
    for (const auto& e : table) {
        values.insert(e.value);
        names.insert(std::string(e.name));
        EXPECT_TRUE(e.name.starts_with("WERR_")) << e.name;
        // Every entry is found again by both lookups.
        EXPECT_EQ(orn::CodeTableName(table, e.value), e.name);
        EXPECT_EQ(orn::CodeTableValue(table, e.name), e.value);
    }
    EXPECT_EQ(table.size(), count);
    EXPECT_EQ(values.size(), count);
    EXPECT_EQ(names.size(), count);
}

TEST(Errcode, TablesAreDistinct) {
    ExpectDistinct(orn::kErrcodeNames, 64);
    ExpectDistinct(orn::kSysErrCodeNames, 10);
    ExpectDistinct(orn::kClientErrCodeNames, 1);
}

TEST(Errcode, FeatureCodesStayInTheirRanges) {
    // One counter for each range tested below, in the same order. A code outside them all is
    // reported by name and counted nowhere.
    int counts[7] = {};
    for (const auto& e : orn::kErrcodeNames) {
        const std::int32_t v = e.value;
        if (v >= 1021 && v <= 1029)
            ++counts[0];
        else if (v >= 1140 && v <= 1171)
            ++counts[1];
        else if (v >= 1300 && v <= 1332)
            ++counts[2];
        else if (v >= 1401 && v <= 1409)
            ++counts[3];
        else if (v >= 1500 && v <= 1520)
            ++counts[4];
        else if (v == 1600)
            ++counts[5];
        else if (v == 1700)
            ++counts[6];
        else
            ADD_FAILURE() << e.name << " out of range: " << v;
    }
    // The counts sum to 64, the size that TablesAreDistinct requires of this table. A code moved
    // from one range to another therefore shows up here even though the total is unchanged.
    const int expected[7] = {5, 22, 14, 7, 14, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(counts[i], expected[i]) << "range " << i;
}

TEST(Errcode, LookupBothWays) {
    struct Case {
        std::int32_t constant;
        std::int32_t value;
        std::string_view name;
        // Each row carries the lookup function of its own table, so one loop can serve all three.
        std::string_view (*lookup)(std::int32_t);
    };
    const Case cases[] = {
        {orn::Errcode::WERR_TANK_LEVEL_NOT_REACH, 1401, "WERR_TANK_LEVEL_NOT_REACH", orn::ErrcodeName},
        {orn::Errcode::WERR_FEATURE_NOT_SUPPORTED, 1021, "WERR_FEATURE_NOT_SUPPORTED", orn::ErrcodeName},
        {orn::Errcode::WERR_FRIEND_NOT_JOIN_MATCH, 1171, "WERR_FRIEND_NOT_JOIN_MATCH", orn::ErrcodeName},
        {orn::Errcode::WERR_MARLO_ACCOUNT_LOGIN_FAILED, 1700, "WERR_MARLO_ACCOUNT_LOGIN_FAILED",
         orn::ErrcodeName},
        {orn::SysErrCode::WERR_ILLEAGAL_PARAMS, 13, "WERR_ILLEAGAL_PARAMS", orn::SysErrCodeName},
        {orn::SysErrCode::WERR_REDEEMER_NOT_FOUND, 31, "WERR_REDEEMER_NOT_FOUND", orn::SysErrCodeName},
        {orn::ClientErrCode::WERR_HOME_SERVER_CALL_FAILED, 10001, "WERR_HOME_SERVER_CALL_FAILED",
         orn::ClientErrCodeName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the constant with a literal, so that changing a number in the header fails even
        // if constant and table change together.
        EXPECT_EQ(c.constant, c.value);
        EXPECT_EQ(c.lookup(c.value), c.name);
    }
    EXPECT_EQ(orn::ErrcodeValue("WERR_TANK_LEVEL_NOT_REACH"), 1401);
    EXPECT_EQ(orn::SysErrCodeValue("WERR_AUTH_ERR"), 12);
    EXPECT_EQ(orn::ClientErrCodeValue("WERR_HOME_SERVER_CALL_FAILED"), 10001);
}

TEST(Errcode, TablesDoNotShareNames) {
    // System and client codes have no text of their own, so they must not be found among feature codes.
    EXPECT_EQ(orn::ErrcodeName(12), "");
    EXPECT_EQ(orn::ErrcodeName(10001), "");
    EXPECT_EQ(orn::ErrcodeName(0), "");
    EXPECT_EQ(orn::ErrcodeName(-1), "");
    EXPECT_EQ(orn::SysErrCodeName(1401), "");
    // The name exists in the system table only. Lookups by name return an empty optional on a
    // miss, and the next line shows that case matters.
    EXPECT_FALSE(orn::ErrcodeValue("WERR_AUTH_ERR").has_value());
    EXPECT_FALSE(orn::ErrcodeValue("werr_tank_level_not_reach").has_value());
}

} // namespace
