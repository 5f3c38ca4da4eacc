#include "platform/engine/render/RenderTexture.h"

#include <algorithm>

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
struct RenderTextureState : HostExtensionBase {
    int temporaries = 0;
    std::shared_ptr<RenderTexture> active;
};
RenderTextureState& State() { return Host::Current().Extension<RenderTextureState>(); }
} // namespace

RenderTexture::RenderTexture(int width, int height, int depth)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), depth_(depth),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0}) {}

void RenderTexture::Clear(Color c) { std::fill(pixels_.begin(), pixels_.end(), Color32(c)); }

Color32 RenderTexture::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
    auto rt = std::make_shared<RenderTexture>(width, height, depth);
    rt->temporary_ = true;
    ++State().temporaries;
    return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    if (rt && rt->temporary_) {
        rt->temporary_ = false;
        --State().temporaries;
    }
}

int RenderTexture::temporaryCount() { return State().temporaries; }
std::shared_ptr<RenderTexture> RenderTexture::active() { return State().active; }
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> rt) { State().active = std::move(rt); }

} // namespace eng
