#pragma once
// The small popup "ui_open_chest_popup" (layer "ui_popup", deactivated on close, so it is reused) that opens
// beside a home chest slot which is not ready to open. It keeps the last config and close callback.
// Main thread only.
#include <cstdint>
#include <functional>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class ChestData;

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
    // Runs once when the popup closes after a successful open.
    using CloseCallback = std::function<void(const ChestData&)>;

    OpenChestPopupLogic() = default;
    ~OpenChestPopupLogic() override = default;

    // Applies the config to the kept frame's logic when there is one, else builds the frame; opens it.
    static void Open(const Config& config, CloseCallback onClose);

    void SetChestData(const Config& config, CloseCallback onClose);
    const Config& CurConfig() const { return curConfig_; }
    bool HasCloseCallback() const { return static_cast<bool>(closeCallback_); }

private:
    Config curConfig_;
    CloseCallback closeCallback_;
};

} // namespace skarn
