/*
 * Builds the home screens' small parts in code, as builders that fill an empty root object with
 * children and components. Register puts the builders into the built-in catalogue under their
 * prefab names, and nothing is built until a builder is run on a root.
 */
#include "game/home/HomeTemplates.h"

#include <memory>
#include <string_view>

#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "game/home/CarCollectionItem.h"
#include "game/home/SeqImgItem.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

// Creates the object under its parent and gives it a RectTransform, so the graphics added by the
// caller have a layout rectangle.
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
        // The transform is read again, because adding the RectTransform above changes what the
        // root returns.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform()))
            rt->SetSizeDelta({120.0f, 120.0f});
        Child(root, "carImg").AddComponent<eng::Image>();
        Child(root, "lockImg").AddComponent<eng::Image>();
        Child(root, "level").AddComponent<eng::Text>();
        // Created after the images and the text, so that the button lies over them and takes the
        // press.
        eng::SceneObject& b = Child(root, "pressBtn");
        b.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(b.AddComponent<eng::Image>());
        auto* item = root.AddComponent<CarCollectionItem>();
        // Each run of the builder makes a material of its own, so cells do not share one.
        item->greyMaterial = std::make_shared<eng::Material>(eng::Shader::Create("ui_grey", {}));
    };
}

eng::TemplateBuilder HomeTemplates::SequenceImage() {
    return [](eng::SceneObject& root) {
        orn::tmpl::Root(root);
        eng::SceneObject& c = orn::tmpl::At(root, "seq_img_container");
        if (auto* rt = dynamic_cast<eng::RectTransform*>(c.transform())) {
            // Anchors from 0 to 1 on both axes tie the container to the corners of its parent, so
            // it follows the parent's size.
            rt->SetAnchorMin({0.0f, 0.0f});
            rt->SetAnchorMax({1.0f, 1.0f});
        }
    };
}

eng::TemplateBuilder HomeTemplates::SeqImgItemTpl() {
    return [](eng::SceneObject& root) {
        orn::tmpl::Root(root);
        if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform())) rt->SetSizeDelta({64.0f, 64.0f});
        root.AddComponent<eng::Image>();
        root.AddComponent<orn::OrnSequenceImage>();
        auto* tween = root.AddComponent<eng::TweenPosition>();
        tween->method = eng::TweenMethod::EaseIn;
        // Left disabled, so a new flier stays put until its move is set up and the tween is
        // enabled.
        tween->SetEnabled(false);
        root.AddComponent<SeqImgItem>();
    };
}

void HomeTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // Each name is checked by itself, so a template registered earlier under one name stays while
    // the other two are still added. A repeated call finds all three and adds nothing.
    if (!cat->Has(CAR_COLLECTION_ITEM)) cat->Add(CAR_COLLECTION_ITEM, CarCollectionCell());
    if (!cat->Has(SEQUENCE_IMAGE)) cat->Add(SEQUENCE_IMAGE, SequenceImage());
    if (!cat->Has(SEQ_IMG_ITEM)) cat->Add(SEQ_IMG_ITEM, SeqImgItemTpl());
}

} // namespace skarn
