#pragma once
// Renderer stand-in: the base of every renderer component. It records state only: the enabled flag, world
// bounds (kept by whoever places the renderer), shared materials, shadow flags and sorting order.
// - Main thread only.
// - material()/materials() make this renderer's own copy of each shared material on first access and put it
//   in place of the shared one; the shared material is never changed by that. Later accesses give the copy.
// - Setting shared materials drops the copies (a new shared material is shared again).
// - A clone shares the materials its original had (as shared materials).
// - materialsVersion() changes whenever the material array or one of its entries is replaced (a setter, a
//   first-access copy), so a caller may keep what it derived from the array until it changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/Bounds.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/scene/Component.h"

namespace eng {

enum class ShadowCastingMode : int { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
public:
    Renderer() = default;
    // A clone shares its original's materials, copies included, as shared ones: its own first access copies.
    Renderer(const Renderer& o);
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e) { enabled_ = e; }

    // World-space axis-aligned bounds.
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }

    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);
    std::shared_ptr<Material> material();
    const std::vector<std::shared_ptr<Material>>& materials();
    // How many material copies this renderer has made.
    int materialCopies() const { return copies_; }
    std::uint64_t materialsVersion() const { return materialsVersion_; }

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;

private:
    void MakeCopies();

    bool enabled_ = true;
    Bounds bounds_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_; // per slot: this renderer's copy
    int copies_ = 0;
    std::uint64_t materialsVersion_ = 0;
};

class MeshRenderer : public Renderer {};
class SkinnedMeshRenderer : public Renderer {};
class ParticleSystemRenderer : public Renderer {};

// Trails remember their points; Clear drops them. Only the clears are recorded.
class TrailRenderer : public Renderer {
public:
    void Clear() { ++clears_; }
    int clearCount() const { return clears_; }
    float time = 5.0f;

private:
    int clears_ = 0;
};

} // namespace eng
