/*
 * Reads the font sizes of the debug styles from a built-in JSON asset and enlarges some of them
 * for tall screens. LoadAsset gives the sizes as designed; Load takes such a skin and scales it
 * once.
 */
#include "game/services/DebugPanelSkin.h"

#include <nlohmann/json.hpp>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/camera/Screen.h"

namespace skarn {

DebugPanelSkin DebugPanelSkin::LoadAsset() {
    DebugPanelSkin skin;
    orn::TextAsset* asset = orn::BuiltinText::Load(ASSET_PATH);
    if (asset == nullptr) {
        orn::Logger::LogError("no debug panel skin:{0}", ASSET_PATH);
        return skin;
    }
    // Parsing with exceptions off turns malformed text into a value that is no object, so the
    // check below catches it. The parsed tree has its own storage, so the asset can be unloaded
    // right after.
    nlohmann::json j = nlohmann::json::parse(asset->text, nullptr, false);
    orn::BuiltinText::Unload(ASSET_PATH);
    if (!j.is_object()) {
        orn::Logger::LogError("bad debug panel skin:{0}", ASSET_PATH);
        return skin;
    }
    for (eng::GuiStyle* s :
         {&skin.Panel, &skin.Button, &skin.ToolbarButton, &skin.Text, &skin.ConsoleLog, &skin.StatsText,
          &skin.StatsPanel, &skin.StatsButton, &skin.ToggleOn, &skin.ToggleOff}) {
        // Styles are matched by their name. A missing entry or a size that is not an integer, such
        // as 12.5, leaves the default.
        auto it = j.find(s->name);
        if (it != j.end() && it->is_object()) {
            auto fs = it->find("fontSize");
            if (fs != it->end() && fs->is_number_integer()) s->fontSize = fs->get<int>();
        }
    }
    return skin;
}

DebugPanelSkin DebugPanelSkin::Load() {
    DebugPanelSkin copy = LoadAsset();
    copy.AdoptFontSizeToScreenResolution();
    return copy;
}

void DebugPanelSkin::AdoptFontSizeToScreenResolution() {
    // Scaling multiplies the present size, so a second call on the same skin enlarges it again.
    for (eng::GuiStyle* s : {&Text, &ConsoleLog, &StatsButton, &ToggleOn, &ToggleOff})
        AdoptStyleToScreenResolution(*s);
}

void DebugPanelSkin::AdoptStyleToScreenResolution(eng::GuiStyle& style) {
    const int h = eng::Screen::height();
    // Sizes only ever grow. At a height of 1080 the factor is 1.40625, so size 16 becomes 22.5 and
    // is cut to 22; at 768 or less it stays 16.
    if (static_cast<float>(h) <= REFERENCE_HEIGHT) return;
    style.fontSize =
        static_cast<int>(static_cast<float>(h) / REFERENCE_HEIGHT * static_cast<float>(style.fontSize));
}

} // namespace skarn
