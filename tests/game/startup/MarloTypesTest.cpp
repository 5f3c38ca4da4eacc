// The publisher SDK's type strings: exact, first match, nothing outside the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/MarloLoginType.h"
#include "game/services/MarloPayType.h"

namespace skarn {
namespace {

// Walks one table per type through both converters, string to enum and back. A string's position
// fixes its value, entry i being value i + 1, so the order of each table is checked as well as its
// words. Input outside the tables must give the none value or an empty string, and a change of
// case or one extra space is enough to fall outside.
TEST(MarloTypesTest, LoginTypesConvertBothWaysAndOnlyExactly) {
    const std::vector<std::string> table = {"quick", "marlo", "mobile", "facebook", "googleplus",
                                            "wechat", "qq", "auto", "vk", "google"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i]);
        const auto v = static_cast<MarloLoginType>(i + 1);
        EXPECT_EQ(MarloLoginTypeHelper::loginTypeStr2Enum(table[i]), v);
        EXPECT_EQ(MarloLoginTypeHelper::loginTypeEnum2Str(v), table[i]);
    }
    for (const char* other : {"QUICK", "Quick", "", " quick", "none", "googleplus "})
        EXPECT_EQ(MarloLoginTypeHelper::loginTypeStr2Enum(other), MarloLoginType::TYPE_NONE_LOGIN) << other;
    // 0 and 11 sit just outside the table's 1 to 10.
    for (int v : {0, 11, -1, 1000})
        EXPECT_EQ(MarloLoginTypeHelper::loginTypeEnum2Str(static_cast<MarloLoginType>(v)), "") << v;
}

TEST(MarloTypesTest, PayTypesConvertBothWaysAndOnlyExactly) {
    const std::vector<std::string> table = {"google", "ali", "wechat", "union", "playphone", "mycard"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i]);
        const auto v = static_cast<MarloPayType>(i + 1);
        EXPECT_EQ(MarloPayTypeHelper::payTypeStr2Enum(table[i]), v);
        EXPECT_EQ(MarloPayTypeHelper::payTypeEnum2Str(v), table[i]);
    }
    // The loop goes by number alone. As value 6 is the one that gave "mycard" there, this ties the
    // enumerator TYPE_MY_CARD to 6.
    EXPECT_EQ(MarloPayTypeHelper::payTypeEnum2Str(MarloPayType::TYPE_MY_CARD), "mycard");
    for (const char* other : {"quick", "GOOGLE", "", "my card"})
        EXPECT_EQ(MarloPayTypeHelper::payTypeStr2Enum(other), MarloPayType::TYPE_NONE) << other;
    for (int v : {0, 7, -3})
        EXPECT_EQ(MarloPayTypeHelper::payTypeEnum2Str(static_cast<MarloPayType>(v)), "") << v;
}

} // namespace
} // namespace skarn
