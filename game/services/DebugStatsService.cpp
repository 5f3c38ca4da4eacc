/*
 * Measures the frame rate and draws a debug overlay with a status strip and a window of switches
 * that hide parts of the scene. Update takes the time since the last tick and feeds it to the
 * rate; OnGUI draws the strip and then the window, if each is switched on. Text is gathered in the
 * shared buffer sb_, which Flush draws and empties, so each piece must be flushed before the next
 * is assigned. The window shows one panel at a time, the node that Current points to in a small
 * tree built on first use. A switch acts on the scene only in the call in which its value changes.
 */
#include "game/services/DebugStatsService.h"

#include <cmath>
#include <limits>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Format.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/serial/NumberFormat.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/config/AppDef.h"
#include "game/services/DebugSeams.h"
#include "game/services/ReportLogsService.h"
#include "game/services/ServiceHelper.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/debug/Profiler.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Clock.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace skarn {

namespace {

using Gui = eng::ImmediateGui;

// These names label the tree nodes and are also what DrawDebugWindow compares to choose a panel.
constexpr const char* ROOT = "root";
constexpr const char* HOME_PANEL = "HOME_TOGGLE_OBJ_PANEL";
constexpr const char* BATTLE_PANEL = "BATTLE_TOGGLE_OBJ_PANEL";
constexpr std::int64_t MIB = 1024 * 1024;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Without a game manager the result is empty, so the comparisons with "HomeState" and
// "BattleState" fail and the panels show their notice.
std::string ActiveStateId() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetActiveState().ID() : std::string();
}

// Accepts null, so callers can pass on a failed lookup unchecked.
void SetActive(eng::SceneObject* go, bool value) {
    if (go != nullptr) go->SetActive(value);
}

// The first object named `name` anywhere in the loaded scenes, inactive ones included.
eng::SceneObject* FindInScenes(const std::string& name) {
    for (eng::Scene* scene : eng::Host::Current().Scenes()) {
        // Depth first with an explicit stack. Roots and children are pushed in reverse so that
        // they come off in scene order: with roots A and B, and A1 and A2 below A, the visit goes
        // A, A1, A2, B.
        std::vector<eng::Transform*> stack(scene->roots().rbegin(), scene->roots().rend());
        while (!stack.empty()) {
            eng::Transform* t = stack.back();
            stack.pop_back();
            if (t->sceneObject()->name() == name) return t->sceneObject();
            for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
                stack.push_back(*it);
        }
    }
    return nullptr;
}

} // namespace

void DebugStatsService::OnStart() {
    // Only the starting value: releasing Tab flips it afterwards.
    showDebug_ = AppDef::IsDev();
    skin_ = DebugPanelSkin::Load();
}

void DebugStatsService::Update() {
    // Must run before UpdateFPS, which adds up the interval set here.
    UpdateTick();
    UpdateFPS();
    if (eng::Input::GetKeyUp(eng::KeyCode::Tab)) showDebug_ = !showDebug_;
}

void DebugStatsService::UpdateTick() {
    const std::int64_t now = eng::DateTime::Now().ticks;
    interval_ = now - lastTick_;
    lastTick_ = now;
}

// Collects frames until their total reaches FPS_CHANGE milliseconds, then publishes one average
// and starts a new window. Between windows the last value stays, which keeps the figure readable.
void DebugStatsService::UpdateFPS() {
    fpsMsTotal_ += orn::SysUtil::TickToMilliSec(interval_);
    ++fpsCounter_;
    if (fpsMsTotal_ < FPS_CHANGE) return;
    // The counter was raised above, so it is at least 1 here. The average is cut to whole
    // milliseconds: 1010 ms over 60 frames gives 16. It is 0 when there were more frames than
    // milliseconds.
    const std::int64_t avg = fpsMsTotal_ / fpsCounter_;
    // The integer division of MilliSecToFps would fault on 0: an instant frame is an infinite rate.
    lastSecondFps_ = avg == 0 ? std::numeric_limits<float>::infinity()
                              : static_cast<float>(orn::SysUtil::MilliSecToFps(avg));
    fpsMsTotal_ = 0;
    fpsCounter_ = 0;
}

std::string DebugStatsService::StatsLabel() const {
    std::string fps;
    // Infinity marks an average of 0 ms and is written out as a word instead of going through the
    // number format.
    if (std::isinf(lastSecondFps_)) {
        fps = "infinity";
    } else {
        orn::AppendWithSpec(fps, static_cast<double>(lastSecondFps_), "F0");
    }
    std::string rtt;
    if (orn::GameMgr* gm = Gm()) {
        // The service is found by id and used through the interface alone. If it is absent, of
        // another type or has measured nothing, the rtt field stays blank.
        if (auto* src = dynamic_cast<IRoundTripSource*>(gm->GetService(IRoundTripSource::SERVICE_ID))) {
            const std::int64_t r = src->Rtt();
            if (r > 0) rtt = std::to_string(r) + "ms";
        }
    }
    return orn::Format("fps:{0} rtt:{1} am:{2} rm:{3} mhm:{4} mum:{5}", fps, rtt,
                       eng::Profiler::GetTotalAllocatedMemory() / MIB,
                       eng::Profiler::GetTotalReservedMemory() / MIB, eng::Profiler::GetMonoHeapSize() / MIB,
                       eng::Profiler::GetMonoUsedSize() / MIB);
}

// A given colour tints just this label, because the previous one is put back afterwards; null
// draws in the current colour.
void DebugStatsService::Flush(const eng::Color* color) {
    const eng::Color previous = Gui::color();
    if (color != nullptr) Gui::SetColor(*color);
    Gui::Label(eng::Rect(), sb_, &skin_.StatsText);
    if (color != nullptr) Gui::SetColor(previous);
    sb_.clear();
}

DebugStatsService::StatId DebugStatsService::AddStat(StatCallback cb) {
    // An id is handed out even for an empty callback, which is not stored; removing that id later
    // simply matches nothing.
    StatId id = ++nextStat_;
    if (cb) statCallbacks_.emplace_back(id, std::move(cb));
    return id;
}

void DebugStatsService::RemoveStat(StatId id) {
    std::erase_if(statCallbacks_, [id](const auto& e) { return e.first == id; });
}

void DebugStatsService::DrawStats() {
    sb_.append(SEPARATOR);
    Flush(nullptr);
    auto copy = statCallbacks_; // a callback may remove itself
    for (auto& [id, cb] : copy) {
        // A callback that throws a standard exception costs only the rest of its own line: what it
        // had already written stays, the line break follows and the next callback runs.
        try {
            cb(sb_);
        } catch (const std::exception& ex) {
            orn::Logger::LogExceptionAsError(ex, "debug stat failed");
        }
        sb_.push_back('\n');
    }
    Flush(nullptr);
}

// Turns a size and alignment flags into a screen rectangle. Center beats Left and Right, Middle
// beats Top and Bottom, and Right or Bottom counts only without its opposite; with no flag the
// rectangle sits at the top left. On a 1920 by 1080 screen, 900 by 600 with Center and Middle
// lands at x 510, y 240.
eng::Rect DebugStatsService::GetAlignedRect(float width, float height, int alignment) {
    const float sw = static_cast<float>(eng::Screen::width());
    const float sh = static_cast<float>(eng::Screen::height());
    // Sizes up to 1 are fractions of the screen: 0.5 on a width of 1920 becomes 960, and 1 is the
    // full width, not one pixel.
    if (width <= 1) width *= sw;
    if (height <= 1) height *= sh;
    float x = 0;
    float y = 0;
    if ((alignment & Center) != 0) {
        x = (sw - width) / 2;
    } else if ((alignment & Right) != 0 && (alignment & Left) == 0) {
        x = sw - width;
    }
    if ((alignment & Middle) != 0) {
        y = (sh - height) / 2;
    } else if ((alignment & Bottom) != 0 && (alignment & Top) == 0) {
        y = sh - height;
    }
    return eng::Rect(x, y, width, height);
}

void DebugStatsService::OnGUI() {
    if (!showDebug_) return;
    DrawOverlay();
}

void DebugStatsService::DrawOverlay() {
    const float sw = static_cast<float>(eng::Screen::width());
    // The strip is 900 wide and ends at the right edge; on a screen 1920 wide it begins at 1020.
    Gui::BeginArea(eng::Rect(sw - 900, 0, 900, 32), &skin_.StatsPanel);
    Gui::BeginHorizontal();
    sb_ = StatsLabel();
    const eng::Color red(1, 0, 0, 1);
    Flush(&red);
    sb_ = orn::Format("ver: {0}", AppDef::Version);
    Flush(nullptr);
    if (Gui::Button(eng::Rect(), "snapshot", &skin_.StatsButton)) {
        std::string bundles;
        std::string assets;
        orn::App* app = orn::App::Instance();
        // Without a resource manager of this type both snapshots stay empty, and the message is
        // logged all the same.
        if (auto* res = app != nullptr ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr) {
            bundles = res->GetAssetBundleMgr().GetBundleMemSnapshot();
            assets = res->GetAssetBundleMgr().GetAssetMemSnapshot();
        }
        orn::Logger::LogMsg("resources memory snapshot:\n{0}\n{1}", bundles, assets);
    }
    Gui::Space(10);
    if (Gui::Button(eng::Rect(), "Report Logs", &skin_.StatsButton)) {
        // Logged as an exception report directly: nothing is thrown across the GUI pass.
        if (ReportLogsService* logs = ServiceHelper::ReportLogsService()) logs->ReportLogs();
    }
    Gui::Space(10);
    if (Gui::Button(eng::Rect(), "show debug window", &skin_.StatsButton)) showDebugWindows_ = true;
    Gui::Space(10);
    Gui::EndHorizontal();
    Gui::EndArea();
    // Called after the strip's area is closed, so the window is not nested in it. A click on the
    // button above already counts in this call.
    DrawDebugWindow();
}

void DebugStatsService::BuildTree() {
    oguiTree_ = std::make_unique<orn::OGUIPanelTree>();
    auto root = std::make_shared<orn::OGUIPanelTreeNode>();
    root->Name = ROOT;
    // The order is fixed: DrawDebugWindow reaches the home panel as child 0 and the battle panel
    // as child 1.
    for (const char* name : {HOME_PANEL, BATTLE_PANEL}) {
        auto child = std::make_shared<orn::OGUIPanelTreeNode>();
        child->Name = name;
        // Parent and Current are plain pointers. The nodes are owned through Root and Childs, so
        // these pointers hold only as long as the tree does.
        child->Parent = root.get();
        root->Childs.push_back(child);
    }
    oguiTree_->Root = root;
    oguiTree_->Current = root.get();
}

const std::string& DebugStatsService::currentPanel() const {
    // A static empty string lets the method return a reference even before the tree is built.
    static const std::string none;
    return oguiTree_ && oguiTree_->Current ? oguiTree_->Current->Name : none;
}

void DebugStatsService::DrawCloseButton() {
    Gui::Space(static_cast<float>(skin_.Button.fontSize));
    // Hides the window but leaves Current alone, so reopening it shows the same panel.
    if (Gui::Button(eng::Rect(), "Close", &skin_.Button)) showDebugWindows_ = false;
}

void DebugStatsService::DrawBackButton() {
    // The button is tested first so that it is drawn in any case; the parent check then keeps
    // Current from becoming null at the root. The tree must exist already, which DrawDebugWindow
    // sees to.
    if (Gui::Button(eng::Rect(), "Back", &skin_.Button) && oguiTree_->Current->Parent != nullptr)
        oguiTree_->Current = oguiTree_->Current->Parent;
    Gui::Space(static_cast<float>(skin_.Button.fontSize));
}

bool DebugStatsService::DrawToggle(bool& value, const char* label) {
    // The style follows the value from before the click, so a change of look appears with the next
    // draw.
    const bool now = Gui::Toggle(eng::Rect(), value, label, value ? &skin_.ToggleOn : &skin_.ToggleOff);
    if (now == value) return false;
    value = now;
    return true;
}

void DebugStatsService::DrawDebugWindow() {
    // Returning before BeginArea keeps the begin and end calls paired.
    if (!showDebugWindows_) return;
    Gui::BeginArea(GetAlignedRect(900, 600, CenterMiddle), &skin_.StatsPanel);
    if (!oguiTree_) BuildTree();
    // The panel is picked once per call; a click that moves Current shows its effect at the next
    // draw.
    const std::string panel = oguiTree_->Current->Name;
    Gui::BeginVertical();
    if (panel == ROOT) {
        if (Gui::Button(eng::Rect(), "HOME_TOGGLE_OBJ", &skin_.Button))
            oguiTree_->Current = oguiTree_->Root->Childs[0].get();
        if (Gui::Button(eng::Rect(), "BATTLE_TOGGLE_OBJ", &skin_.Button))
            oguiTree_->Current = oguiTree_->Root->Childs[1].get();
        DrawCloseButton();
    } else if (panel == HOME_PANEL) {
        DrawHomePanel();
    } else if (panel == BATTLE_PANEL) {
        DrawBattlePanel();
    }
    Gui::EndVertical();
    Gui::EndArea();
}

void DebugStatsService::DrawHomePanel() {
    DrawBackButton();
    const bool home = ActiveStateId() == "HomeState";
    orn::GUIFrame* top = nullptr;
    if (home) {
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) top = fm->GetTopFrameInReady("ui_panel");
    }
    // The switches need both the home state and "ui_home" as the top ready frame of its layer.
    // Otherwise the notice below tells which of the two conditions failed.
    if (home && top != nullptr && top->FrameInfo() && top->FrameInfo()->ID == "ui_home") {
        if (DrawToggle(toggleHomeGarageScene_, "Garage")) {
            // The two root objects are remembered, and the search runs again only if either
            // reference is empty. A name that is not found leaves its reference empty, and
            // SetActive then ignores it.
            if (!homeGarageBody_ || !homeGarageBack_) {
                for (eng::SceneObject* root : eng::Host::Current().ActiveScene().GetRootObjects()) {
                    if (root->name() == "chejian002") homeGarageBody_ = root;
                    if (root->name() == "background") homeGarageBack_ = root;
                }
            }
            SetActive(homeGarageBody_.Get(), toggleHomeGarageScene_);
            SetActive(homeGarageBack_.Get(), toggleHomeGarageScene_);
        }
        Gui::Space(10);
        if (DrawToggle(toggleHomeTankAndAvatar_, "Tank & Avatar")) {
            // Not remembered, unlike the garage: the active scene is searched on each change, and
            // every root object of that name is switched.
            for (eng::SceneObject* root : eng::Host::Current().ActiveScene().GetRootObjects())
                if (root->name() == "root") root->SetActive(toggleHomeTankAndAvatar_);
        }
        Gui::Space(10);
        if (DrawToggle(toggleHomeUI_, "UI")) {
            if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->SetCanvasesActive(toggleHomeUI_);
        }
        Gui::Space(10);
        if (DrawToggle(toggleHomeParticles_, "Particle")) {
            // The search covers inactive objects too, so the object can still be found when it is
            // switched off.
            if (!homeParticles_) homeParticles_ = FindInScenes("VFX");
            SetActive(homeParticles_.Get(), toggleHomeParticles_);
        }
    } else {
        Gui::Label(eng::Rect(),
                   home ? "Current Frame is Not Home Frame!" : "Current State is Not Home State!",
                   &skin_.Text);
    }
    DrawCloseButton();
}

void DebugStatsService::DrawBattlePanel() {
    DrawBackButton();
    if (ActiveStateId() == "BattleState") {
        orn::GameMgr* gm = Gm();
        auto* map = gm != nullptr ? gm->SceneMgr().GetMap<IBattleMapContainers>() : nullptr;
        // Ties a switch to its label and to the interface method that returns its container, so
        // one loop can serve four switches.
        struct Item {
            bool* value;
            const char* label;
            eng::Transform* (IBattleMapContainers::*container)() const;
        };
        const Item items[] = {
            {&toggleBattleTankAndAvatar_, "Tank & Avatar", &IBattleMapContainers::PlayerContainer},
            {&toggleBattleParticles_, "Particles", &IBattleMapContainers::GfxContainer},
            {&toggleBattleMapElements_, "Map Elements", &IBattleMapContainers::MapElementContainer},
            {&toggleBattleStaticScene_, "Static Scene", &IBattleMapContainers::Environment},
        };
        // Without the battle map's containers there is nothing to switch: those toggles are not drawn.
        if (map != nullptr) {
            for (const Item& it : items) {
                if (DrawToggle(*it.value, it.label)) {
                    // The container is fetched only on a change, and DrawToggle has already
                    // written the new value through the pointer. The brackets around
                    // map->*it.container are required, since a call binds tighter than ->*.
                    eng::Transform* t = (map->*it.container)();
                    SetActive(t != nullptr ? t->sceneObject() : nullptr, *it.value);
                }
                Gui::Space(10);
            }
        }
        // Stands outside the map check because it goes through the frame manager, so it is drawn
        // even without a battle map.
        if (DrawToggle(toggleBattleUI_, "UI")) {
            if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->SetCanvasesActive(toggleBattleUI_);
        }
        Gui::Space(10);
    } else {
        Gui::Label(eng::Rect(), "Current State is Not Battle State!", &skin_.Text);
    }
    DrawCloseButton();
}

} // namespace skarn
