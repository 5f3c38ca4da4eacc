#pragma once
// The component of every message template: fills one copy from one chat message by its type (private
// message, system mail with banner, link and rewards, gift with rewards, the three FAQ kinds) and runs the
// two claim flows. Server texts are shown as given, never interpreted.
// - A mail link opens only "http" and "https" URLs (scheme compared case-insensitively); the link row is
//   hidden with a warning for any other.
// - Clicks and answers hold the item weakly. Main thread only. Message text never reaches a log line.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/net/http/HttpRequest.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class HttpResponse;
class OrnImage;
} // namespace orn

namespace skarn {

class ChatMessage;
class IPlayerPortrait;
class Redeemers;

class ChatScrollViewitem : public eng::Behaviour {
public:
    static constexpr const char* GIFT_CLAIM_PATH = "/friend/gift/claim";

    ChatScrollViewitem();
    // A copy takes the references (remapped into the copy) only.
    ChatScrollViewitem(const ChatScrollViewitem& o);
    ~ChatScrollViewitem() override;

    eng::Ref<eng::Text> time;
    eng::Ref<eng::SceneObject> portrait;
    eng::Ref<eng::Text> content;
    eng::Ref<eng::Button> claimBtn;
    eng::Ref<eng::SceneObject> redeemerContainer;
    eng::Ref<eng::Text> title;
    eng::Ref<orn::OrnImage> banner;
    eng::Ref<eng::Button> linkBtn;
    eng::Ref<eng::Text> linkText;
    eng::Ref<eng::SceneObject> groupProto;
    eng::Ref<eng::SceneObject> groupContainer;
    eng::Ref<eng::SceneObject> questionProto;
    eng::Ref<eng::SceneObject> questionContainer;
    eng::Ref<eng::SceneObject> answerProto;
    eng::Ref<eng::SceneObject> answerContainer;

    void OnCreate() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override;

    // Null changes nothing.
    void SetData(std::shared_ptr<const ChatMessage> data, bool showTime);
    void SetRedeemers();
    void OnClickClaim();
    void ClaimGiftAttachment(std::int64_t msgId, orn::HttpHandler handler);
    void OnBannerLoaded(bool ok);

    const ChatMessage* Data() const { return data_.get(); }
    // Whether `url` may be opened from server data.
    static bool IsOpenableUrl(const std::string& url);

private:
    void OnMailClaimed(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void OnGiftClaimed(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void Relayout();
    void FillMail();
    void FillFaq();
    void PresentRewards(const void* base);

    std::shared_ptr<const ChatMessage> data_;
    std::unique_ptr<Redeemers> redeemers_;
    bool subscribed_ = false;
};

} // namespace skarn
