#pragma once
// A scene object: name, tag, layer, active flags, a Transform and components.
// - Main thread only (debug-asserted). Owned by the host's scenes; create with SceneObject::Create, end
//   with Destroy. Pointers stay valid until the destroy phase frees the object; hold Weak<T> across frames.
// - activeSelf is the own flag; activeInHierarchy also needs every parent active. OnEnable/OnDisable go to
//   behaviours once per real change, pre-order.
// - Component lookups match subclasses; on one object the first added wins. Children lookups search
//   pre-order (self first); `includeInactive` also searches inactive objects.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Transform.h"

namespace eng {

class Scene;

class SceneObject final : public Object {
public:
    // A new active root object in the active scene (or under `parent`, keeping local values zero).
    static SceneObject* Create(std::string_view name = "New Object", Transform* parent = nullptr);
    // Active object by name, or by path "a/b/c" (a relative path may start anywhere below a root),
    // or "/root/x" from a root. Searches the active and the persistent scene.
    static SceneObject* Find(std::string_view nameOrPath);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view tag); // unknown tag: error line, unchanged
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer); // 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Moves this root object (or the root of its tree) to the persistent scene.
    void KeepAcrossSceneLoads();

    template <class T, class... Args>
    T* AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>, "components derive from eng::Component");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Component::CloneFn clone = nullptr;
        if constexpr (std::is_copy_constructible_v<T>)
            clone = [](const Component& o) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(o));
            };
        if constexpr (std::is_base_of_v<Transform, T>)
            ReplaceTransform(std::move(c), clone);
        else
            Attach(std::move(c), HookMaskOf<T>(), clone);
        return raw;
    }

    template <class T>
    T* GetComponent() const
    {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const
    {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        T* found = nullptr;
        VisitPreOrder(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        VisitPreOrder(includeInactive, [&](const SceneObject& o) {
            o.GetComponents(out);
            return true;
        });
        return out;
    }
    // Self first, then parents up to the root.
    template <class T>
    T* GetComponentInParent() const
    {
        for (const SceneObject* o = this; o; o = o->ParentObject())
            if (T* t = o->GetComponent<T>())
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent() const
    {
        std::vector<T*> out;
        for (const SceneObject* o = this; o; o = o->ParentObject())
            o->GetComponents(out);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Moves whenever any object's component list changes (an add, a removal, a replaced transform, a new or
    // freed object): lookups cached against a component list compare it. Process-wide, only increasing.
    static std::uint64_t ComponentsVersion() { return s_componentsVersion; }
    SceneObject* ParentObject() const;
    bool IsDying() const { return dying_; }

    // Internal: used by AddComponent and Instantiate.
    void Attach(std::unique_ptr<Component> c, std::uint32_t hooks, Component::CloneFn clone);
    void ReplaceTransform(std::unique_ptr<Transform> t, Component::CloneFn clone);

    ~SceneObject() override;

private:
    friend class Transform;
    friend class Scene;
    friend struct HostImpl;
    friend struct Cloner;
    explicit SceneObject(std::string_view name);

    // Calls fn(object) pre-order while it returns true.
    template <class F>
    void VisitPreOrder(bool includeInactive, F&& fn) const
    {
        VisitImpl(includeInactive, fn);
    }
    template <class F>
    bool VisitImpl(bool includeInactive, F& fn) const
    {
        if (!includeInactive && !activeInHierarchy_)
            return true;
        if (!fn(*this))
            return false;
        for (Transform* c : transform_->children())
            if (!c->sceneObject()->VisitImpl(includeInactive, fn))
                return false;
        return true;
    }

    static void ComponentsChanged() { ++s_componentsVersion; }
    static inline std::uint64_t s_componentsVersion = 1; // main thread only, like every component list

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dying_ = false; // inside its destroy: no reparenting, no activation
};

// Deep clone of `original` and its subtree through each component's Clone() and VisitRefs: references into
// the clone are remapped to the clone, outside ones kept. Under `parent` when given: worldStays keeps the
// original's world pose, else its local values apply under the parent. Clones get OnCreate/OnEnable at
// once and Start next frame. Components that cannot be cloned are left out with a warning.
SceneObject* InstantiateObject(const SceneObject& original, Transform* parent = nullptr, bool worldStays = false);
SceneObject* InstantiateObject(const SceneObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent = nullptr);

// Clones the component's whole object; gives the clone of the component (null when it was left out).
Component* InstantiateComponent(const Component& original, Transform* parent, bool worldStays);

// Instantiate for a scene object or a component (gives the clone's matching component).
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldStays = false)
{
    if (!original)
        return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return InstantiateObject(*original, parent, worldStays);
    } else {
        static_assert(std::is_base_of_v<Component, T>);
        return dynamic_cast<T*>(InstantiateComponent(*original, parent, worldStays));
    }
}

template <class T>
T* Component::GetComponent() const
{
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

} // namespace eng
