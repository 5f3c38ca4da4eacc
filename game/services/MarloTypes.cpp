/*
 * Converts log-in and payment types to and from their SDK strings through one table per enum,
 * where a string's index is the enum's value. Both helper classes share the two templates, so
 * adding a type means extending the enum and its table at the same position.
 */
#include <array>

#include "game/services/MarloLoginType.h"
#include "game/services/MarloPayType.h"

namespace skarn {
namespace {

// Index = value; entry 0 is never matched.
constexpr std::array<std::string_view, 11> kLoginStrings = {
    "", "quick", "marlo", "mobile", "facebook", "googleplus", "wechat", "qq", "auto", "vk", "google"};
constexpr std::array<std::string_view, 7> kPayStrings = {"", "google", "ali", "wechat", "union", "playphone",
                                                         "mycard"};

// The search starts at 1 and 0 means no match; "ali", for example, gives 2 in the payment table.
template <std::size_t N> std::int32_t StrToValue(const std::array<std::string_view, N>& table, std::string_view s) {
    for (std::size_t i = 1; i < N; ++i)
        if (table[i] == s) return static_cast<std::int32_t>(i);
    return 0;
}

template <std::size_t N> std::string ValueToStr(const std::array<std::string_view, N>& table, std::int32_t v) {
    // Checked before indexing: with the 7 payment entries, 1 to 6 pass, while 0, 7 and negative
    // values give an empty string.
    if (v < 1 || static_cast<std::size_t>(v) >= N) return {};
    return std::string(table[static_cast<std::size_t>(v)]);
}

} // namespace

MarloLoginType MarloLoginTypeHelper::loginTypeStr2Enum(std::string_view s) {
    return static_cast<MarloLoginType>(StrToValue(kLoginStrings, s));
}

std::string MarloLoginTypeHelper::loginTypeEnum2Str(MarloLoginType t) {
    return ValueToStr(kLoginStrings, static_cast<std::int32_t>(t));
}

MarloPayType MarloPayTypeHelper::payTypeStr2Enum(std::string_view s) {
    return static_cast<MarloPayType>(StrToValue(kPayStrings, s));
}

std::string MarloPayTypeHelper::payTypeEnum2Str(MarloPayType t) {
    return ValueToStr(kPayStrings, static_cast<std::int32_t>(t));
}

} // namespace skarn
