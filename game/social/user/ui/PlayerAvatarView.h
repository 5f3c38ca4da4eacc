#pragma once
// The avatar tab of the player detail frame: a card per enabled avatar (unlocked first, at least six cards,
// placeholders filling up), a preview of the chosen card on the showroom stage, and for the own profile
// the unlock price, the select button or the in-use mark of the previewed avatar.
// - The previewed avatar travels as USER_PROFILE_DISPLAY_AVATAR_CHANGED on the game bus; a card or an
//   event with an empty id leaves the preview where it is.
// - Cards register their bus handlers on first fill and remove them when their object goes, only while
//   the application and its bus exist. Widgets are held weakly. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"
#include "protocol/user.pb.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnPoolImage;
class OrnPressButton;
} // namespace orn

namespace skarn {

class PlayerAvatarViewItem : public orn::OrnDynamicScrollViewItem {
public:
    class ItemData : public orn::ScrollElement {
    public:
        std::string AvatarId; // empty: a placeholder card
        std::string CurDisplayAvatar;
        proto::UserProfile CurProfile;
        bool IsUnlocked = false;
    };

    PlayerAvatarViewItem();
    // A copy finds its own parts again and registers its own handlers.
    PlayerAvatarViewItem(const PlayerAvatarViewItem& o);
    ~PlayerAvatarViewItem() override;

    void SetData(const orn::ScrollElement* element) override;
    void SetData(const ItemData& data);
    void OnDestroy() override;
    void OnSelectClicked();
    orn::OrnPressButton* ComingSoonButton() const { return comingSoonBtn.Get(); }

    const std::string& AvatarId() const { return avatarId; }
    bool IsUnlocked() const { return isUnlocked; }

private:
    void Cache();
    void Unregister();
    void UpdateView();
    void OnDisplayAvatarChanged(const orn::Event& e);
    void OnPlayerAvatarChanged(const orn::Event& e);

    eng::Weak<eng::Button> selectBtn;
    eng::Weak<eng::Image> selectedBg;
    eng::Weak<orn::OrnPoolImage> avatarIcon;
    eng::Weak<orn::OrnPoolImage> avatarIconGrey;
    eng::Weak<orn::OrnPoolImage> nameBg;
    eng::Weak<eng::Text> avatarName;
    eng::Weak<eng::Image> lockIcon;
    eng::Weak<eng::Image> curSelectedIcon;
    eng::Weak<orn::OrnPressButton> comingSoonBtn;
    bool cached = false;
    orn::HandlerSet registered;
    std::string avatarId;
    std::string curDisplayAvatarID;
    proto::UserProfile curProfile;
    bool isUnlocked = false;
    eng::ListenerId soonDownId = 0, soonUpId = 0;
};

class PlayerAvatarView : public eng::Tracked {
public:
    static constexpr int MIN_AVATAR_COUNT = 6;
    using CardList = std::vector<PlayerAvatarViewItem::ItemData>;

    PlayerAvatarView();
    ~PlayerAvatarView() override;
    PlayerAvatarView(const PlayerAvatarView&) = delete;
    PlayerAvatarView& operator=(const PlayerAvatarView&) = delete;

    void InitView(eng::SceneObject& root);
    void SetUserProfile(const proto::UserProfile& profile);
    void ShowView();
    void UpdateView(bool updateAvatar);
    void Destroy();
    void OnUnlockAvatarClicked();
    void OnSelectAvatarClicked();

    // The cards of the enabled avatars for `profile` previewing `display`: unlocked first, by display
    // order, placeholders up to MIN_AVATAR_COUNT.
    static CardList Cards(const proto::UserProfile& profile, const std::string& display);

    const std::string& CurDisplayAvatar() const { return curDisplayAvatar; }
    const proto::UserProfile& CurProfile() const { return curProfile; }

private:
    void OnDisplayAvatarChanged(const orn::Event& e);
    void UpdateButtons();

    eng::Weak<eng::SceneObject> root;
    proto::UserProfile curProfile;
    std::string curDisplayAvatar;
    eng::Weak<orn::OrnPressButton> avatarAreaBtn;
    eng::Weak<orn::OrnDynamicScrollView> avatarScrollView;
    eng::Weak<eng::SceneObject> btmContainer;
    eng::Weak<eng::Button> unlockAvatarBtn;
    eng::Weak<orn::OrnPoolImage> unlockPriceIcon;
    eng::Weak<eng::Text> unlockPriceText;
    eng::Weak<eng::Button> selectAvatarBtn;
    eng::Weak<eng::SceneObject> selectedAvatarContainer;
    orn::HandlerSet registered;
    eng::ListenerId downId = 0, upId = 0;
};

} // namespace skarn
