#pragma once
// One row of the chat frame's conversation list: portrait, flag, name, latest message and its time, the
// selection mark and the partner's red dot. A click selects the conversation without sorting.
// - Recycled by the list: every SetData refills the row. Main thread only.
#include <memory>
#include <string>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn

namespace skarn {

class ChatUser;
class NotificationItem;
class PlayerPortrait;

// The list element of one conversation partner.
class ChatUserElement : public orn::ScrollElement {
public:
    explicit ChatUserElement(std::shared_ptr<ChatUser> u) : user(std::move(u)) {}
    std::shared_ptr<ChatUser> user;
};

class ChatUserScrollViewItem : public orn::OrnDynamicScrollViewItem {
public:
    static constexpr const char* DEFAULT_NOTIFICATION_FORMAT = "GameNotificationIDs.CHAT_USER:{0}";

    ChatUserScrollViewItem() = default;
    // A copy looks its widgets up again.
    ChatUserScrollViewItem(const ChatUserScrollViewItem& o) : orn::OrnDynamicScrollViewItem(o) {}

    void OnCreated() override;
    // Another element type (or null) changes nothing.
    void SetData(const orn::ScrollElement* element) override;
    void OnDestroy() override;
    void OnClick();

    const std::string& RemoteUid() const { return remoteUid; }

private:
    void Lookup();

    eng::Weak<PlayerPortrait> photo;
    eng::Weak<orn::OrnImage> country;
    eng::Weak<eng::Text> nickName;
    eng::Weak<eng::Text> latestMsg;
    eng::Weak<eng::Text> time;
    eng::Weak<eng::Image> imgIsSelected;
    eng::Weak<NotificationItem> notificationItem;
    eng::Weak<eng::Button> btn;
    std::string remoteUid;
    bool looked = false;
};

} // namespace skarn
