/*
 * Gives each renderer its own material copies, which can be changed without touching the shared
 * materials. The constructor records both sets, SetFloat writes only the copies, and UseCopies
 * decides which set the renderers show. Destroy returns them to the shared set, after which
 * switching and writing have no effect.
 */
#include "game/battle/render/DynamicBatchMaterialControl.h"

#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"

namespace skarn {

DynamicBatchMaterialControl::DynamicBatchMaterialControl(const std::vector<eng::Renderer*>& renderers) {
    entries_.reserve(renderers.size());
    for (eng::Renderer* r : renderers) {
        if (r == nullptr) continue;
        Entry e;
        e.renderer = r;
        e.shared = r->sharedMaterials();
        e.copies.reserve(e.shared.size());
        // An empty material slot gets an empty copy, so a slot index means the same in both sets.
        for (const auto& m : e.shared) e.copies.push_back(m ? std::make_shared<eng::Material>(*m) : nullptr);
        entries_.push_back(std::move(e));
    }
}

DynamicBatchMaterialControl::~DynamicBatchMaterialControl() = default;

eng::Renderer* DynamicBatchMaterialControl::RendererAt(std::size_t i) const {
    return i < entries_.size() ? entries_[i].renderer.Get() : nullptr;
}

const std::vector<std::shared_ptr<eng::Material>>& DynamicBatchMaterialControl::SharedMaterials(std::size_t i) const {
    // A bad index throws std::out_of_range here, whereas RendererAt returns null for one.
    return entries_.at(i).shared;
}

const std::vector<std::shared_ptr<eng::Material>>& DynamicBatchMaterialControl::CopyMaterials(std::size_t i) const {
    return entries_.at(i).copies;
}

void DynamicBatchMaterialControl::UseCopies(bool copies) {
    if (destroyed_) return;
    usingCopies_ = copies;
    // Per renderer: another control sharing these maps may have switched some already.
    for (const auto& e : entries_) {
        eng::Renderer* r = e.renderer.Get();
        const auto& want = copies ? e.copies : e.shared;
        if (r != nullptr && r->sharedMaterials() != want) r->SetSharedMaterials(want);
    }
}

void DynamicBatchMaterialControl::SetFloat(const std::string& field, float v) {
    if (destroyed_) return;
    for (const auto& e : entries_) {
        for (const auto& m : e.copies) {
            if (m) m->SetFloat(field, v);
        }
    }
}

void DynamicBatchMaterialControl::Destroy() {
    if (destroyed_) return;
    // Must come before destroyed_ is set, since UseCopies returns early once it is. The copies are
    // dropped only after the renderers have been switched away from them.
    UseCopies(false);
    destroyed_ = true;
    for (auto& e : entries_) e.copies.clear();
}

} // namespace skarn
