#pragma once
// The render record: every full-texture pass, renderer draw and clear, in call order. Nothing is drawn; a
// blit copies the source's pixels so reads of the destination see them.
// - Main thread only; the record lives in the current host and grows until ClearRecords.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render/RenderTexture.h"

namespace eng {

class Material;
class Renderer;

struct RenderOp {
    enum class Kind { Blit, Draw, Clear };
    Kind kind = Kind::Blit;
    std::string effect; // the material's name, an image effect's name, or "copy"
    int pass = -1;      // -1: every pass
    std::shared_ptr<RenderTexture> source;
    std::shared_ptr<RenderTexture> destination; // null: the screen
    const Renderer* renderer = nullptr;         // draws only; for identity, never dereferenced
    int submesh = 0;
};

class Graphics {
public:
    static void Blit(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTexture>& dest);
    static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& dest,
                     const Material* material, int pass = -1);
    // A blit recorded under `effect` (the image effects' own passes).
    static void BlitAs(const std::string& effect, const std::shared_ptr<RenderTexture>& source,
                       const std::shared_ptr<RenderTexture>& dest);

    static void Record(RenderOp op);
    static const std::vector<RenderOp>& records();
    static void ClearRecords();
};

} // namespace eng
