#pragma once
// Image effects and blits, recorded: what a camera's post-processing would draw, in call order.
// - Main thread only; the record lives in the current host.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render/Material.h"
#include "platform/engine/render/RenderTexture.h"

namespace eng {

class ImageEffects {
public:
    struct Blit {
        std::string effect; // the material's name, or "copy" without one
        std::shared_ptr<RenderTexture> source;
        std::shared_ptr<RenderTexture> destination; // null: the screen
    };
    static void Record(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> destination,
                       const Material* material);
    static const std::vector<Blit>& records();
    static void ClearRecords();
};

} // namespace eng
