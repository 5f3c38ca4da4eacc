#pragma once
// The logic of the top bar frame "ui_top_bar": the profile, the gold and diamond counters with their count
// animation, the buttons, and the look chosen by the panel on top of "ui_panel" (TopBarModel).
// - Main thread only. Every handler is bound in OnRootLoaded and removed in OnDestroy.
// - A counter runs to a new target over about 0.8 s, at least one unit per frame, never past the target;
//   its text is written only when the shown number changes.
// - Amounts from outside saturate into the counters' 32-bit range.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/rooms/RoomSeams.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
class Button;
class RawImage;
class RectTransform;
class SceneObject;
class Text;
class Texture2D;
} // namespace eng
namespace orn {
class EventMgr;
class Model;
class OrnProgressBar;
} // namespace orn

namespace skarn {

class NotificationCountService;
class RedeemerData;

class TopBarFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    using TopBarStyle = ITopBar::TopBarStyle;
    static constexpr const char* PANEL_LAYER = "ui_panel";
    static constexpr const char* GOLD_ID = "resource_gold";
    static constexpr const char* DIAMOND_ID = "resource_diamond";
    static constexpr const char* GOLD_SOUND = "afx_ui_get_gold";
    static constexpr const char* DIAMOND_SOUND = "afx_ui_get_diamond";
    static constexpr double CountAnimationTime = 0.8;

    // One animated counter on its container ("text" shows the number, "more" calls btnCallback).
    class ResourceDisplayItem {
    public:
        void Bind(eng::SceneObject* container, std::function<void()> callback);
        void Unbind();
        // With skipAnimation the counter stops and shows `num` at once; otherwise it runs to it.
        void SetResourceCount(std::int32_t num, bool skipAnimation);
        // Saturated into the 32-bit range.
        void OnResourceCountChanged(std::int64_t amount);
        // The target while running, else the shown count.
        std::int32_t GetNum() const { return startAnimation ? newCount : count; }
        // One step of `dt` seconds.
        void Update(float dt);

        eng::Weak<eng::SceneObject> root;
        eng::Weak<eng::Text> txt;
        eng::Weak<eng::Button> moreBtn;
        std::function<void()> btnCallback;
        std::int32_t count = 0;
        std::int32_t newCount = 0;
        double changeRate = 0.0;
        bool startAnimation = false;

    private:
        void ShowCount();
        eng::ListenerId moreListener_ = 0;
        bool shownValid_ = false;
        std::int32_t shown_ = 0;
    };

    TopBarFrameLogic();
    ~TopBarFrameLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    // Looks the widgets up under `root` and binds the counters, buttons and handlers (OnRootLoaded does it
    // with the frame's root).
    void BindRoot(eng::SceneObject& root);
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override {}
    void OnDestroy() override;
    void Update() override;

    void UpdateStyle();
    void UpdateResources();
    void UpdateUserProfile();
    void UpdateView();
    void UpdateOfferBtn();
    void PlayResourceGlow(const std::string& resourceId);
    eng::Vector2 GetResourceScreenPoint(const std::string& resourceId) const;
    void SetResourceUpdateEnable(bool enable);
    void UpdateResourceNumManually(const RedeemerData* redeemer);
    void AddResourceNumManually(const RedeemerData* redeemer);

    bool ResourceUpdateEnabled() const { return enableResourceUpdate; }
    ResourceDisplayItem& GoldItem() { return goldItem; }
    ResourceDisplayItem& DiamondItem() { return diamondItem; }
    // The top panel's style and title as last applied.
    TopBarStyle AppliedStyle() const { return appliedStyle_; }

private:
    void FindWidgets(eng::SceneObject& root);
    void BindHandlers();
    void UnbindHandlers();
    void OnPanelFrameStackChanged(const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState state);
    void PlayTransition(bool in);
    void ApplyStyle(TopBarStyle style, const std::string& title);
    void ShowLevelAndExp(std::int64_t exp);
    void LoadFlag(const std::string& code);
    void OnFlagLoaded(const std::shared_ptr<eng::Texture2D>& tex, int code);
    void UpdateChatShake();
    ResourceDisplayItem* ItemOf(const std::string& resourceId);

    void OnProfileChanged(const orn::Event& e);
    void OnExpChanged(const orn::Event& e);
    void OnGoldChanged(const orn::Event& e);
    void OnHardCurrencyChanged(const orn::Event& e);
    void OnBackClicked();
    void OnUserProfileClicked();
    void OnOfferClicked();
    void OnChatClicked();
    void OnOptionClicked();

    eng::Weak<eng::SceneObject> bg;
    eng::Weak<eng::Animator> animator;
    eng::Weak<eng::RectTransform> containerRT;
    eng::Weak<eng::SceneObject> userProfileContainer;
    eng::Weak<eng::Button> userProfileBtn;
    eng::Weak<eng::Button> backButton;
    eng::Weak<eng::Text> titleText;
    eng::Weak<eng::SceneObject> goldContainer;
    eng::Weak<eng::RectTransform> goldRT;
    ResourceDisplayItem goldItem;
    eng::Weak<eng::SceneObject> diamondContainer;
    eng::Weak<eng::RectTransform> diamondRT;
    ResourceDisplayItem diamondItem;
    eng::Weak<eng::SceneObject> rightButtonContainer;
    eng::Weak<eng::Button> offerButton;
    eng::Weak<eng::Button> chatButton;
    eng::Weak<eng::Animator> chatAnim;
    eng::Weak<eng::Button> optionButton;
    eng::Weak<eng::Animator> goldAnimator;
    eng::Weak<eng::Animator> diamondAnimator;
    eng::Weak<eng::SceneObject> portrait;
    eng::Weak<eng::RawImage> countryImg;
    eng::Weak<eng::Text> playerName;
    eng::Weak<eng::Text> allianceName;
    eng::Weak<eng::Text> levelTxt;
    eng::Weak<orn::OrnProgressBar> expProgressBar;
    bool enableResourceUpdate = true;

    TopBarStyle appliedStyle_ = TopBarStyle::ResourceWithBackButton;
    bool bound_ = false;
    std::uint64_t stateHandler_ = 0;
    orn::HandlerSet gameHandlers_;    // on the game manager's bus
    orn::HandlerSet userHandlers_;    // on the user model's bus
    orn::HandlerSet economyHandlers_; // on the economy model's bus
    struct Click {
        eng::Weak<eng::Button> button;
        eng::ListenerId id = 0;
    };
    Click clicks_[5];
    // Looked up again only when gone: a per-frame registry lookup would cost more than the red dot itself.
    eng::Weak<NotificationCountService> reddots_;
};

} // namespace skarn
