#pragma once
// One row of the lobbies' friend lists: the friend's portrait, flag, name and online state, and an invite
// button for friends who are online. Only a ranked group invites from the row: in a room or quick group
// (the home room screen) the button sends nothing.
// - Recycled by the list: every SetData resets the invited mark.
// - Main thread only.
#include <memory>
#include <optional>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/data/FriendData.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn

namespace skarn {

class InviteFriendItem : public orn::OrnDynamicScrollViewItem {
public:
    InviteFriendItem() = default;
    // A copy looks its widgets up again in OnCreated.
    InviteFriendItem(const InviteFriendItem& o) : orn::OrnDynamicScrollViewItem(o) {}
    ~InviteFriendItem() override;

    void OnCreated() override;
    // Another element type (or null) gives no friend and changes nothing else.
    void SetData(const orn::ScrollElement* element) override;
    void OnInviteClicked();
    void OnDestroy() override;

    const FriendData* Friend() const { return friendData ? &*friendData : nullptr; }

private:
    void Lookup();

    eng::Weak<eng::Image> bgEnable;
    eng::Weak<eng::Image> bgDisable;
    eng::Weak<orn::OrnImage> flag;
    eng::Weak<eng::Text> userName;
    eng::Weak<eng::Text> statusText;
    eng::Weak<eng::Button> inviteBtn;
    eng::Weak<eng::SceneObject> invitedTransform;
    eng::Weak<eng::Text> inviteStatus;
    // A copy: the list's element may be replaced while the row shows it.
    std::optional<FriendData> friendData;
    bool looked = false;
};

} // namespace skarn
