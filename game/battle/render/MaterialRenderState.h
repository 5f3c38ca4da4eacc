#pragma once
// The opaque and transparent render states of a fading material: the "RenderType" tag, the queue (3000 +
// offset, or 2000) and, where the material has them, the blend modes "MySrcMode" / "MyDstMode" and
// "_ZWrite". Main thread only.
#include <cstdint>

namespace eng {
class Material;
}

namespace skarn {

void SetMaterialRenderState(eng::Material& m, bool transparent, std::int32_t queueOffset);

} // namespace skarn
