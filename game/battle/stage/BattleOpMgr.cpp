/*
 * Turns captured input into queued move parameters for the battle. An action first goes to the key
 * subscribers if it is a key event, then to the capture subscribers, which get a callback that
 * appends to the caller's queue while `Enabled` is set. Keyboard movement takes a second path:
 * UpdateMouseKeyboard polls the held keys, rotates them by the camera yaw and queues the result
 * itself. Both paths end in AddInputAction, and the input strategy installed in the running
 * application decides whether the polled path does anything.
 */
#include "game/battle/stage/BattleOpMgr.h"

#include <cmath>
#include <exception>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/input/TouchStrategy.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleInputStrategies.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace skarn {

namespace {

void LogSubscriberError(const std::exception& ex) {
    orn::Logger::LogException(ex);
}

orn::InputMgr* RunningInputMgr() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetInputMgr() : nullptr;
}

} // namespace

float SceneCameraYaw() {
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return 0;
    eng::Camera* cam = app->GetGameMgr()->SceneMgr().Camera().EngineCamera();
    return cam != nullptr ? cam->transform()->eulerAngles().y : 0.0f;
}

BattleOpMgr* SceneBattleOpMgr() {
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    return app->GetGameMgr()->SceneMgr().GetOperationMgr<BattleOpMgr>();
}

// At yaw 0 forward is (0, 1) and right is (1, 0); at yaw 90 forward becomes (1, 0), give or take
// rounding.
BattleContext::InputActionParam KeyboardMoveParam(bool fwd, bool back, bool left, bool right, float yawDeg) {
    const float a = yawDeg * 0.017453292f;
    const float s = std::sin(a);
    const float c = std::cos(a);
    BattleContext::InputActionParam p;
    int held = 0;
    if (fwd) {
        p.Id = 2, p.arg0 += s, p.arg1 += c, ++held;
    }
    if (back) {
        p.Id = 2, p.arg0 -= s, p.arg1 -= c, ++held;
    }
    if (left) {
        p.Id = 2, p.arg0 -= c, p.arg1 += s, ++held;
    }
    if (right) {
        p.Id = 2, p.arg0 += c, p.arg1 -= s, ++held;
    }
    // Dividing by the number of held keys gives a mean, not a unit vector: forward and right at
    // yaw 0 sum to (1, 1) and give (0.5, 0.5). Opposite keys cancel to (0, 0) but keep `Id` 2, so
    // a zero move is still reported. `held` is at least 1 here, because each branch that sets `Id`
    // also counts.
    if (p.Id == 2) {
        p.arg0 /= static_cast<float>(held);
        p.arg1 /= static_cast<float>(held);
    }
    return p;
}

BattleOpMgr::BattleOpMgr(std::deque<BattleContext::InputActionParam>& queue, PlayerComp* player)
    : keymap(std::make_shared<KeyMap>()), actionQueue(&queue), localPlayer(player) {
    (*keymap)[0] = {eng::KeyCode::W, eng::KeyCode::UpArrow};
    (*keymap)[1] = {eng::KeyCode::S, eng::KeyCode::DownArrow};
    (*keymap)[2] = {eng::KeyCode::A, eng::KeyCode::LeftArrow};
    (*keymap)[3] = {eng::KeyCode::D, eng::KeyCode::RightArrow};
    (*keymap)[4] = {eng::KeyCode::Space};
    // Bound once: a dispatch hands subscribers this callback without building a new one.
    eng::Weak<BattleOpMgr> self(this);
    // The weak reference makes a copy of this callback that outlives the manager do nothing
    // instead of touching freed memory.
    addParam_ = [self](const BattleContext::InputActionParam& p) {
        if (BattleOpMgr* m = self.Get()) m->AddRollerActionParam(p);
    };
}

BattleOpMgr::~BattleOpMgr() = default;

void BattleOpMgr::OnStart() {
    orn::OperationMgr::OnStart();
    if (orn::InputMgr* input = RunningInputMgr())
        input->SetStrategy(std::make_shared<BattleInputMobileStrategy>());
}

void BattleOpMgr::OnDestroy() {
    orn::OperationMgr::OnDestroy();
    if (orn::InputMgr* input = RunningInputMgr()) input->SetStrategy(std::make_shared<orn::TouchStrategy>());
}

// Subscribers are called whether or not `Enabled` is set; the flag only stops what they send back
// through `addParam_`. The casts are checked, so an action whose id does not match its type skips
// the key step and still reaches the capture subscribers.
void BattleOpMgr::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    if (!action) return;
    if (action->id == orn::InputActionID::IA_KEY_DOWN) {
        if (auto* k = dynamic_cast<const orn::IA_KeyDown*>(action.get())) OnKeyDown(k->key);
    } else if (action->id == orn::InputActionID::IA_KEY_UP) {
        if (auto* k = dynamic_cast<const orn::IA_KeyUp*>(action.get())) OnKeyUp(k->key);
    }
    if (!OnCaptureInputAction.Empty()) OnCaptureInputAction.Call(LogSubscriberError, action, addParam_);
}

void BattleOpMgr::OnKeyUp(int key) {
    KeyUp.Call(LogSubscriberError, key);
}

void BattleOpMgr::OnKeyDown(int key) {
    KeyDown.Call(LogSubscriberError, key);
}

void BattleOpMgr::AddRollerActionParam(const BattleContext::InputActionParam& param) {
    if (Enabled) AddInputAction(param);
}

// Does not look at `Enabled`: callers that must respect it test it first, as AddRollerActionParam
// and UpdateMouseKeyboard do.
void BattleOpMgr::AddInputAction(const BattleContext::InputActionParam& param) {
    actionQueue->push_back(param);
}

PlayerComp* BattleOpMgr::LocalPlayer() const {
    return localPlayer.Get();
}

// Null when the player is gone, so callers must test the result on each use.
EntityComp* BattleOpMgr::localPlayerEntityComp() const {
    PlayerComp* p = localPlayer.Get();
    return p != nullptr ? p->entityComp() : nullptr;
}

namespace {
// Null also when the PC strategy has no keyboard yet, so SetKeyboardKeyMap can dereference
// `Keyboard` without a further test.
BattleInputPCStrategy* InstalledPCStrategy() {
    orn::InputMgr* input = RunningInputMgr();
    auto* pc = input != nullptr ? dynamic_cast<BattleInputPCStrategy*>(&input->Strategy()) : nullptr;
    return pc != nullptr && pc->Keyboard ? pc : nullptr;
}
} // namespace

void BattleOpMgr::SetKeyboardKeyMap() {
    if (BattleInputPCStrategy* pc = InstalledPCStrategy()) pc->Keyboard->SetKeyMap(keymap);
}

void BattleOpMgr::UpdateMouseKeyboard() {
    if (!Enabled) return;
    if (InstalledPCStrategy() == nullptr) return;
    // Read through this manager's own map, so the keys count even before SetKeyboardKeyMap.
    auto held = [this](std::int32_t key) {
        // A logical key counts as held when at least one of its physical keys is down; a key
        // missing from the map counts as released.
        const orn::KeyCodeList* codes = keymap->try_get(key);
        if (codes == nullptr) return false;
        for (eng::KeyCode c : *codes)
            if (eng::Input::GetKey(c)) return true;
        return false;
    };
    const BattleContext::InputActionParam p =
        KeyboardMoveParam(held(0), held(1), held(2), held(3), SceneCameraYaw());
    if (p.Id == 2) AddInputAction(p);
}

} // namespace skarn
