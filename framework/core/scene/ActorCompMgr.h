#pragma once
// An actor's components, in the order added.
// - Main thread only. The manager owns its components: AddComp moves from the caller only on success (a
//   duplicate ID stays with the caller); a removed component is freed once the outermost application call
//   (a pass, a handler's emission or dispatch, a timer step) returns, or at once outside any.
// - Frame passes walk a snapshot taken when the pass begins: a component added during a pass runs from the
//   next one; one removed during a pass gets OnDestroy at once and still gets that pass's call when it
//   comes later in the snapshot. The snapshot is rebuilt at most once per pass, so steady passes allocate
//   nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "framework/core/app/DeferredFree.h"

namespace orn {

class Actor;

class ActorCompMgr {
public:
    ActorCompMgr() = default;
    ~ActorCompMgr();
    ActorCompMgr(const ActorCompMgr&) = delete;
    ActorCompMgr& operator=(const ActorCompMgr&) = delete;

    const std::vector<std::unique_ptr<ActorComp>>& Components() const { return comps_; }
    Actor* Owner() const { return owner_; }
    void SetOwner(Actor* a) { owner_ = a; }
    void SetActive(bool a);

    // Starts the component (and tells it of an object already loaded) before it becomes findable.
    template <typename T> T* AddComp(std::unique_ptr<T>&& comp) {
        static_assert(std::is_base_of_v<ActorComp, T>);
        if (!comp || !Admit(*comp)) return nullptr;
        T* raw = comp.get();
        Append(std::unique_ptr<ActorComp>(std::move(comp)));
        return raw;
    }
    // OnDestroy always; then the component leaves the list when it is in it.
    void RemoveComp(ActorComp* comp);
    void ClearComps();

    ActorComp* GetComp(std::string_view id) const;
    bool ContainsComp(std::string_view id) const { return GetComp(id) != nullptr; }
    // The first component that is a T. Asked on every dispatch: the answer (none included) is kept per type
    // until the list changes, so only the first lookup after a change casts.
    template <typename T> T* GetComp() const {
        if (typesVersion_ != version_) {
            types_.clear();
            typesVersion_ = version_;
        }
        const std::type_info* key = &typeid(T);
        for (const TypeAnswer& a : types_) {
            if (a.type == key) return static_cast<T*>(a.comp);
        }
        T* found = nullptr;
        for (const auto& c : comps_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                found = t;
                break;
            }
        }
        types_.push_back({key, found});
        return found;
    }
    // Bumped by every add and removal.
    std::uint64_t Version() const { return version_; }
    template <typename T> std::vector<T*> GetComps() const {
        std::vector<T*> out;
        for (const auto& c : comps_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    template <typename T> bool ContainsComp() const { return GetComp<T>() != nullptr; }

    void Start() {}
    void Shutdown() { ClearComps(); }
    // The frame passes, each an application call.
    void Update() { Pass<&ActorComp::Update>(); }
    void LateUpdate() { Pass<&ActorComp::LateUpdate>(); }
    void FixedUpdate() { Pass<&ActorComp::FixedUpdate>(); }
    void OnGUI() { Pass<&ActorComp::OnGUI>(); }
    void OnResLoaded(int err);

private:
    bool Admit(ActorComp& comp);
    void Append(std::unique_ptr<ActorComp> comp);
    using Hook = void (ActorComp::*)();
    template <Hook hook> void Pass() {
        AppCallScope app;
        Walk<hook>();
    }
    // The actor runs its passes inside its own application call, so they walk without entering another.
    friend class Actor;
    // Every actor's components are walked in every frame phase: inline, a steady walk costs a counter and
    // the loop. The caller holds an application call.
    template <Hook hook> void Walk() {
        WalkCount walk(walks_);
        if (dirty_ && !TakeSnapshot()) [[unlikely]] {
            // An outer pass is walking the shared snapshot: this one walks its own copy.
            WalkCopy(hook);
            return;
        }
        // Read once: a call may change the list, never the snapshot an outer pass walks.
        const std::size_t n = walkSize_;
        ActorComp* const* list = n <= kInlineComps ? walkInline_ : walkSpill_.data();
        for (std::size_t i = 0; i < n; ++i)
            (list[i]->*hook)();
    }
    void WalkCopy(Hook hook);
    // This manager's running walks (an exception leaving one included).
    class WalkCount {
    public:
        explicit WalkCount(int& walks) : count_(walks) { ++count_; }
        ~WalkCount() { --count_; }
        WalkCount(const WalkCount&) = delete;
        WalkCount& operator=(const WalkCount&) = delete;

    private:
        int& count_;
    };
    // Rebuilds the shared snapshot, unless a pass is walking it (then false).
    bool TakeSnapshot();
    std::vector<ActorComp*> Snapshot() const;

    // What a steady walk reads, first and together (the actor keeps its own flags just before them). Most
    // actors (bullets, effects, pickups) have a few components: their snapshot lies here rather than behind
    // another pointer; a longer one spills to walkSpill_.
    static constexpr std::size_t kInlineComps = 8;
    ActorComp* walkInline_[kInlineComps] = {};
    std::size_t walkSize_ = 0;
    int walks_ = 0;
    bool dirty_ = false;

    Actor* owner_ = nullptr;
    std::vector<std::unique_ptr<ActorComp>> comps_;
    DeferredFree dead_;
    std::vector<ActorComp*> walkSpill_; // the snapshot when it holds more than kInlineComps
    // GetComp's answers by the type asked for, each the T* as void*; valid while typesVersion_ is version_.
    struct TypeAnswer {
        const std::type_info* type;
        void* comp;
    };
    std::uint64_t version_ = 0;
    mutable std::uint64_t typesVersion_ = 0;
    mutable std::vector<TypeAnswer> types_;
};

} // namespace orn
