#pragma once
// Layers (32, by name) and tags of the current host. Built in: layers 0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water", 5 "UI"; tags "Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera",
// "Player", "GameController". Main thread only.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

class LayerMask {
public:
    static int NameToLayer(std::string_view name); // -1 when unknown
    static std::string LayerToName(int layer);     // "" when unnamed
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    // Names a user layer (8..31); false when the index is out of range.
    static bool SetLayerName(int layer, std::string_view name);
};

class Tags {
public:
    static bool Exists(std::string_view tag);
    static void Add(std::string_view tag);
};

} // namespace eng
