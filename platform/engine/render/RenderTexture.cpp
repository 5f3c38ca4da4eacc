/*
 * Models render targets as a lazily filled pixel buffer plus bookkeeping. Clear and CopyPixelsFrom
 * write the buffer and GetPixel32 reads it, treating an empty one as transparent black.
 * Temporaries are ordinary shared textures with a flag, which ties GetTemporary and
 * ReleaseTemporary to the counters in the current host.
 */
#include "platform/engine/render/RenderTexture.h"

#include <algorithm>

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
// temporaries goes up and down with take and release, while taken only grows. active is an owning
// pointer, so the active target stays alive until another one or null is set.
struct RenderTextureState : HostExtensionBase {
    int temporaries = 0;
    int taken = 0;
    std::shared_ptr<RenderTexture> active;
};
RenderTextureState& State() { return Host::Current().Extension<RenderTextureState>(); }
} // namespace

// Sizes are at least 1, so 0 x -5 becomes 1 x 1. The coordinate clamps and the divisions in
// CopyPixelsFrom rely on this.
RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), depth_(depth), format_(format) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& d)
    : RenderTexture(d.width, d.height, d.depthBufferBits, d.colorFormat) {
    useMipMap_ = d.useMipMap;
    msaa_ = std::max(d.msaaSamples, 1);
}

RenderTextureDescriptor RenderTexture::descriptor() const {
    RenderTextureDescriptor d;
    d.width = width_;
    d.height = height_;
    d.colorFormat = format_;
    d.depthBufferBits = depth_;
    d.msaaSamples = msaa_;
    d.useMipMap = useMipMap_;
    return d;
}

bool RenderTexture::Create() {
    created_ = true;
    return true;
}

// Counts only a release that follows a creation; the pixels are kept.
void RenderTexture::Release() {
    if (created_) {
        created_ = false;
        ++releases_;
    }
}

void RenderTexture::Clear(Color c) {
    // Widened before multiplying, so that a large size does not overflow int.
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32(c));
}

Color32 RenderTexture::GetPixel32(int x, int y) const {
    // At width 4, x = -3 reads column 0 and x = 10 reads column 3.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    if (pixels_.empty()) {
        return Color32{0, 0, 0, 0};
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// An unwritten source leaves this texture unwritten too, so both read as transparent black.
void RenderTexture::CopyPixelsFrom(const RenderTexture& o) {
    if (o.pixels_.empty()) {
        pixels_.clear();
        return;
    }
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        // Going from 4 rows to 2, row 1 samples row 2; from 2 rows to 4, row 3 samples row 1. As y
        // stays below height_, sy stays below o.height_.
        const int sy = static_cast<int>(static_cast<long long>(y) * o.height_ / height_);
        for (int x = 0; x < width_; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * o.width_ / width_);
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
                o.GetPixel32(sx, sy);
        }
    }
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    auto rt = std::make_shared<RenderTexture>(width, height, depth, format);
    rt->temporary_ = true;
    rt->created_ = true;
    auto& s = State();
    ++s.temporaries;
    ++s.taken;
    return rt;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& d) {
    // The other overload does the counting, so the texture is counted once.
    auto rt = GetTemporary(d.width, d.height, d.depthBufferBits, d.colorFormat);
    rt->useMipMap_ = d.useMipMap;
    rt->msaa_ = std::max(d.msaaSamples, 1);
    return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    if (rt && rt->temporary_) {
        // Clearing the flag is what makes a second release do nothing. Other holders of the
        // pointer can go on using the texture.
        rt->temporary_ = false;
        --State().temporaries;
    }
}

int RenderTexture::temporaryCount() { return State().temporaries; }
int RenderTexture::temporariesTaken() { return State().taken; }
std::shared_ptr<RenderTexture> RenderTexture::active() { return State().active; }
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> rt) { State().active = std::move(rt); }

} // namespace eng
