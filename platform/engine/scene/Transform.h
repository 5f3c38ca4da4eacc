#pragma once
// Position, rotation and scale of a scene object, and the object hierarchy (ordered children).
// - Main thread only. World values are cached and invalidated down the tree on any change.
// - A scene object always has exactly one Transform (or subclass), its first component; it is never
//   destroyed on its own. AddComponent<T> with T derived from Transform replaces it, keeping hierarchy and
//   local values.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {

enum class Space : std::uint8_t { World, Self };

class Transform : public Component {
public:
    Transform() { ShapeChanged(); }
    Transform(const Transform& o);
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const; // rotation only
    Vector3 InverseTransformDirection(Vector3 d) const;
    Vector3 TransformVector(Vector3 v) const; // rotation and scale
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 t, Space space = Space::Self);
    void Translate(Vector3 t, const Transform* relativeTo);
    void Rotate(Vector3 eulers, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform* root();
    // Keeps the world pose when worldPositionStays; else keeps the local values. A parent inside this
    // subtree (or itself) is refused with an error line. Null makes it a root of its scene.
    void SetParent(Transform* p, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i); // clamped
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* p) const; // true for itself
    // Path of child names "a/b/c" below this transform, inactive objects included.
    Transform* Find(std::string_view path) const;
    void DetachChildren();

    // Moves on every change that can alter a rectangle derived from the hierarchy: a transform made, freed,
    // replaced or re-parented, or a subclass's own shape inputs (ShapeChanged). Caches of derived geometry
    // compare it instead of recomputing through the parent chain. Process-wide and only ever increasing.
    static std::uint64_t ShapeVersion() { return s_shapeVersion.load(std::memory_order_relaxed); }
    // Moves whenever a transform gets another parent (or is replaced or unlinked): what was derived from an
    // object's ancestors compares it.
    static std::uint64_t ParentVersion() { return s_parentVersion.load(std::memory_order_relaxed); }
    // Moves whenever this transform's world pose may have changed (a change here or above it since the
    // pose was last read): a cache of what was placed from the pose compares it.
    std::uint32_t poseVersion() const { return poseVersion_; }

protected:
    static void ShapeChanged() { s_shapeVersion.fetch_add(1, std::memory_order_relaxed); }
    static void ParentChanged() { s_parentVersion.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint64_t> s_shapeVersion{1};
    static inline std::atomic<std::uint64_t> s_parentVersion{1};
    friend class SceneObject;
    friend class Scene;
    friend struct HostImpl;
    friend struct Cloner;
    void Invalidate() const;
    void UpdateWorld() const;
    void CopyLocalFrom(const Transform& o);

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable bool dirty_ = true;
    mutable std::uint32_t poseVersion_ = 0;
    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
};

} // namespace eng
