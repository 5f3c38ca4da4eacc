/*
 * Defines the messages by which other code tells the cameras what to do, so that a sender needs no
 * camera object. Each constructor passes its NAME to the base event and copies its arguments into
 * public fields. Numbers are stored as given, without range checks; the shake key is the one value
 * changed on the way in. The tween event groups its settings in two wraps, one for position and
 * one for field of view.
 */
#pragma once
// The events that steer the battle cameras, on the game manager's bus. Each carries its name in NAME and an
// empty body; the fields follow in constructor order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/events/EventMgr.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class CamDragableEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "CamDragableEvent";
    // The base is given a std::string, so the constant view is copied for each event. The explicit
    // keyword keeps a bare bool from turning into an event unnoticed.
    explicit CamDragableEvent(bool d) : GeneralEvent(std::string(NAME)), dragable(d) {}
    bool dragable = false;
};

class SquintCamChangeTargetEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SquintCamChangeTargetEvent";
    explicit SquintCamChangeTargetEvent(std::int32_t id) : GeneralEvent(std::string(NAME)), actorId(id) {}
    // A number here, while the replay focus and move-to-base events carry their actor ids as text;
    // the two kinds do not convert into each other by themselves.
    std::int32_t actorId = 0;
};

class SquintCamChangeOffsetEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SquintCamChangeOffsetEvent";
    SquintCamChangeOffsetEvent(eng::Vector3 o, bool s) : GeneralEvent(std::string(NAME)), offset(o), smooth(s) {}
    eng::Vector3 offset{};
    bool smooth = false;
};

class SquintCamChangeFovEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SquintCamChangeFovEvent";
    explicit SquintCamChangeFovEvent(float fov) : GeneralEvent(std::string(NAME)), Fov(fov) {}
    float Fov = 0;
};

class SquintCamChangePosEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SquintCamChangePosEvent";
    explicit SquintCamChangePosEvent(eng::Vector3 p) : GeneralEvent(std::string(NAME)), Pos(p) {}
    // Three components, unlike the tween's Pos, which has two.
    eng::Vector3 Pos{};
};

// Easing of the tweening facility: 0 linear, 1 ease in, 2 ease out, 3 ease in-out, 4 bounce in, 5 out.
struct SquintCamTweenPosWrap {
    eng::Vector2 Pos{};
    bool TweenCenter = false;
    float Duration = 0;
    std::int32_t TweenMethod = 0;
    // Starts false, so filling in Pos and Duration alone leaves the part disabled; a sender has to
    // set this as well.
    bool Enable = false;
    bool DisableCamAI = false;
    bool ReEnableCamAI = false;
};
// Repeats the duration, easing and switch fields of the position wrap, so the two tweens can
// differ in length and easing.
struct SquintCamTweenFovWrap {
    float Fov = 0;
    float Duration = 0;
    std::int32_t TweenMethod = 0;
    bool Enable = false;
    bool DisableCamAI = false;
    bool ReEnableCamAI = false;
    bool LockConstraint = false;
    bool ReUnlockConstraint = false;
};

// Carries a move, a zoom or both in one event. Both arguments may be left out, and the event then
// holds two disabled parts.
class SquintCamTweenEvent : public orn::GeneralEvent {
public:
    // Not the same text as the class name, so refer to this constant instead of typing the class
    // name out.
    static constexpr std::string_view NAME = "SquintCamTweenToPosEvent";
    using TweenPosWrap = SquintCamTweenPosWrap;
    using TweenFovWrap = SquintCamTweenFovWrap;
    // An absent part is a default wrap: disabled.
    explicit SquintCamTweenEvent(TweenPosWrap pos = TweenPosWrap(), TweenFovWrap fov = TweenFovWrap())
        : GeneralEvent(std::string(NAME)), PosWrap(pos), FovWrap(fov) {}
    TweenPosWrap PosWrap;
    TweenFovWrap FovWrap;
};

class BattleCamMoveToBaseFinishEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "BATTLE_CAM_MOVE_TO_BASE_FINISH";
    // Taken by value and moved into the field, so a temporary id is not copied again.
    explicit BattleCamMoveToBaseFinishEvent(std::string id) : GeneralEvent(std::string(NAME)), ActorId(std::move(id)) {}
    std::string ActorId;
};

class BattleCameraShakeEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "BattleCameraShakeEvent";
    // A key ending in ".prefab" is cut before its first ".": shake presets are named like their effects.
    BattleCameraShakeEvent(eng::Vector3 pos, std::string_view key, float magnitude)
        : GeneralEvent(std::string(NAME)), Pos(pos), Key(ShortKey(key)), Magnitude(magnitude) {}
    eng::Vector3 Pos{};
    // Holds the shortened key; the key as passed in is not kept.
    std::string Key;
    float Magnitude = 0;

    // Cuts only when the suffix matches exactly, case included: "hit.prefab" and "hit.big.prefab"
    // both give "hit", while "hit.big" and "hit.PREFAB" come back whole.
    static std::string ShortKey(std::string_view key) {
        constexpr std::string_view suffix = ".prefab";
        // The length test has to come first: for a shorter key the unsigned subtraction would wrap
        // around and substr would throw.
        if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) {
            // The search cannot miss, as the suffix itself holds a dot. A key of just ".prefab"
            // gives an empty string.
            return std::string(key.substr(0, key.find('.')));
        }
        return std::string(key);
    }
};

class StartAnimSwitchCampEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "StartAnimSwitchCampEvent";
    explicit StartAnimSwitchCampEvent(std::int32_t camp) : GeneralEvent(std::string(NAME)), Camp(camp) {}
    std::int32_t Camp = 0;
};

class ReplayCamChangeNearFocusEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "ReplayCamChangeNearFocusEvent";
    explicit ReplayCamChangeNearFocusEvent(bool near) : GeneralEvent(std::string(NAME)), nearFocus(near) {}
    bool nearFocus = false;
};

// The actor the replay camera is to follow from now on.
class ReplayFocusActorEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "ReplayFocusActorEvent";
    explicit ReplayFocusActorEvent(std::string id) : GeneralEvent(std::string(NAME)), actorId(std::move(id)) {}
    std::string actorId;
};

class ReplayCamGoalViewEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "ReplayCamGoalViewEvent";
    explicit ReplayCamGoalViewEvent(float t) : GeneralEvent(std::string(NAME)), tweenTime(t) {}
    float tweenTime = 0;
};

} // namespace skarn
