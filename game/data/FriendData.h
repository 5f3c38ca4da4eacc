#pragma once
// One friend as the friend lists show it: the fields of the server's friend record, copied, and whether an
// invitation went out to it. A list element (orn::ScrollElement), so the lists take it directly.
#include <cstdint>
#include <string>

// The list header holds references to these: they must be complete first.
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"

namespace proto {
class FriendRes;
}

namespace skarn {

class FriendData : public orn::ScrollElement {
public:
    std::string Uid;
    std::string Name;
    std::int32_t Level = 0;
    std::string ClubName;
    std::int32_t Like = 0;
    std::string Status;
    std::int64_t Time = 0;
    std::string Locale;
    std::int32_t RbPoints = 0;
    std::string Avatar;
    std::string Pic;
    bool IsSendGiftToday = false;
    bool SentInvitation = false;

    FriendData() = default;
    explicit FriendData(const proto::FriendRes& res);
};

} // namespace skarn
