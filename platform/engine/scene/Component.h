#pragma once
// Components and behaviours: the parts a scene object is made of.
// - Main thread only. Components belong to their scene object; never delete one, use Destroy.
// - Behaviour hooks are public virtuals; a type joins only the phase lists of the hooks it overrides
//   (found by AddComponent<T>), in creation order. Every hook runs inside the host's catch.
// - OnCreate runs when the object is first active in the hierarchy; OnEnable/OnDisable once per real change
//   of (enabled and active in hierarchy); Start once, in the frame after creation, before the first Update.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {

class SceneObject;
class Transform;
class Behaviour;

// Entries [begin, end) of the host's update list (creation order) for a batch function. Read entries by index
// as you go: an entry may turn null (removed) while the run is stepped.
struct UpdateRun {
    const std::vector<Behaviour*>* items;
    std::size_t begin;
    std::size_t end;
    Behaviour* at(std::size_t i) const { return (*items)[i]; }
};
// Steps entries from run.begin on, up to the first non-null entry with another batch function (or run.end);
// returns that index.
using UpdateBatchFn = std::size_t (*)(const UpdateRun& run);

// Bits of the hooks a behaviour type overrides.
enum HookBits : std::uint32_t {
    HOOK_FIXED_UPDATE = 1u << 0,
    HOOK_UPDATE = 1u << 1,
    HOOK_LATE_UPDATE = 1u << 2,
    HOOK_ON_GUI = 1u << 3,
    HOOK_START = 1u << 4,
    HOOK_ON_PAUSE = 1u << 5,
    HOOK_ON_QUIT = 1u << 6,
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o);
    ~Component() override;

    SceneObject* sceneObject() const { return owner_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    // Deep copy used by Instantiate. The default copies through the copy constructor recorded by
    // AddComponent<T> (null when T is not copyable); override for types that need more.
    virtual std::unique_ptr<Component> Clone() const;
    // Lists the Ref<T> fields that Instantiate remaps: `visit(target_, other_);`.
    virtual void VisitRefs(RefVisitor& visit) { (void)visit; }

    template <class T>
    T* GetComponent() const;

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Host;
    friend struct Cloner;
    friend struct HostImpl;
    SceneObject* owner_ = nullptr;
    CloneFn cloneFn_ = nullptr;
    std::uint32_t hooks_ = 0;
    bool isBehaviour_ = false;
    bool created_ = false; // OnCreate sent
};

class Behaviour : public Component {
public:
    Behaviour() { isBehaviour_ = true; }
    Behaviour(const Behaviour& o);
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    // Starts a routine; its first step runs inside this call. Refused (empty handle, warning) while the
    // object is inactive. Routines end when the object is destroyed or deactivated.
    RoutineHandle StartRoutine(Routine r);
    // Ends the routine; from inside its own step it ends when the step returns. Stale handles are ignored.
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPause(bool paused) { (void)paused; }
    virtual void OnQuit() {}

protected:
    // The host steps this behaviour through `fn` instead of calling Update(): from the first such entry of the
    // update list, `fn` steps consecutive entries with the same function (skipping nulls), so a type with
    // many instances steps them in one loop with its per-frame values read once. `fn` must act exactly as
    // Update() on each of those entries, in order, that is ShouldUpdate() at its turn, catching and logging
    // per entry.
    void SetUpdateBatch(UpdateBatchFn fn) { updateBatch_ = fn; }
    static bool ShouldUpdate(const Behaviour* b) { return b != nullptr && b->updating_; }
    static UpdateBatchFn UpdateBatchOf(const Behaviour* b) { return b->updateBatch_; }

private:
    friend class SceneObject;
    friend struct HostImpl;
    UpdateBatchFn updateBatch_ = nullptr;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool started_ = false;
    bool updating_ = false; // started_ && activeAndEnabled_, kept for the per-frame walks
    bool removed_ = false; // being freed: phase lists drop it
    std::uint8_t inRunLists_ = 0; // which of the host's run lists hold it (bits of HostImpl::SyncRunLists)
    std::uint64_t seq_ = 0;       // registration number: the order of the run lists
    std::uint32_t routines_ = 0;  // the host's routines owned by it: destroying one without any is O(1)
};

// Which hooks T overrides, at compile time.
template <class T>
constexpr std::uint32_t HookMaskOf()
{
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        using V = void (Behaviour::*)();
        using VB = void (Behaviour::*)(bool);
        std::uint32_t m = 0;
        if (!std::is_same_v<decltype(&T::FixedUpdate), V>)
            m |= HOOK_FIXED_UPDATE;
        if (!std::is_same_v<decltype(&T::Update), V>)
            m |= HOOK_UPDATE;
        if (!std::is_same_v<decltype(&T::LateUpdate), V>)
            m |= HOOK_LATE_UPDATE;
        if (!std::is_same_v<decltype(&T::OnGUI), V>)
            m |= HOOK_ON_GUI;
        if (!std::is_same_v<decltype(&T::Start), V>)
            m |= HOOK_START;
        if (!std::is_same_v<decltype(&T::OnPause), VB>)
            m |= HOOK_ON_PAUSE;
        if (!std::is_same_v<decltype(&T::OnQuit), V>)
            m |= HOOK_ON_QUIT;
        return m;
    }
}

} // namespace eng
