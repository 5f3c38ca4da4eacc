#pragma once
// Render-texture stand-in: a size and a pixel buffer that a camera render clears to its background colour.
// - Main thread only. Held by std::shared_ptr.
// - GetTemporary/ReleaseTemporary are counted in the current host, so a test sees a leak as a non-zero
//   temporaryCount(); releasing one that is not a temporary, or twice, changes nothing.
// - active() is the texture reads come from (ReadPixels); null is the screen.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"

namespace eng {

class RenderTexture : public Object {
public:
    RenderTexture(int width, int height, int depth = 24);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }

    // Fills every pixel (a camera's clear).
    void Clear(Color c);
    Color32 GetPixel32(int x, int y) const; // clamped coordinates
    int renderCount() const { return renders_; }
    void CountRender() { ++renders_; }

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
    static int temporaryCount();

    static std::shared_ptr<RenderTexture> active();
    static void SetActive(std::shared_ptr<RenderTexture> rt);

private:
    int width_;
    int height_;
    int depth_;
    bool temporary_ = false;
    int renders_ = 0;
    std::vector<Color32> pixels_;
};

} // namespace eng
