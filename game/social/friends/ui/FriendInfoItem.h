#pragma once
// One row of the friend lists: portrait, flag, name, alliance, popularity and status of one model entry, and
// the buttons of its style (gift and chat, accept and reject, or unblock). The portrait opens the other
// player's profile.
// - The row keeps the model's shared entry, so a reload of the list never leaves it on freed data; a gift
//   acknowledged for the row's player marks that entry.
// - Recycled by the list: parts and handlers are set up on the first data and removed when the row object
//   is destroyed. Main thread only.
#include <cstdint>
#include <memory>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
} // namespace orn
namespace proto {
class FriendRes;
}

namespace skarn {

class PlayerPortrait;

class FriendInfoItem : public orn::OrnDynamicScrollViewItem {
public:
    enum class InfoStyle : std::int32_t { eFriend = 0, eFriendRequest = 1, ePeopleNearby = 2, eBlockedPeople = 3 };

    struct ItemData : orn::ScrollElement {
        ItemData(InfoStyle s, std::int32_t i) : Style(s), Index(i) {}
        InfoStyle Style;
        std::int32_t Index;
    };

    FriendInfoItem();
    // A copy finds its parts again on its first data.
    FriendInfoItem(const FriendInfoItem& o);
    ~FriendInfoItem() override;

    void SetData(const orn::ScrollElement* element) override;
    void UpdateView();
    void OnDestroy() override;

    void OnPortraitClicked();
    void OnGiftClicked();
    void OnChatClicked();
    void OnAcceptClicked();
    void OnRejectClicked();
    void OnRemoveClicked();
    // Actions no control triggers; kept by style.
    void OnLeftAction();
    void OnRightAction();

    std::int32_t Index() const { return _index; }
    InfoStyle Style() const { return _style; }
    const std::shared_ptr<proto::FriendRes>& Data() const { return _data; }

private:
    void UpdateData();
    void UpdateCommon();
    void UpdateStyle();
    void Cache();
    void OnSendGiftSuccess(const orn::Event& e);
    void UnRegisterHandlers();

    eng::Weak<PlayerPortrait> _playerPortrait;
    eng::Weak<eng::Button> _playerPortraitButton;
    eng::Weak<eng::SceneObject> isNew;
    eng::Weak<orn::OrnImage> _countryImage;
    eng::Weak<eng::Text> _playerName;
    eng::Weak<eng::Text> _clubName;
    eng::Weak<eng::Text> _popularityText;
    eng::Weak<eng::Text> _statusText;
    eng::Weak<eng::Button> _giftButton;
    eng::Weak<eng::Button> _chatButton;
    eng::Weak<eng::Button> _rejectButton;
    eng::Weak<eng::Button> _acceptButton;
    eng::Weak<eng::Button> _removeButton;
    eng::Weak<eng::Text> _leftTopText;
    eng::Weak<eng::Text> _leftBottomText;

    std::int32_t _index = -1;
    InfoStyle _style = InfoStyle::eFriend;
    std::shared_ptr<proto::FriendRes> _data;
    bool _cached = false;
    orn::HandlerSet _registered;
};

} // namespace skarn
