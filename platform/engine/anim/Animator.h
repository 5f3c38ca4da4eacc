#pragma once
// Scripted animator stand-in: parameters keyed by a 32-bit FNV-1a hash of the name, a scripted controller
// (data) that maps (state, trigger or bool) to the next state, a clip length and timed events, and a record
// of every call.
// - Main thread only. Enabled animators run in the host's animation phase on game time (after routine
//   resumes, before LateUpdate); a disabled one does not advance. Evaluate(dt) advances at once.
// - A tick consumes the set triggers (first matching transition wins), then advances the state's time and
//   frame count and raises its events whose frame or time has been reached, each once per state entry.
// - An event calls, in component order, every component on this object that registered the event's name
//   (AnimationEvents::Register); none registered logs a warning. Exceptions are caught and logged.
// - A steady tick allocates nothing.
#include "platform/engine/scene/Component.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

namespace eng {

enum class AnimatorControllerParameterType : std::uint8_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorCullingMode : std::uint8_t {
    AlwaysAnimate = 0,
    CullUpdateTransforms = 1,
    CullCompletely = 2
};

struct AnimatorControllerParameter {
    std::string name;
    std::int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

using AnimationEventArg = std::variant<std::monostate, std::string, int, float>;

// The scripted controller: shared, immutable data.
struct AnimatorScript {
    struct Event {
        int atFrame = -1;     // raised in the tick whose frame count in the state reaches it (>= 1)
        float atTime = -1.0f; // or once the state time reaches it (seconds); ignored when atFrame >= 1
        std::string function;
        AnimationEventArg arg;
    };
    struct State {
        std::string name;
        float length = 0.0f; // clip length in seconds
        bool loop = false;
        std::string next; // entered when a non-looping clip ends (empty: stay)
        std::vector<Event> events;
    };
    struct Transition {
        std::string from;      // state name; empty: any state
        std::string trigger;   // a trigger parameter that fires it
        std::string boolParam; // or a bool parameter equal to boolValue (used when trigger is empty)
        bool boolValue = true;
        std::string to;
    };
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string defaultState; // empty: the first state
};

struct AnimatorStateInfo {
    std::int32_t shortNameHash = 0;
    float length = 0.0f;
    float normalizedTime = 0.0f;
    bool loop = false;
    bool IsName(std::string_view name) const;
};

class Animator : public Behaviour {
    friend struct AnimatorRegistry;

    // What a tick reads, first: beside the base's enabled flags, so a steady tick touches one or two cache
    // lines. The current state, its time and frame count, and when a tick can next do more than count: the
    // earliest frame and time of an unfired event and the clip end that loops or moves on.
    bool hasTransitions_ = false;
    const AnimatorScript::State* st_ = nullptr;
    float stateTime_ = 0.0f;
    int stateFrames_ = 0;
    int nextFrame_ = 0;
    float nextTime_ = 0.0f;
    float endTime_ = 0.0f;

public:
    float speed = 1.0f;
    std::vector<AnimatorControllerParameter> parameters;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    static std::int32_t StringToHash(std::string_view name);

    Animator();
    Animator(const Animator& o);
    ~Animator() override;

    // Installs a controller: parameters from the script, state reset to its default state.
    void SetScript(std::shared_ptr<const AnimatorScript> script);
    const std::shared_ptr<const AnimatorScript>& script() const { return script_; }
    bool hasScript() const { return script_ != nullptr; }

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool v);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int v);
    int GetInteger(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;
    // Enters a state at once (time 0); an unknown state is ignored with a warning.
    void Play(std::string_view stateName);
    // One tick of `dt` seconds now (dt 0: transitions only, no frame counted).
    void Evaluate(float dt);

    const std::string& currentStateName() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;

    // Every call, in order: "SetTrigger:Press", "ResetTrigger:Release", "SetBool:IsOn=true", "Play:Idle",
    // "SetFloat:Speed=0.5", "SetInteger:Step=2", "Evaluate:0".
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The animation phase's tick (game delta).
    void AnimationTick(float dt);

private:
    struct Value {
        bool b = false;
        float f = 0.0f;
        int i = 0;
    };
    int FindParam(std::string_view name) const;
    int FindState(std::string_view name) const;
    void Enter(int state);
    void Tick(float dt, bool countFrame);
    bool TickPhase(float dt); // AnimationTick, inline for the registry's walk
    void ApplyTransitions();
    void TickState(float dt, bool countFrame);
    void RunDue();
    void Arm();
    void Raise(const AnimatorScript::Event& e);
    // The general walk of Raise from component index `from` on (`any`: a receiver was already called).
    void RaiseFrom(const AnimatorScript::Event& e, SceneObject* so, std::size_t from, bool any);
    void Record(std::string_view kind, std::string_view name, std::string_view value = {});

    std::shared_ptr<const AnimatorScript> script_;
    std::vector<Value> values_;
    int state_ = -1;
    std::int32_t stateHash_ = 0; // of the current state's name, for state info asked every frame
    std::vector<unsigned char> fired_; // per event of the current state
    // The receivers of the event raised last (component index and member), valid while its object's
    // component lists and the event tables are as they were; cleared with the script.
    struct Receivers {
        static constexpr std::size_t kMax = 4;
        const AnimatorScript::Event* event = nullptr;
        std::uint64_t components = 0;
        std::uint64_t tables = 0;
        std::size_t count = 0; // kMax + 1: too many to keep, walk every time
        std::uint16_t index[kMax] = {};
        const void* call[kMax] = {};
    };
    Receivers receivers_;
    std::vector<std::string> calls_;
    bool registered_ = false;
};

// Per component type: the animation event names it answers and the member each calls.
class AnimationEvents {
public:
    template <class T> static void Register(std::string_view name, void (T::*fn)()) {
        Add(TypeKey<T>(), name,
            [fn](Component* c, const AnimationEventArg&) { (static_cast<T*>(c)->*fn)(); });
    }
    template <class T> static void Register(std::string_view name, void (T::*fn)(std::string)) {
        Add(TypeKey<T>(), name, [fn](Component* c, const AnimationEventArg& a) {
            const auto* s = std::get_if<std::string>(&a);
            (static_cast<T*>(c)->*fn)(s ? *s : std::string());
        });
    }
    template <class T> static void Register(std::string_view name, void (T::*fn)(int)) {
        Add(TypeKey<T>(), name, [fn](Component* c, const AnimationEventArg& a) {
            const auto* i = std::get_if<int>(&a);
            (static_cast<T*>(c)->*fn)(i ? *i : 0);
        });
    }
    template <class T> static void Register(std::string_view name, void (T::*fn)(float)) {
        Add(TypeKey<T>(), name, [fn](Component* c, const AnimationEventArg& a) {
            const auto* f = std::get_if<float>(&a);
            (static_cast<T*>(c)->*fn)(f ? *f : 0.0f);
        });
    }

    using Call = std::function<void(Component*, const AnimationEventArg&)>;
    // The member registered for the dynamic type of `c` under `name`, or null.
    static const Call* Find(const Component& c, std::string_view name);
    // Moves on every registration: lookups cached from Find compare it.
    static std::uint64_t Version();

private:
    template <class T> static const std::type_info& TypeKey() { return typeid(T); }
    static void Add(const std::type_info& type, std::string_view name, Call call);
};

} // namespace eng
