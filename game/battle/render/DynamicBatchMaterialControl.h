#pragma once
// Keeps each renderer's shared materials and one copy of each for changes, and switches the renderers between
// the two sets: the shared ones batch with every other user, the copies take per-object values.
// - Main thread only. Renderers are held weakly: one that is gone is skipped.
// - Copies are made once, at construction; SetFloat writes them whether in use or not.
// - Shared by the transparency and field controls of one actor (std::shared_ptr). Destroy puts the shared
//   materials back and drops the copies; later calls do nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class Renderer;
} // namespace eng

namespace skarn {

class DynamicBatchMaterialControl : public eng::Tracked {
public:
    explicit DynamicBatchMaterialControl(const std::vector<eng::Renderer*>& renderers);
    ~DynamicBatchMaterialControl() override;
    DynamicBatchMaterialControl(const DynamicBatchMaterialControl&) = delete;
    DynamicBatchMaterialControl& operator=(const DynamicBatchMaterialControl&) = delete;

    std::size_t Count() const { return entries_.size(); }
    eng::Renderer* RendererAt(std::size_t i) const;
    const std::vector<std::shared_ptr<eng::Material>>& SharedMaterials(std::size_t i) const;
    const std::vector<std::shared_ptr<eng::Material>>& CopyMaterials(std::size_t i) const;

    void UseCopies(bool copies);
    bool UsingCopies() const { return usingCopies_; }
    void SetFloat(const std::string& field, float v);
    void Destroy();
    bool Destroyed() const { return destroyed_; }

private:
    struct Entry {
        eng::Weak<eng::Renderer> renderer;
        std::vector<std::shared_ptr<eng::Material>> shared;
        std::vector<std::shared_ptr<eng::Material>> copies;
    };
    std::vector<Entry> entries_;
    bool usingCopies_ = false;
    bool destroyed_ = false;
};

} // namespace skarn
