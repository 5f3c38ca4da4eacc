#pragma once
// The development overlay: a one-line statistics bar in the top right corner (frame rate, stage round trip,
// memory, version) with "snapshot", "Report Logs" and "show debug window", and a debug window that switches
// scene groups and the interface on and off on the home screen and in battle.
// - Main thread only. Visible from the start in the development environment only; Tab (released) toggles it.
//   Hidden, the GUI pass returns at once. The frame-rate window uses integer arithmetic; an average of 0 ms
//   shows "infinity" instead of dividing by zero.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/ui/frames/OGUIPanelTree.h"
#include "game/services/DebugPanelSkin.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class DebugStatsService : public orn::Service {
public:
    enum Alignment : int {
        None = 0,
        Center = 1,
        Left = 2,
        Right = 4,
        Middle = 8,
        Top = 16,
        Bottom = 32,
        CenterMiddle = 9,
        RightTop = 20,
    };
    using StatCallback = std::function<void(std::string& sb)>;
    using StatId = std::uint64_t;
    static constexpr std::int64_t FPS_CHANGE = 1000;
    static constexpr const char* SEPARATOR = "--------------------------------------------";

    std::string ID() const override { return "DebugStatsService"; }
    void OnStart() override;
    void Update() override;
    void OnGUI() override;

    StatId AddStat(StatCallback cb);
    void RemoveStat(StatId id);
    void DrawStats();
    static eng::Rect GetAlignedRect(float width, float height, int alignment);

    // The statistics label as the overlay draws it.
    std::string StatsLabel() const;
    bool showDebug() const { return showDebug_; }
    bool showDebugWindows() const { return showDebugWindows_; }
    float lastSecondFps() const { return lastSecondFps_; }
    const DebugPanelSkin& skin() const { return skin_; }
    const std::string& currentPanel() const;

private:
    void UpdateTick();
    void UpdateFPS();
    void Flush(const eng::Color* color);
    void DrawOverlay();
    void DrawDebugWindow();
    void DrawCloseButton();
    void DrawBackButton();
    bool DrawToggle(bool& value, const char* label);
    void DrawHomePanel();
    void DrawBattlePanel();
    void BuildTree();

    std::int64_t lastTick_ = 0;
    std::int64_t interval_ = 0;
    std::string sb_;
    bool showDebug_ = true;
    int fpsCounter_ = 0;
    std::int64_t fpsMsTotal_ = 0;
    float lastSecondFps_ = 0;
    std::vector<std::pair<StatId, StatCallback>> statCallbacks_;
    StatId nextStat_ = 0;
    DebugPanelSkin skin_;
    bool showDebugWindows_ = false;
    std::unique_ptr<orn::OGUIPanelTree> oguiTree_;
    bool toggleHomeGarageScene_ = true;
    bool toggleHomeTankAndAvatar_ = true;
    bool toggleHomeUI_ = true;
    bool toggleHomeParticles_ = true;
    eng::Weak<eng::SceneObject> homeGarageBody_;
    eng::Weak<eng::SceneObject> homeGarageBack_;
    eng::Weak<eng::SceneObject> homeParticles_;
    bool toggleBattleTankAndAvatar_ = true;
    bool toggleBattleParticles_ = true;
    bool toggleBattleMapElements_ = true;
    bool toggleBattleStaticScene_ = true;
    bool toggleBattleUI_ = true;
};

} // namespace skarn
