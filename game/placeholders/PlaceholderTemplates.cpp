#include "game/placeholders/PlaceholderTemplates.h"

#include "game/ui/LoadingFrameLogic.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

void RegisterPlaceholderTemplates() {
    auto cat = eng::TemplateCatalog::Builtin();
    const std::string name = std::string(ReconnStageFrameLogic::RES_ID) + ".prefab";
    if (cat->Has(name)) return;
    cat->Add(name, [](eng::SceneObject& root) {
        if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr)
            root.AddComponent<eng::RectTransform>();
    });
}

} // namespace skarn
