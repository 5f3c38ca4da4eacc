#pragma once
// The reward toast ("ui_redeemer_toast" on "ui_foreground", closed type OutOfScreen): obtained redeemers are
// queued and started one every 0.38 s of game time while the frame is ready and its pool of toast copies
// has loaded, each rising from the middle of the screen and fading out.
// - An id unknown to the table is still announced, with the id as its name and no icon request.
// - An icon answer applies only while the copy still shows the redeemer that asked for it.
// Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Image;
class Text;
class Texture2D;
class TweenAlpha;
class TweenPosition;
} // namespace eng
namespace orn {
class ObjectPool;
}

namespace skarn {

class RedeemerToastItem : public eng::Behaviour {
public:
    static constexpr const char* RedeemerToastPath = "RedeemerToastItem.prefab";
    using Callback = std::function<void(RedeemerToastItem*)>;

    void SetData(RedeemerDataPtr r, Callback cb);
    void Show();

    void OnCreate() override;

    eng::SceneObject* root = nullptr;
    eng::Image* redeemerIcon = nullptr;
    eng::Text* redeemerName = nullptr;
    eng::Text* redeemerQuantity = nullptr;
    eng::TweenPosition* tweenPos = nullptr;
    eng::TweenAlpha* tweenAlpha = nullptr;
    RedeemerDataPtr redeemer;
    Callback callback;

private:
    void Refresh();
    void OnIcon(const RedeemerDataPtr& asked, const std::shared_ptr<eng::Texture2D>& tex, int code);
    void OnAnimEnd();
};

class RedeemerToastFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_redeemer_toast";
    static constexpr const char* LAYER = "ui_foreground";
    static constexpr std::int32_t PoolInitCapacity = 8;
    static constexpr float ToastInterval = 0.38f;

    RedeemerToastFrameLogic();
    ~RedeemerToastFrameLogic() override;

    static void ShowToast(const ProtoRedeemerList* list);
    static void ShowToast(const RedeemerDataList& list);
    void AddRedeemers(const RedeemerDataList& list);

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void Update() override;

    bool StartToShowToast = false;
    float secSinceLastToast = 0.0f;
    std::size_t QueuedCount() const { return redeemersQueue_.size(); }
    orn::ObjectPool* toastPool() const { return toastPool_.get(); }

private:
    std::deque<RedeemerDataPtr> redeemersQueue_;
    std::unique_ptr<orn::ObjectPool> toastPool_;
};

} // namespace skarn
