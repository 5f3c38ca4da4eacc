#pragma once
// The publisher SDK's log-in types and their SDK strings. Conversions compare exactly (case matters); an
// unknown string is TYPE_NONE_LOGIN, an unknown value the empty string.
#include <cstdint>
#include <string>
#include <string_view>

namespace skarn {

enum class MarloLoginType : std::int32_t {
    TYPE_NONE_LOGIN = 0,
    TYPE_QUICK_LOGIN = 1,
    TYPE_MARLO_LOGIN = 2,
    TYPE_MOBILE_LOGIN = 3,
    TYPE_FACEBOOK_LOGIN = 4,
    TYPE_GOOGLE_PLUS_OR_GAMES_LOGIN = 5,
    TYPE_WECHAT_LOGIN = 6,
    TYPE_QQ_LOGIN = 7,
    TYPE_AUTO_LOGIN = 8,
    TYPE_VK_LOGIN = 9,
    TYPE_GOOGLE_LOGIN = 10,
};

class MarloLoginTypeHelper {
public:
    static MarloLoginType loginTypeStr2Enum(std::string_view s);
    static std::string loginTypeEnum2Str(MarloLoginType t);
};

} // namespace skarn
