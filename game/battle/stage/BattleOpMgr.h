#pragma once
// The battle's operation manager: forwards every input action to its subscribers (the camera manager, then
// the HUD) with a callback for move parameters, and queues the parameters it is given on the battle context's
// local action queue. Starting it installs the mobile battle strategy; destroying it installs the touch
// strategy.
// - Main thread only.
// - The three subscriber lists are walked as they were when a dispatch began: subscribing or unsubscribing
//   from a callback (even the callback itself) takes effect from the next dispatch; a throwing subscriber is
//   logged and the rest still run.
// - The queue and the local player are the caller's; the queue must outlive the manager.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/scene/OperationMgr.h"
#include "framework/ui/input/KeyBoardStrategy.h"
#include "game/battle/flow/BattleContext.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class PlayerComp;
class EntityComp;

// Insertion-ordered callbacks, dispatched over a copy-on-write snapshot so a steady dispatch allocates
// nothing.
template <typename... Args> class SubscriberList {
public:
    using Fn = std::function<void(Args...)>;
    using Token = std::uint32_t;

    Token Add(Fn fn) {
        auto next = std::make_shared<std::vector<Entry>>(*entries_);
        next->push_back({++lastToken_, std::move(fn)});
        entries_ = std::move(next);
        return lastToken_;
    }
    bool Remove(Token t) {
        auto next = std::make_shared<std::vector<Entry>>();
        for (const Entry& e : *entries_)
            if (e.token != t) next->push_back(e);
        const bool found = next->size() != entries_->size();
        if (found) entries_ = std::move(next);
        return found;
    }
    bool Empty() const { return entries_->empty(); }
    std::size_t Size() const { return entries_->size(); }
    template <typename OnError> void Call(OnError onError, Args... args) const {
        const std::shared_ptr<const std::vector<Entry>> snap = entries_;
        for (const Entry& e : *snap) {
            try {
                if (e.fn) e.fn(args...);
            } catch (const std::exception& ex) {
                onError(ex);
            }
        }
    }

private:
    struct Entry {
        Token token;
        Fn fn;
    };
    std::shared_ptr<const std::vector<Entry>> entries_ = std::make_shared<const std::vector<Entry>>();
    Token lastToken_ = 0;
};

// The scene camera's yaw in degrees (0 without a camera), and the scene's battle operation manager or null.
float SceneCameraYaw();
class BattleOpMgr;
BattleOpMgr* SceneBattleOpMgr();

class BattleOpMgr : public orn::OperationMgr {
public:
    using MoveParamFn = std::function<void(const BattleContext::InputActionParam&)>;
    using CaptureFn = std::function<void(const std::shared_ptr<orn::InputAction>&, const MoveParamFn&)>;
    using KeyMap = orn::KeyMap;
    using Token = SubscriberList<int>::Token;

    BattleOpMgr(std::deque<BattleContext::InputActionParam>& actionQueue, PlayerComp* localPlayer);
    ~BattleOpMgr() override;

    void OnStart() override;
    void OnDestroy() override;
    void Update() override {}
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) override;
    virtual void OnKeyUp(int key);
    virtual void OnKeyDown(int key);

    Token SubscribeKeyUp(std::function<void(int)> fn) { return KeyUp.Add(std::move(fn)); }
    Token SubscribeKeyDown(std::function<void(int)> fn) { return KeyDown.Add(std::move(fn)); }
    Token SubscribeCaptureInputAction(CaptureFn fn) { return OnCaptureInputAction.Add(std::move(fn)); }
    void UnsubscribeKeyUp(Token t) { KeyUp.Remove(t); }
    void UnsubscribeKeyDown(Token t) { KeyDown.Remove(t); }
    void UnsubscribeCaptureInputAction(Token t) { OnCaptureInputAction.Remove(t); }

    void AddRollerActionParam(const BattleContext::InputActionParam& param);
    void AddInputAction(const BattleContext::InputActionParam& param);
    EntityComp* localPlayerEntityComp() const;
    PlayerComp* LocalPlayer() const;
    // Hand the key map to an installed PC strategy; the mobile strategy has no keyboard.
    void SetKeyboardKeyMap();
    // Keyboard movement relative to the scene camera's yaw; only with an installed PC strategy.
    void UpdateMouseKeyboard();
    void UpdateTouch() {}
    const std::shared_ptr<KeyMap>& Keymap() const { return keymap; }

    SubscriberList<int> KeyUp;
    SubscriberList<int> KeyDown;
    SubscriberList<const std::shared_ptr<orn::InputAction>&, const MoveParamFn&> OnCaptureInputAction;
    bool Enabled = true;

private:
    std::shared_ptr<KeyMap> keymap;
    std::deque<BattleContext::InputActionParam>* actionQueue;
    eng::Weak<PlayerComp> localPlayer;
    MoveParamFn addParam_;
};

// The move parameter of the held logical keys (0 forward, 1 back, 2 left, 3 right) at camera yaw `yawDeg`:
// `Id` 2 and the mean of their directions when any is held, else `Id` 0.
BattleContext::InputActionParam KeyboardMoveParam(bool fwd, bool back, bool left, bool right, float yawDeg);

} // namespace skarn
