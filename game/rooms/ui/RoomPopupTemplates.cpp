// The shipped layouts of the game-mode popup and the ranked ladder popup (declared in RoomTemplates.h).
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/services/Timer.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::Child;
using orn::tmpl::Path;

void TextAt(eng::SceneObject& parent, std::string_view path) {
    Path(parent, path).AddComponent<eng::Text>();
}

void ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 at = {}) {
    eng::SceneObject& o = Path(parent, path);
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<eng::Button>()->SetTargetGraphic(img);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) rt->SetAnchoredPosition(at);
}

void TimerAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = Path(parent, path);
    auto* text = o.AddComponent<eng::Text>();
    o.AddComponent<Timer>()->timeText = text;
}

using orn::tmpl::Root;

} // namespace

eng::TemplateBuilder RoomTemplates::GameModePopup() {
    return [](eng::SceneObject& root) {
        Root(root);
        Path(root, "Title/Icon").AddComponent<orn::OrnImage>();
        TextAt(root, "Title/Text");
        TextAt(root, "DescText");
        TimerAt(root, "TimerContainer/Timer");
        TimerAt(root, "Timer");
        ButtonAt(root, "Buttons/Practice", {-150.0f, -200.0f});
        ButtonAt(root, "Buttons/Battle", {150.0f, -200.0f});
    };
}

eng::TemplateBuilder RoomTemplates::RankBattleInfoPopup() {
    return [](eng::SceneObject& root) {
        Root(root);
        ButtonAt(root, "Title/CloseButton");
        eng::SceneObject& content = Path(root, "Body/Scroll View/Viewport/Content");
        TextAt(content, "TextWrapper/Text");
        for (std::string_view name : {"Row0", "Row1", "Row2"}) {
            eng::SceneObject& row = Child(content, name, false);
            TextAt(row, "Rank");
            Path(row, "Badge").AddComponent<orn::OrnImage>();
            TextAt(row, "Score");
        }
    };
}

} // namespace skarn
