#pragma once
// Input test support: an input manager ticked in the host's update phase, a recording listener, and a
// one-line text form of every record ("press(1,2)", "zoom(20)") so frame scripts compare whole sequences.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {

inline std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof(b), "%g", static_cast<double>(v));
    return b;
}
inline std::string Pt(eng::Vector2 p) {
    return Num(p.x) + "," + Num(p.y);
}

inline std::string Describe(const InputAction& a) {
    if (auto* r = dynamic_cast<const IA_OnePointPress*>(&a)) return "press(" + Pt(r->pos) + ")";
    if (auto* r = dynamic_cast<const IA_OnePointClick*>(&a)) return "click(" + Pt(r->pos) + ")";
    if (auto* r = dynamic_cast<const IA_OnePointDoubleClick*>(&a)) return "dclick(" + Pt(r->pos) + ")";
    if (auto* r = dynamic_cast<const IA_OnePointDrag*>(&a))
        return "drag(" + Pt(r->pos) + " d" + Pt(r->deltaPos) + " t" + Num(r->deltaTime) + ")";
    if (auto* r = dynamic_cast<const IA_OnePointDragExit*>(&a)) return "exit(" + Pt(r->pos) + ")";
    if (auto* r = dynamic_cast<const IA_TwoPointClick*>(&a))
        return "click2(" + Pt(r->pos0) + " " + Pt(r->pos1) + ")";
    if (auto* r = dynamic_cast<const IA_TwoPointDoubleClick*>(&a))
        return "dclick2(" + Pt(r->pos0) + " " + Pt(r->pos1) + ")";
    if (auto* r = dynamic_cast<const IA_TwoPointDrag*>(&a))
        return "drag2(" + Pt(r->pos0) + " " + Pt(r->pos1) + " d" + Pt(r->deltaPos0) + " d" +
               Pt(r->deltaPos1) + " t" + Num(r->deltaTime0) + " t" + Num(r->deltaTime1) + ")";
    if (auto* r = dynamic_cast<const IA_TwoPointDragExit*>(&a))
        return "exit2(" + Pt(r->pos0) + " " + Pt(r->pos1) + ")";
    if (auto* r = dynamic_cast<const IA_Zoom*>(&a)) return "zoom(" + Num(r->zoom) + ")";
    if (auto* r = dynamic_cast<const IA_KeyDown*>(&a)) return "keydown(" + std::to_string(r->key) + ")";
    if (auto* r = dynamic_cast<const IA_KeyUp*>(&a)) return "keyup(" + std::to_string(r->key) + ")";
    return "id" + std::to_string(a.id);
}

using Lines = std::vector<std::string>;

// Records everything delivered to it; `frame` groups records per frame.
struct InputRecorder {
    InputActionListener listener;
    Lines got;
    std::vector<std::shared_ptr<InputAction>> kept;
    explicit InputRecorder(std::int32_t prior = InputActionPrior::INPUT_OP, std::string tag = "") {
        listener.prior = prior;
        listener.active = true;
        listener.callBack = [this, tag](const std::shared_ptr<InputAction>& a) {
            got.push_back(tag + Describe(*a));
            kept.push_back(a);
        };
    }
    Lines Take() {
        Lines out;
        out.swap(got);
        return out;
    }
};

// A TestHost with an input manager updated in each frame's update phase, after the input latch.
class InputFixture : public CoreFixture {
protected:
    InputFixture() {
        hook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [this] { input.Update(); });
        input.ActionMgr().RegisterListener(&rec.listener);
    }
    ~InputFixture() override { eng::Host::Current().RemovePhaseHook(hook_); }

    eng::InputFrame& Script() { return eng::Input::Script(); }
    // Runs one frame and answers what the listener got in it.
    Lines Frame() {
        th().Step();
        return rec.Take();
    }

    InputMgr input;
    InputRecorder rec;

private:
    eng::PhaseHookId hook_{};
};

} // namespace orn::testing
