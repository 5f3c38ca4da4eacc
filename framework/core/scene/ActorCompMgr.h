#pragma once
// An actor's components, in the order added.
// - Main thread only. The manager owns its components: AddComp moves from the caller only on success (a
//   duplicate ID stays with the caller); a removed component is freed once the outermost application call
//   (a pass, a handler's emission or dispatch, a timer step) returns, or at once outside any.
// - Frame passes walk a snapshot taken when the pass begins: a component added during a pass runs from the
//   next one; one removed during a pass gets OnDestroy at once and still gets that pass's call when it
//   comes later in the snapshot. The snapshot is rebuilt at most once per pass, so steady passes allocate
//   nothing.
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
    // Inline: every actor's components are walked in every frame phase.
    void Update() {
        Walk([](ActorComp& c) { c.Update(); });
    }
    void LateUpdate() {
        Walk([](ActorComp& c) { c.LateUpdate(); });
    }
    void FixedUpdate() {
        Walk([](ActorComp& c) { c.FixedUpdate(); });
    }
    void OnGUI() {
        Walk([](ActorComp& c) { c.OnGUI(); });
    }
    void OnResLoaded(int err);

private:
    bool Admit(ActorComp& comp);
    void Append(std::unique_ptr<ActorComp> comp);
    template <typename Fn> void Walk(Fn fn) {
        PassScope pass(dead_);
        if (dirty_ && !TakeSnapshot()) {
            // An outer pass is walking the shared snapshot: this one walks its own copy.
            const std::vector<ActorComp*> local = Snapshot();
            for (ActorComp* c : local)
                fn(*c);
            return;
        }
        for (ActorComp* c : iteratorList_)
            fn(*c);
    }
    // Rebuilds the shared snapshot, unless a pass is walking it (then false).
    bool TakeSnapshot();
    std::vector<ActorComp*> Snapshot() const;

    // What a steady pass reads, together.
    bool dirty_ = false;
    std::vector<ActorComp*> iteratorList_;
    DeferredFree dead_;
    Actor* owner_ = nullptr;
    std::vector<std::unique_ptr<ActorComp>> comps_;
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
