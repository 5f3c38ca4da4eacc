/*
 * Switches a material between opaque and transparent drawing; both directions write the same
 * settings, so one replaces the other. The offset counts only when transparent: 5 gives queue
 * 3005, while opaque stays at 2000.
 */
#include "game/battle/render/MaterialRenderState.h"

#include "platform/engine/render/Material.h"

namespace skarn {

void SetMaterialRenderState(eng::Material& m, bool transparent, std::int32_t queueOffset) {
    m.SetOverrideTag("RenderType", transparent ? "Transparent" : "Opaque");
    m.SetRenderQueue(transparent ? 3000 + queueOffset : 2000);
    if (m.HasProperty("MySrcMode")) m.SetInt("MySrcMode", transparent ? 5 : 1);
    if (m.HasProperty("MyDstMode")) m.SetInt("MyDstMode", transparent ? 10 : 0);
    if (m.HasProperty("_ZWrite")) m.SetFloat("_ZWrite", transparent ? 0.0f : 1.0f);
}

} // namespace skarn
