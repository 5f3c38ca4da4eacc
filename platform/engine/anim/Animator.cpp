/*
 * Plays scripted state machines: ticks advance the current state's clock, fire its events on
 * components of the same object, and follow transitions or clip ends into other states. Enabled
 * animators sit in a per-host registry whose animation-phase hook ticks them. Entering a state
 * works out the earliest frame and times at which something can happen, so a plain tick just
 * counts and compares until one is reached. Event handlers come from process-wide tables keyed by
 * component type and function name, and version counters tell an animator when its cached
 * receivers are stale.
 */
#include "platform/engine/anim/Animator.h"
#include "platform/engine/anim/AnimatorCalls.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <map>
#include <typeindex>

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace eng {

// Enabled animators of the host, ticked in the animation phase. Removals leave a null that is compacted
// after the walk; additions during the walk wait for the next phase run.
struct AnimatorRegistry : HostExtensionBase {
    std::vector<Animator*> list;
    bool walking = false;
    bool dirty = false;

    explicit AnimatorRegistry(Host& host) {
        list.reserve(64);
        host.AddPhaseHook(Phase::Animation, [this] { TickAll(Time::deltaTime()); });
    }

    void Add(Animator* a) { list.push_back(a); }
    // Erasing during the walk would shift later animators down one slot, and the next one would
    // miss its tick; a null keeps the indices steady.
    void Remove(Animator* a) {
        auto it = std::find(list.begin(), list.end(), a);
        if (it == list.end()) {
            return;
        }
        if (walking) {
            *it = nullptr;
            dirty = true;
        } else {
            list.erase(it);
        }
    }
    void TickAll(float dt) {
        walking = true;
        // A steady tick touches only its animator: the list is read again only after a tick that ran more.
        const std::size_t n = list.size();
        std::size_t i = 0;
        while (i < n) {
            // A tick that runs other code may enable an animator, and the push_back can move the
            // storage. The pointer is therefore fetched again after each tick that reports more.
            Animator* const* items = list.data();
            for (; i < n; ++i) {
                Animator* a = items[i];
                if (a == nullptr) {
                    continue;
                }
                bool more = false;
                try {
                    more = a->TickPhase(dt);
                } catch (...) {
                    Host::Current().log().CurrentException();
                    // The exception may have come after other code changed the list, so it counts
                    // as a tick that ran more.
                    more = true;
                }
                if (more) {
                    ++i;
                    break;
                }
            }
        }
        walking = false;
        if (dirty) {
            std::erase(list, nullptr);
            dirty = false;
        }
    }
};

namespace {

// Whether an animator is still alive after a receiver ran. Inside a frame nothing is freed before the
// destroy phase, so its token is read without holding it (holding costs two atomic updates per event);
// outside one (Evaluate called from anywhere) a receiver may end the host's run, which frees at once, so the
// token is held.
class SelfCheck {
public:
    // The decision is stored in held_ and not asked again at the end, so AddRef and Release stay
    // paired even if the frame begins or ends in between.
    explicit SelfCheck(const Animator* a) : token_(a->Token()), held_(!Host::Current().InFrame()) {
        if (held_) {
            token_->AddRef();
        }
    }
    ~SelfCheck() {
        if (held_) {
            token_->Release();
        }
    }
    SelfCheck(const SelfCheck&) = delete;
    SelfCheck& operator=(const SelfCheck&) = delete;
    bool alive() const { return token_->Alive(); }

private:
    LivenessToken* token_;
    bool held_;
};

AnimatorRegistry& Registry() {
    return Host::Current().Extension<AnimatorRegistry>();
}

using EventTable = std::map<std::string, AnimationEvents::Call, std::less<>>;

std::map<std::type_index, EventTable>& EventTables() {
    static std::map<std::type_index, EventTable> tables;
    return tables;
}

// Type-to-table answers (none included) by type_info address: an event asks every component on its
// object, and the ordered lookup compares type names. Cleared whenever a registration is added.
struct TableCacheEntry {
    const std::type_info* type = nullptr;
    const EventTable* table = nullptr;
};
constexpr std::size_t kTableCacheSize = 16;
TableCacheEntry g_tableCache[kTableCacheSize];
std::size_t g_tableCacheNext = 0;

const EventTable* TableFor(const std::type_info& type) {
    for (const TableCacheEntry& e : g_tableCache) {
        // Unused entries have a null type and never match. Should one type have two type_info
        // objects, the address test merely misses and the type_index lookup below still finds the
        // table.
        if (e.type == &type) {
            return e.table;
        }
    }
    auto& tables = EventTables();
    auto t = tables.find(std::type_index(type));
    const EventTable* table = t == tables.end() ? nullptr : &t->second;
    g_tableCache[g_tableCacheNext] = {&type, table};
    // The slots are overwritten in turn, so a 17th type pushes out the oldest entry; that costs a
    // repeated map lookup, not a wrong answer.
    g_tableCacheNext = (g_tableCacheNext + 1) % kTableCacheSize;
    return table;
}

} // namespace

// FNV-1a over the bytes, wrapping in unsigned arithmetic before the cast to signed. The empty name
// keeps the start value 2166136261, which comes out as -2128831035.
std::int32_t Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    return Animator::StringToHash(name) == shortNameHash;
}

Animator::Animator() {
    calls_.reserve(16);
}

// The copy shares the script and takes over parameter values, the current state and the fired
// flags. The list copies no state clock, call record, registration or receiver cache. st_ and the
// thresholds are derived again from what was copied.
Animator::Animator(const Animator& o)
    : Behaviour(o), hasTransitions_(o.hasTransitions_), speed(o.speed), parameters(o.parameters),
      cullingMode(o.cullingMode), script_(o.script_), values_(o.values_), state_(o.state_),
      stateHash_(o.stateHash_), fired_(o.fired_) {
    if (script_ && state_ >= 0) {
        st_ = &script_->states[static_cast<std::size_t>(state_)];
    }
    Arm();
}

Animator::~Animator() {
    // Still being registered here would leave the registry with a dangling pointer to tick. Both
    // the host and its registry may already be gone, so each is tested.
    if (registered_) {
        if (auto* host = Host::CurrentOrNull()) {
            if (auto* reg = host->FindExtension<AnimatorRegistry>()) {
                reg->Remove(this);
            }
        }
    }
}

void Animator::SetScript(std::shared_ptr<const AnimatorScript> script) {
    script_ = std::move(script);
    parameters.clear();
    values_.clear();
    state_ = -1;
    st_ = nullptr;
    // The cache is keyed by the event's address, and a new script's event could be allocated where
    // an old one was.
    receivers_ = {};
    hasTransitions_ = script_ && !script_->transitions.empty();
    if (script_) {
        parameters = script_->parameters;
        for (auto& p : parameters) {
            p.nameHash = StringToHash(p.name);
            Value v;
            v.b = p.defaultBool;
            v.f = p.defaultFloat;
            v.i = p.defaultInt;
            // values_ runs parallel to parameters: an index from FindParam is used in both. Each
            // value has a bool, a float and an int slot; triggers share the bool slot, and the
            // setters don't check a declared type.
            values_.push_back(v);
        }
        // Without a named default the first state is entered. A named default that doesn't exist
        // gives -1, which leaves the animator with no current state.
        int s = script_->defaultState.empty() ? (script_->states.empty() ? -1 : 0)
                                              : FindState(script_->defaultState);
        Enter(s);
    }
}

int Animator::FindParam(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Animator::FindState(std::string_view name) const {
    if (!script_) {
        return -1;
    }
    for (std::size_t i = 0; i < script_->states.size(); ++i) {
        if (script_->states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {
bool g_recordCalls = true;
} // namespace

void SetAnimatorCallRecording(bool on) {
    g_recordCalls = on;
}

bool AnimatorCallRecording() {
    return g_recordCalls;
}

// Lines read "kind:name=value", or "kind:name" when the value is empty: SetBool("open", true) is
// kept as "SetBool:open=true" and Play("Run") as "Play:Run".
void Animator::Record(std::string_view kind, std::string_view name, std::string_view value) {
    if (!g_recordCalls) {
        return;
    }
    std::string line;
    line.reserve(kind.size() + name.size() + value.size() + 2);
    line.append(kind).append(":").append(name);
    if (!value.empty()) {
        line.append("=").append(value);
    }
    calls_.push_back(std::move(line));
}

void Animator::SetTrigger(std::string_view name) {
    // Recorded before the lookup, so a call with an unknown parameter name still shows in the
    // record although it changes nothing.
    Record("SetTrigger", name);
    int p = FindParam(name);
    if (p >= 0) {
        values_[static_cast<std::size_t>(p)].b = true;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    Record("ResetTrigger", name);
    int p = FindParam(name);
    if (p >= 0) {
        values_[static_cast<std::size_t>(p)].b = false;
    }
}

bool Animator::IsTriggerSet(std::string_view name) const {
    int p = FindParam(name);
    return p >= 0 && values_[static_cast<std::size_t>(p)].b;
}

void Animator::SetBool(std::string_view name, bool v) {
    Record("SetBool", name, v ? "true" : "false");
    int p = FindParam(name);
    if (p >= 0) {
        values_[static_cast<std::size_t>(p)].b = v;
    }
}

bool Animator::GetBool(std::string_view name) const {
    int p = FindParam(name);
    return p >= 0 && values_[static_cast<std::size_t>(p)].b;
}

void Animator::SetFloat(std::string_view name, float v) {
    // Tested here as well as in Record, so that no number is formatted while recording is off.
    if (g_recordCalls) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        Record("SetFloat", name, buf);
    }
    int p = FindParam(name);
    if (p >= 0) {
        values_[static_cast<std::size_t>(p)].f = v;
    }
}

float Animator::GetFloat(std::string_view name) const {
    int p = FindParam(name);
    return p >= 0 ? values_[static_cast<std::size_t>(p)].f : 0.0f;
}

void Animator::SetInteger(std::string_view name, int v) {
    if (g_recordCalls) {
        Record("SetInteger", name, std::to_string(v));
    }
    int p = FindParam(name);
    if (p >= 0) {
        values_[static_cast<std::size_t>(p)].i = v;
    }
}

int Animator::GetInteger(std::string_view name) const {
    int p = FindParam(name);
    return p >= 0 ? values_[static_cast<std::size_t>(p)].i : 0;
}

void Animator::Play(std::string_view stateName) {
    Record("Play", stateName);
    int s = FindState(stateName);
    if (s < 0) {
        Host::Current().log().Warning("animator has no state: " + std::string(stateName));
        return;
    }
    // Playing the state that is already current restarts it from time 0 with its events unfired.
    Enter(s);
}

void Animator::Evaluate(float dt) {
    if (g_recordCalls) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(dt));
        Record("Evaluate", buf);
    }
    // Unlike the phase tick, this ignores speed and doesn't ask whether the animator is enabled. A
    // dt of 0 counts no frame but still applies transitions and fires events already due, such as
    // one at time 0.
    Tick(dt, dt > 0.0f);
}

const std::string& Animator::currentStateName() const {
    static const std::string empty;
    if (!script_ || state_ < 0) {
        return empty;
    }
    return script_->states[static_cast<std::size_t>(state_)].name;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (!script_ || state_ < 0) {
        return info;
    }
    const auto& st = script_->states[static_cast<std::size_t>(state_)];
    info.shortNameHash = stateHash_;
    info.length = st.length;
    info.loop = st.loop;
    // Not clamped: a non-looping state of length 2 at time 3 reports 1.5. A state without length
    // reports 1, which also avoids dividing by zero.
    info.normalizedTime = st.length > 0.0f ? stateTime_ / st.length : 1.0f;
    return info;
}

// Resets everything that belongs to one stay in a state; -1 means no state. Events are not fired
// here, so even one at time 0 waits for the next tick. The flags are sized before Arm, which reads
// one per event.
void Animator::Enter(int state) {
    state_ = state;
    stateTime_ = 0.0f;
    stateFrames_ = 0;
    fired_.clear();
    stateHash_ = 0;
    st_ = nullptr;
    if (script_ && state_ >= 0) {
        const auto& st = script_->states[static_cast<std::size_t>(state_)];
        fired_.resize(st.events.size(), 0);
        stateHash_ = StringToHash(st.name);
        st_ = &st;
    }
    Arm();
}

// Sets the thresholds to the smallest frame and time among unfired events, plus the clip end. They
// must agree with the tests in RunDue and be recomputed whenever the flags or the state change, or
// a due event would be passed over. INT_MAX and infinity mean nothing is waiting.
void Animator::Arm() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    nextFrame_ = INT_MAX;
    nextTime_ = inf;
    endTime_ = inf;
    if (st_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < st_->events.size(); ++i) {
        if (fired_[i]) {
            continue;
        }
        const auto& e = st_->events[i];
        // A frame number of 1 or more takes precedence over the time; an event with neither a
        // valid frame nor a time of at least 0 never fires. Frames count from entry, so atFrame 3
        // is due on the third counted tick.
        if (e.atFrame >= 1) {
            nextFrame_ = std::min(nextFrame_, e.atFrame);
        } else if (e.atTime >= 0.0f) {
            nextTime_ = std::min(nextTime_, e.atTime);
        }
    }
    // A clip that neither loops nor names a next state has no end to act on, so the state simply
    // stays current while its time runs on.
    if (st_->length > 0.0f && (st_->loop || !st_->next.empty())) {
        endTime_ = st_->length;
    }
}

void Animator::AnimationTick(float dt) {
    (void)TickPhase(dt);
}

// True when the tick did more than count (events, clip ends, transitions: any code may have run).
[[gnu::always_inline]] inline bool Animator::TickPhase(float dt) {
    if (!isActiveAndEnabled()) {
        return false;
    }
    // A steady tick of a state without transitions counts and checks the thresholds only.
    if (!hasTransitions_ && st_ != nullptr) {
        ++stateFrames_;
        stateTime_ += dt * speed;
        if (stateFrames_ >= nextFrame_ || stateTime_ + 1e-6f >= nextTime_ || stateTime_ >= endTime_) {
            RunDue();
            return true;
        }
        return false;
    }
    // Reached with transitions or without a current state. It reports true even if nothing
    // happened, which costs the registry only a fresh read of its list.
    Tick(dt * speed, true);
    return true;
}

void Animator::Tick(float dt, bool countFrame) {
    if (!script_) {
        return;
    }
    // Transitions come before the clock, so a state entered here already receives this tick's dt
    // and counts it as its first frame.
    if (hasTransitions_) {
        ApplyTransitions();
    }
    TickState(dt, countFrame);
}

void Animator::ApplyTransitions() {
    // First match in script order; a consumed trigger resets.
    const std::string& cur = currentStateName();
    for (const auto& t : script_->transitions) {
        // An empty from matches whatever state is current.
        if (!t.from.empty() && t.from != cur) {
            continue;
        }
        bool fire = false;
        if (!t.trigger.empty()) {
            int p = FindParam(t.trigger);
            if (p >= 0 && values_[static_cast<std::size_t>(p)].b) {
                // The trigger is consumed even when the target state turns out not to exist; the
                // break below ends the search in that case too.
                values_[static_cast<std::size_t>(p)].b = false;
                fire = true;
            }
        } else if (!t.boolParam.empty()) {
            int p = FindParam(t.boolParam);
            // A bool stays set, so without the test against cur the transition would enter its
            // target again on every tick and hold its clock near zero. A trigger may re-enter the
            // current state, since it is used up.
            fire = p >= 0 && values_[static_cast<std::size_t>(p)].b == t.boolValue && t.to != cur;
        }
        if (fire) {
            int s = FindState(t.to);
            if (s >= 0) {
                Enter(s);
            }
            break;
        }
    }
}

void Animator::TickState(float dt, bool countFrame) {
    if (state_ < 0) {
        return;
    }
    if (countFrame) {
        ++stateFrames_;
    }
    stateTime_ += dt;
    // Nothing is due before the earliest unfired event or the clip end: the same tests as the walk below,
    // against the smallest thresholds. Frame deltas are whole nanoseconds: within 1 us of an event time
    // counts as reached.
    if (stateFrames_ >= nextFrame_ || stateTime_ + 1e-6f >= nextTime_ || stateTime_ >= endTime_) {
        RunDue();
    }
}

void Animator::RunDue() {
    // Events may change the state or the script (from a receiver): stop when they do.
    const int entered = state_;
    const AnimatorScript* script = script_.get();
    const auto& st = *st_;
    for (std::size_t i = 0; i < st.events.size(); ++i) {
        if (fired_[i]) {
            continue;
        }
        const auto& e = st.events[i];
        bool due =
            e.atFrame >= 1 ? stateFrames_ >= e.atFrame : (e.atTime >= 0.0f && stateTime_ + 1e-6f >= e.atTime);
        if (!due) {
            continue;
        }
        // Marked before the call, so a receiver that calls Evaluate on this animator doesn't set
        // off the same event again.
        fired_[i] = 1;
        Raise(e);
        // Entering another state resizes fired_, and a new script may free the one st refers to,
        // so neither is touched after such a change.
        if (state_ != entered || script_.get() != script) {
            return;
        }
    }
    if (!st.loop && st.length > 0.0f && stateTime_ >= st.length && !st.next.empty()) {
        int s = FindState(st.next);
        if (s >= 0) {
            // The time past the end is dropped: a clip of length 1 left at 1.02 starts its
            // successor at 0, not 0.02.
            Enter(s);
            return;
        }
    } else if (st.loop && st.length > 0.0f && stateTime_ >= st.length) {
        // Removes whole lengths and keeps the rest: at length 1, time 2.3 becomes 0.3. Events
        // before 0.3 fire on the next tick, and a step across several loops fires each event at
        // most once.
        stateTime_ -= st.length * static_cast<float>(static_cast<int>(stateTime_ / st.length));
        std::fill(fired_.begin(), fired_.end(), 0);
    }
    Arm();
}

void Animator::Raise(const AnimatorScript::Event& e) {
    SceneObject* so = sceneObject();
    if (so == nullptr) {
        return;
    }
    const auto& comps = so->components();
    Receivers& r = receivers_;
    const std::uint64_t componentsNow = SceneObject::ComponentsVersion();
    const std::uint64_t tablesNow = AnimationEvents::Version();
    // The cached list holds component positions and handler pointers, so it is good just for this
    // event and while no component or handler table has changed. Otherwise it is rebuilt in
    // component order.
    if (r.event != &e || r.components != componentsNow || r.tables != tablesNow) {
        // Who answers: every component in order (pending destroys included; they are skipped per call).
        r.event = &e;
        r.components = componentsNow;
        r.tables = tablesNow;
        r.count = 0;
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const Component* c = comps[i].get();
            const AnimationEvents::Call* call = c == nullptr ? nullptr : AnimationEvents::Find(*c, e.function);
            if (call == nullptr) {
                continue;
            }
            // More than kMax receivers, or a position too large for 16 bits, is stored as kMax +
            // 1. That mark is cached as well, so later raises go straight to the uncached walk.
            if (r.count == Receivers::kMax || i > 0xffff) {
                r.count = Receivers::kMax + 1;
                break;
            }
            r.index[r.count] = static_cast<std::uint16_t>(i);
            r.call[r.count] = call;
            ++r.count;
        }
    }
    if (r.count > Receivers::kMax) {
        RaiseFrom(e, so, 0, false);
        return;
    }
    // A receiver may raise another event of this animator (the cache is then rebuilt): walk a copy.
    const Receivers mine = r;
    bool any = false;
    SelfCheck self(this);
    for (std::size_t k = 0; k < mine.count; ++k) {
        const std::size_t i = mine.index[k];
        Component* c = comps[i].get();
        if (c->IsDestroyPending()) {
            continue;
        }
        any = true;
        // A receiver that throws is logged and the later ones still get the event. It counts as
        // having answered, so no warning about a missing receiver follows.
        try {
            (*static_cast<const AnimationEvents::Call*>(mine.call[k]))(c, e.arg);
        } catch (...) {
            Host::Current().log().CurrentException();
        }
        // Once the animator is destroyed or sits on another object, the remaining receivers are
        // skipped.
        if (!self.alive() || sceneObject() != so) {
            return;
        }
        if (SceneObject::ComponentsVersion() != mine.components || AnimationEvents::Version() != mine.tables) {
            // Components or tables changed under the call: go on as the walk does, from the next index.
            RaiseFrom(e, so, i + 1, any);
            return;
        }
    }
    if (!any) {
        Host::Current().log().Warning("animation event has no receiver: " + e.function);
    }
}

// Does the same job as the cached walk in Raise but looks up each handler afresh. Raise passes the
// next position and whether someone has already answered, so no receiver is called twice and the
// warning appears just when neither walk found one.
void Animator::RaiseFrom(const AnimatorScript::Event& e, SceneObject* so, std::size_t from, bool any) {
    SelfCheck self(this);
    // Index walk over the live list: receivers may add components (appended) or destroy anything (deferred);
    // no allocation on this path.
    const auto& comps = so->components();
    // The size is read on each pass, so a receiver appended by an earlier one gets the event too.
    for (std::size_t i = from; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c == nullptr || c->IsDestroyPending()) {
            continue;
        }
        const AnimationEvents::Call* call = AnimationEvents::Find(*c, e.function);
        if (call == nullptr) {
            continue;
        }
        any = true;
        try {
            (*call)(c, e.arg);
        } catch (...) {
            Host::Current().log().CurrentException();
        }
        if (!self.alive() || sceneObject() != so) {
            return;
        }
    }
    if (!any) {
        Host::Current().log().Warning("animation event has no receiver: " + e.function);
    }
}

void Animator::OnEnable() {
    // The flag keeps an animator from being listed twice, which would tick it twice a frame, and
    // makes the repeated OnDisable from OnDestroy harmless.
    if (!registered_) {
        Registry().Add(this);
        registered_ = true;
    }
}

void Animator::OnDisable() {
    if (registered_) {
        Registry().Remove(this);
        registered_ = false;
    }
}

void Animator::OnDestroy() {
    OnDisable();
}

const AnimationEvents::Call* AnimationEvents::Find(const Component& c, std::string_view name) {
    // Looks up just the type that typeid reports; there is no search through base classes, so a
    // handler registered for a base is not found for a derived component.
    const EventTable* table = TableFor(typeid(c));
    if (table == nullptr) {
        return nullptr;
    }
    auto m = table->find(name);
    return m == table->end() ? nullptr : &m->second;
}

namespace {
std::uint64_t g_tablesVersion = 1;
} // namespace

std::uint64_t AnimationEvents::Version() {
    return g_tablesVersion;
}

// Adding a name again for the same type replaces its handler. The version bump makes animators
// rebuild their receiver lists, and the type cache is emptied because it may hold a "no table"
// answer for this very type.
void AnimationEvents::Add(const std::type_info& type, std::string_view name, Call call) {
    EventTables()[std::type_index(type)][std::string(name)] = std::move(call);
    ++g_tablesVersion;
    for (TableCacheEntry& e : g_tableCache) {
        e = {};
    }
    g_tableCacheNext = 0;
}

} // namespace eng
