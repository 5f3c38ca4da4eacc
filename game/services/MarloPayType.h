#pragma once
// The publisher SDK's payment types and their SDK strings; the same rules as the log-in types.
#include <cstdint>
#include <string>
#include <string_view>

namespace skarn {

enum class MarloPayType : std::int32_t {
    TYPE_NONE = 0,
    TYPE_GOOGLE = 1,
    TYPE_ALI = 2,
    TYPE_WECHAT = 3,
    TYPE_UNION = 4,
    TYPE_PLAY_PHONE = 5,
    TYPE_MY_CARD = 6,
};

class MarloPayTypeHelper {
public:
    static MarloPayType payTypeStr2Enum(std::string_view s);
    static std::string payTypeEnum2Str(MarloPayType t);
};

} // namespace skarn
