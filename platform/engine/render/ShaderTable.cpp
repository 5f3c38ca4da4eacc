// The shaders the game ships, by name: their queues, "RenderType" tags and typed properties. Each feature
// that draws with a shader of its own adds its line here.
#include <vector>

#include "platform/engine/render/Shader.h"

namespace eng {

const std::vector<ShaderDecl>& ShippedShaders() {
    using T = ShaderPropertyType;
    static const std::vector<ShaderDecl> table = {
        {PLAIN_COLOR_SHADER, 2000, "Opaque", {{"_Color", T::Color}}},
        // An actor's outline mesh while outlined: its colour and width.
        {"Orn/StandardOutline", 2000, "Opaque",
         {{"_Color", T::Color}, {"_MainTex", T::Texture}, {"_OutlineColor", T::Color}, {"_Outline", T::Range}}},
        // The aiming guide's ground indicators: tints, a drawn share of a ray and boxes cut out of a sector.
        {AIM_INDICATOR_SHADER,
         3000,
         "Transparent",
         {{"_TintColor", T::Color},
          {"_node_8848", T::Color},
          {"_MainTex", T::Texture},
          {"_ratio", T::Float},
          {"_Ori", T::FloatArray},
          {"_Matrix", T::MatrixArray},
          {"_NumMatrix", T::Int}}},
    };
    return table;
}

} // namespace eng
