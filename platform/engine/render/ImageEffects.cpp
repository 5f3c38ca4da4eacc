/*
 * Forwards image effects to Graphics: a handler call becomes a plain copy recorded under the name
 * its subclass returns, so effect settings do not alter the pixels.
 */
#include "platform/engine/render/ImageEffects.h"

namespace eng {

void ImageEffects::Record(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> destination,
                          const Material* material) {
    Graphics::Blit(source, destination, material, -1);
}

void ImageEffectBase::OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                                    const std::shared_ptr<RenderTexture>& destination) {
    Graphics::BlitAs(effectName(), source, destination);
}

} // namespace eng
