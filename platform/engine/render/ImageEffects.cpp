#include "platform/engine/render/ImageEffects.h"

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
struct ImageEffectsState : HostExtensionBase {
    std::vector<ImageEffects::Blit> records;
};
ImageEffectsState& State() { return Host::Current().Extension<ImageEffectsState>(); }
} // namespace

void ImageEffects::Record(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> destination,
                          const Material* material) {
    State().records.push_back(Blit{material ? material->name() : "copy", std::move(source), std::move(destination)});
}

const std::vector<ImageEffects::Blit>& ImageEffects::records() { return State().records; }
void ImageEffects::ClearRecords() { State().records.clear(); }

} // namespace eng
