/*
 * Fills a shared tooltip config and opens the common tooltip with it; a missing rect transform,
 * app, game manager or camera only leaves the matching field at its default, and the tooltip still
 * opens.
 */
#include "game/ui/ItemTooltip.h"

#include <memory>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn::ui {

void OpenTooltipBeside(eng::SceneObject& item, std::string message) {
    auto config = std::make_shared<orn::CommonTooltipLogic::Config>();
    config->alignment = orn::CommonTooltipLogic::Alignment::Horizontal;
    config->message = std::move(message);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(item.transform())) {
        const eng::Rect r = rt->rect();
        // Half of each side: an item 200 wide and 80 high gives the offset {100, 40}.
        config->offset = {r.width / 2.0f, r.height / 2.0f};
    }
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr) {
        // Only x and y of the projected point are kept.
        const eng::Vector3 p = cam->WorldToScreenPoint(item.transform()->position());
        config->screenPoint = {p.x, p.y};
    }
    orn::CommonTooltipLogic::Open(config);
}

} // namespace skarn::ui
