/*
 * Manages a renderer's material slots, shared at first and replaced by private copies on demand.
 * owned_ runs parallel to materials_ and tells MakeCopies which slots are already private, so each
 * change to the array must keep the two the same length.
 */
#include "platform/engine/render/Renderer.h"

namespace eng {

Renderer::Renderer(const Renderer& o)
    : Component(o), shadowCastingMode(o.shadowCastingMode), receiveShadows(o.receiveShadows),
      sortingOrder(o.sortingOrder), enabled_(o.enabled_), bounds_(o.bounds_), materials_(o.materials_),
      owned_(o.materials_.size(), false) {}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

// Touches slot 0 only; further slots keep their materials and any copies.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    ++materialsVersion_;
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        owned_.push_back(false);
    } else {
        materials_.front() = std::move(m);
        owned_.front() = false;
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
    ++materialsVersion_;
    materials_ = std::move(ms);
    owned_.assign(materials_.size(), false);
}

void Renderer::MakeCopies() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        // Empty slots are skipped and stay unowned, so a material set there later is still copied
        // on access.
        if (!owned_[i] && materials_[i]) {
            auto copy = std::make_shared<Material>(*materials_[i]);
            copy->SetName(materials_[i]->name() + " (Instance)");
            materials_[i] = std::move(copy);
            owned_[i] = true;
            ++copies_;
            ++materialsVersion_;
        }
    }
}

// Copies the materials of all slots, though only the first is returned.
std::shared_ptr<Material> Renderer::material() {
    MakeCopies();
    return sharedMaterial();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    MakeCopies();
    return materials_;
}

} // namespace eng
