#pragma once
// Render-texture stand-in: a size, a format and a pixel buffer that a camera render clears to its background
// colour.
// - Main thread only. Held by std::shared_ptr.
// - GetTemporary/ReleaseTemporary are counted in the current host, so a test sees a leak as a non-zero
//   temporaryCount(); releasing one that is not a temporary, or twice, changes nothing.
// - Create/Release only flip IsCreated() and count; the buffer exists from construction.
// - active() is the target GL::Clear writes and reads come from (ReadPixels); null is the screen.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"

namespace eng {

enum class RenderTextureFormat : int { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, R8 = 16 };

struct RenderTextureDescriptor {
    int width = 1;
    int height = 1;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int depthBufferBits = 0;
    int msaaSamples = 1;
    bool useMipMap = false;
};

class RenderTexture : public Object {
public:
    RenderTexture(int width, int height, int depth = 24,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    explicit RenderTexture(const RenderTextureDescriptor& d);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    RenderTextureDescriptor descriptor() const;
    bool isTemporary() const { return temporary_; }

    bool Create();
    void Release();
    bool IsCreated() const { return created_; }
    int releaseCount() const { return releases_; }
    // Marks the contents as not needed (a temporary reused without a clear).
    void DiscardContents() { ++discards_; }
    int discardCount() const { return discards_; }

    // Fills every pixel (a camera's clear).
    void Clear(Color c);
    Color32 GetPixel32(int x, int y) const; // clamped coordinates
    // Copies `o`'s pixels, scaled by nearest sample when the sizes differ.
    void CopyPixelsFrom(const RenderTexture& o);
    int renderCount() const { return renders_; }
    void CountRender() { ++renders_; }

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::Default);
    static std::shared_ptr<RenderTexture> GetTemporary(const RenderTextureDescriptor& d);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
    static int temporaryCount();
    // Temporaries taken in this host so far (released or not).
    static int temporariesTaken();

    static std::shared_ptr<RenderTexture> active();
    static void SetActive(std::shared_ptr<RenderTexture> rt);

private:
    int width_;
    int height_;
    int depth_;
    RenderTextureFormat format_ = RenderTextureFormat::Default;
    bool useMipMap_ = false;
    int msaa_ = 1;
    bool temporary_ = false;
    bool created_ = false;
    int releases_ = 0;
    int discards_ = 0;
    int renders_ = 0;
    std::vector<Color32> pixels_; // empty until first written: all transparent black
};

} // namespace eng
