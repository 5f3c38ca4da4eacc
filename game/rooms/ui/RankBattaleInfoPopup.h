#pragma once
// The ranked ladder popup "ui_rank_battle_info_popup" on "ui_popup": the configuration's description and
// one row per tier (name, badge, point range), the player's current tier in the marked row style.
// - Rows are built once, when the root has loaded; the plain styles alternate by list index.
// - Each Open makes a new frame, destroyed on close. Without a configuration: an empty description and no
//   rows (one error). Without rank data no row is marked.
// - Main thread only.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class RankBattaleInfoPopup : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_rank_battle_info_popup";
    static constexpr const char* LAYER = "ui_popup";

    static void Open();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

private:
    void BuildRows();
    eng::Weak<eng::Button> closeButton;
    eng::Weak<eng::SceneObject> contentRT;
    eng::Weak<eng::Text> desc;
    eng::Weak<eng::SceneObject> row0, row1, row2;
};

} // namespace skarn
