#pragma once
// Components on animated objects of the battle and result screens: a clip event calls one of their members,
// which emits a named event on the shared animation-event dispatcher or runs the callbacks a screen added.
// They hold nothing but those callbacks. BattleCountDownLogicHangingPoint only carries the count-down frame's
// references.
// - Main thread only (clip events come from the animation update).
#include <functional>

#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class SceneObject;
} // namespace eng

namespace skarn {

class BattleCountdownAnimationHook : public eng::Behaviour {
public:
    // The start clip's state and its nominal length: it blinks 3, 2 and 1 one second apart, 0 at
    // START_LAST_BLINK_LEAD before its end, then ends.
    static constexpr const char* START_STATE = "start";
    static constexpr float START_CLIP_SECONDS = 3.0f;
    static constexpr float START_LAST_BLINK_LEAD = 0.2f;
    BattleCountdownAnimationHook();
    BattleCountdownAnimationHook(const BattleCountdownAnimationHook& o);
    void OnStartCountdownAnimEnd();
    void OnEndCountdownAnimEnd();
    void OnStartCountDownBlink(int value);
};

class BattleInputConRightAnimatorCompHook : public eng::Behaviour {
public:
    BattleInputConRightAnimatorCompHook();
    BattleInputConRightAnimatorCompHook(const BattleInputConRightAnimatorCompHook& o);
    void OnShowEnd();
    void OnHideEnd();
};

// Its hide end names its own object: every feed item hears it and only the one of that root reacts.
class BattleTxtInfoAnimatorCompHook : public eng::Behaviour {
public:
    BattleTxtInfoAnimatorCompHook();
    BattleTxtInfoAnimatorCompHook(const BattleTxtInfoAnimatorCompHook& o);
    void OnHideEnd();
};

class MatchResultAnimationBgHook : public eng::Behaviour {
public:
    using HookFn = std::function<void(eng::SceneObject*)>;
    MatchResultAnimationBgHook();
    MatchResultAnimationBgHook(const MatchResultAnimationBgHook& o);
    void OnBgFadeOut();
    eng::Multicast<eng::SceneObject*> BgFadeOutEvt;
};

class MatchResultAnimationButtonsHook : public eng::Behaviour {
public:
    using HookFn = std::function<void(eng::SceneObject*)>;
    MatchResultAnimationButtonsHook();
    MatchResultAnimationButtonsHook(const MatchResultAnimationButtonsHook& o);
    void OnButtonsFadeOut();
    void OnButtonsFadeIn();
    eng::Multicast<eng::SceneObject*> ButtonsFadeOutEvt;
    eng::Multicast<eng::SceneObject*> ButtonsFadeInEvt;
};

// One callback, replaced (not combined) by each pop text that starts.
class PopInfoAnimatorHook : public eng::Behaviour {
public:
    PopInfoAnimatorHook();
    PopInfoAnimatorHook(const PopInfoAnimatorHook& o);
    void OnAnimEnd();
    std::function<void()> OnAnimEndFn;
};

class BattleCountDownLogicHangingPoint : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> StartAnimRoot, EndAnimRoot, RespawnAnimRoot, TimeOutAnimRoot, TxtEndContent,
        TxtRespawnTime, TxtTimeOut, EndConLt, EndConRt;
    void VisitRefs(eng::RefVisitor& visit) override;
};

} // namespace skarn
