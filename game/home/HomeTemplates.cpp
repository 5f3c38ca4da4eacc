#include "game/home/HomeTemplates.h"

#include <memory>
#include <string_view>

#include "framework/ui/widget/OrnButtons.h"
#include "game/home/CarCollectionItem.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

eng::SceneObject& Child(eng::SceneObject& parent, std::string_view name) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent.transform());
    o->AddComponent<eng::RectTransform>();
    return *o;
}

} // namespace

eng::TemplateBuilder HomeTemplates::CarCollectionCell() {
    return [](eng::SceneObject& root) {
        if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr)
            root.AddComponent<eng::RectTransform>();
        if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform()))
            rt->SetSizeDelta({120.0f, 120.0f});
        Child(root, "carImg").AddComponent<eng::Image>();
        Child(root, "lockImg").AddComponent<eng::Image>();
        Child(root, "level").AddComponent<eng::Text>();
        eng::SceneObject& b = Child(root, "pressBtn");
        b.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(b.AddComponent<eng::Image>());
        auto* item = root.AddComponent<CarCollectionItem>();
        item->greyMaterial = std::make_shared<eng::Material>(eng::Shader::Create("ui_grey", {}));
    };
}

void HomeTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    if (!cat->Has(CAR_COLLECTION_ITEM)) cat->Add(CAR_COLLECTION_ITEM, CarCollectionCell());
}

} // namespace skarn
