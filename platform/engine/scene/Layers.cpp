/*
 * Looks up and edits the layer names and tag list held by the current host, so each host has its
 * own set.
 */
#include "platform/engine/scene/Layers.h"

#include <algorithm>
#include "platform/engine/host/HostImpl.h"

namespace eng {

int LayerMask::NameToLayer(std::string_view name)
{
    // Unnamed layers read as empty strings, so an empty name would otherwise match the first of
    // them.
    if (name.empty())
        return -1;
    HostImpl& I = CurrentImpl();
    for (int i = 0; i < 32; ++i)
        if (I.layerNames[i] == name)
            return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer)
{
    if (layer < 0 || layer > 31)
        return {};
    return CurrentImpl().layerNames[layer];
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names)
{
    std::uint32_t m = 0;
    // Unknown names add no bit. "Water" and "UI", layers 4 and 5 by default, give 16 + 32 = 48.
    for (std::string_view n : names)
        if (int l = NameToLayer(n); l >= 0)
            m |= 1u << l;
    return m;
}

bool LayerMask::SetLayerName(int layer, std::string_view name)
{
    // Layers 0 to 7 cannot be renamed here.
    if (layer < 8 || layer > 31)
        return false;
    CurrentImpl().layerNames[layer] = name;
    return true;
}

bool Tags::Exists(std::string_view tag)
{
    auto& t = CurrentImpl().tags;
    return std::find(t.begin(), t.end(), tag) != t.end();
}

void Tags::Add(std::string_view tag)
{
    if (!tag.empty() && !Exists(tag))
        CurrentImpl().tags.emplace_back(tag);
}

} // namespace eng
