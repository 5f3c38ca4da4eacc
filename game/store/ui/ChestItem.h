#pragma once
// One chest slot of the home screen: an empty slot, a locked chest with its unlock time, an unlocking
// chest with a countdown and the diamond price of opening it now, or a ready chest. A newly arrived chest
// stays hidden until the home entrance has ended and its icon has loaded, then drops in; a tap claims a
// ready chest or opens the chest popup beside the slot.
// - The chest is looked up live in the chest model by index; the slot follows the model's change event
//   while registered. The end of any slot's drop ("chest_button_anim_drop_end") refreshes every occupied
//   slot.
// - Timers, load callbacks and request handlers are bound weakly: after the item is gone they do nothing.
// - Main thread only; the home frame owns it and calls Destroy before it goes.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class HttpRequest;
class HttpResponse;
class OrnImage;
} // namespace orn

namespace skarn {

class ChestData;
class Timer;

class ChestItem : public eng::Tracked {
public:
    static constexpr const char* COST_REDEEMER_ID = "resource_diamond";
    static constexpr const char* DROP_END_EVENT = "chest_button_anim_drop_end";
    static constexpr const char* TUTORIAL_TARGET = "home_chest_0";
    static constexpr int PRICE_REFRESH_MS = 1000;

    ChestItem(eng::SceneObject* root, std::int32_t chestIndex);
    ~ChestItem() override;
    ChestItem(const ChestItem&) = delete;
    ChestItem& operator=(const ChestItem&) = delete;

    void OnHomeTransitionInEnd();
    void Destroy();
    void UpdateUI();
    // The unlocking count-down has reached the chest's end.
    void OnCountDownEnd();
    void OnDroped();

    // Days, hours, minutes and seconds of the span, at most the two largest, a zero part left out after the
    // first; each number is followed by its localised unit.
    static std::string FormatTime(std::int64_t seconds);

    std::int32_t ChestIndex() const { return chestIndex; }
    bool PriceRefreshRunning() const { return priceRefresh_.IsRunning(); }
    const std::string& LoadedIconName() const { return loadedIconName; }

    ORN_ANIM_EVENT_METHODS(ChestItem, eng::Tracked, (OnDroped))

private:
    ChestData* CurChest() const;
    void CacheReferences();
    void RegisterHandlers();
    void UnregisterHandlers();
    void OnChestDataChanged(const orn::Event& e);
    void OnIconLoaded(bool ok);
    void SetEmptyUI();
    void SetUI();
    void UpdateInstantOpenChestPrice();
    void StartPriceRefresh();
    void StopPriceRefresh();
    void OnChestClicked();
    void DoClaimChest(const ChestData& chest);
    void HandleClaimResult(const orn::HttpResponse& rsp);

    eng::Weak<eng::SceneObject> root;
    std::int32_t chestIndex = -1;
    eng::Weak<eng::SceneObject> emptyText;
    eng::Weak<eng::SceneObject> openingBgContainer;
    eng::Weak<eng::SceneObject> readyBgContainer;
    eng::Weak<orn::OrnImage> icon;
    eng::Weak<eng::Animator> iconAnimator;
    eng::Weak<eng::Button> chestButton;
    eng::Weak<eng::Text> durationText;
    eng::Weak<eng::SceneObject> countDownContainer;
    eng::Weak<Timer> countDown;
    eng::Weak<eng::SceneObject> chestStatus;
    eng::Weak<eng::Text> chestStatusText;
    eng::Weak<eng::SceneObject> priceContainer;
    eng::Weak<orn::OrnImage> priceIcon;
    eng::Weak<eng::Text> priceNum;
    orn::CoroutineMgr::TimeoutHandle priceRefresh_;
    bool cached = false;
    bool homeTransitionInEnded = false;
    bool registered_ = false;
    orn::HandlerSet gameHandlers_{&seams::GameBus};
    std::string loadedIconName;
    // The icon asset last asked for; its load callback records it as loaded.
    std::string requestedIconName_;
    std::uint32_t clickListener_ = 0;
    std::shared_ptr<orn::AnimationEventListener> dropEventListener;
};

} // namespace skarn
