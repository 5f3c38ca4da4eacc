#pragma once
// Short texts that rise and fade over the screen without blocking it ("ui_common_toast" on
// "ui_foreground"). ShowToast queues a text and makes sure the screen is shown; texts start in order at
// least 0.38 s of game time apart (counted in whole frames), each in an item taken from a pool of 8.
// - The screen, once shown, stays Ready and empty between toasts; its collection destroys it with its pool,
//   and the next ShowToast builds a new one. A Hide or Loaded screen is reopened by the next ShowToast.
// - The pool start and the item finish callback are bound weakly to the logic.
// - Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Text;
class TweenAlpha;
class TweenPosition;
} // namespace eng

namespace orn {

class ObjectPool;

class CommonToastItem : public eng::Behaviour {
public:
    static constexpr const char* RedeemerToastPath = "CommonToastItem.prefab";
    static constexpr float RISE_TIME = 1.4f;
    static constexpr float FADE_TIME = 0.7f;
    static constexpr float FADE_DELAY = 0.7f;
    using FinishCallback = std::function<void(CommonToastItem*)>;

    CommonToastItem() = default;
    // A clone wires up its own references and tweeners.
    CommonToastItem(const CommonToastItem& o) : eng::Behaviour(o) {}

    void OnCreate() override { EnsureInit(); }

    // A non-empty text stores the callback and shows the text; an empty one changes nothing.
    void SetData(const std::string& text, FinishCallback callback);
    void Show();
    void UpdateView(const std::string& text);
    void RegisterHandlers() {}
    void UnregisterHandlers() {}
    void Destroy() {}

    eng::Text* contentTxt() const { return contentTxt_.Get(); }
    eng::TweenAlpha* tweenAlpha() const { return tweenAlpha_.Get(); }
    eng::TweenAlpha* textTweenAlpha() const { return textTweenAlpha_.Get(); }
    eng::TweenPosition* tweenPos() const { return tweenPos_.Get(); }

private:
    void EnsureInit();
    void CacheReferences();
    void InitTween();
    void OnAnimationEnded();

    bool inited_ = false;
    eng::Weak<eng::SceneObject> root_;
    eng::Weak<eng::Text> contentTxt_;
    eng::Weak<eng::TweenAlpha> tweenAlpha_;
    eng::Weak<eng::TweenAlpha> textTweenAlpha_;
    eng::Weak<eng::TweenPosition> tweenPos_;
    FinishCallback callback_;
};

class CommonToastLogic : public GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_common_toast";
    static constexpr std::int32_t PoolInitCapacity = 8;
    static constexpr float ToastInterval = 0.38f;

    CommonToastLogic();
    ~CommonToastLogic() override;

    static void ShowToast(const std::string& content);

    void AddContent(const std::string& content);

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void Update() override;

    // For tests and tools.
    ObjectPool* toastPool() const { return toastPool_.get(); }
    std::size_t QueuedCount() const { return contentQueue_.size(); }
    bool StartToShowToast() const { return startToShowToast_; }
    float secSinceLastToast() const { return secSinceLastToast_; }

private:
    void ShowNextToast();
    void ToastFinishedCallback(CommonToastItem* item);

    std::deque<std::string> contentQueue_;
    std::unique_ptr<ObjectPool> toastPool_;
    bool startToShowToast_ = false;
    float secSinceLastToast_ = 0.0f;
};

} // namespace orn
