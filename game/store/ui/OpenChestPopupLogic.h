#pragma once
// The small popup "ui_open_chest_popup" (layer "ui_popup", deactivated on close, so it is reused) that opens
// beside a home chest slot which is not ready to open. It keeps the last config and close callback.
// - The chest is looked up by index at each use; an empty slot or a bad index leaves view and buttons as
//   they were.
// - Redraws on every chest change (also while hidden); placed beside the slot after each redraw.
// - Actions are the chest controller's requests. While one is in flight the four buttons are not
//   interactable and further taps do nothing.
// - The instant price is computed at each redraw and again at the click (the cost sent).
// - Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/math/Vector.h"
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

class ChestData;
class ChestModel;
class PriceButton;
class Timer;

class OpenChestPopupLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_open_chest_popup";
    static constexpr const char* LAYER = "ui_popup";
    static constexpr const char* COST_REDEEMER_ID = "resource_diamond";

    // The caller's request; the chest itself is looked up by index each time it is needed.
    struct Config {
        bool ShowOpenOptionDirectly = false;
        eng::Vector2 screenPoint{0.0f, 0.0f};
        eng::Vector2 offset{0.0f, 0.0f};
        std::int32_t ChestIndex = -1;
    };
    // Runs once when the popup closes after a successful open, with the slot's chest then (an empty record,
    // no ChestId, once the slot has been emptied).
    using CloseCallback = std::function<void(const ChestData&)>;

    OpenChestPopupLogic() = default;
    ~OpenChestPopupLogic() override;

    // Applies the config to the kept frame's logic when there is one, else builds the frame; opens it.
    static void Open(const Config& config, CloseCallback onClose);
    // Opens asked so far (a tap that reached the slot asks one).
    static int OpenCount() { return openCount_; }

    void SetChestData(const Config& config, CloseCallback onClose);
    const Config& CurConfig() const { return curConfig_; }
    bool HasCloseCallback() const { return static_cast<bool>(closeCallback_); }
    bool RequestInFlight() const { return inFlight_; }

    // The config's chest, or null.
    std::shared_ptr<ChestData> CurChest() const;
    // Diamonds to open the current chest now (0 without one).
    std::int32_t CalculatePrice() const;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    void UpdateUI();
    void OnOpenChestClicked();
    void OnWatchADClicked();
    void OnInstantOpenChestClicked();
    void OnClaimClicked();
    void OnCloseClicked();
    void OnChestDataChanged(const orn::Event& e);

private:
    void UpdateView();
    void UpdateButtons();
    void SetAlignmentAndPos();
    void FillContents(const std::string& shortDesc, const std::string& longDesc);
    // Posts an open of `type`; false when nothing was sent.
    void PostOpen(std::int32_t type, std::int32_t cost, bool watchAd);
    void HandleOpenResult(const orn::HttpResponse& rsp, bool watchAd);
    void SetInFlight(bool v);
    void Subscribe();
    void Unsubscribe();

    Config curConfig_;
    CloseCallback closeCallback_;
    bool cached_ = false;
    bool inFlight_ = false;
    orn::HandlerSet subscribed_{&seams::GameBus};

    eng::Weak<eng::Text> title_, shortDesc_, descText_, adText_;
    eng::Weak<eng::SceneObject> status_, contains_;
    eng::Weak<Timer> timer_;
    eng::Weak<orn::OrnImage> entryImage_[2];
    eng::Weak<eng::Text> entryText_[2];
    eng::Weak<eng::Button> watchAd_, startOpening_, claim_;
    eng::Weak<PriceButton> instantOpen_;
    eng::Weak<eng::Image> arrow_;
    static inline int openCount_ = 0;
};

} // namespace skarn
