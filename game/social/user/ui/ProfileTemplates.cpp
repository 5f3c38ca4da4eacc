#include "game/social/user/ui/ProfileTemplates.h"

#include <string>

#include "framework/ui/images/OrnImage.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

void AddButton(eng::Tpl& t, const std::string& path) {
    t.Child(path, eng::Image{}, eng::Button{}).Child(path + "/IconText/Text", eng::Text{});
}

void Stretch(eng::SceneObject& o) {
    auto* rt = dynamic_cast<eng::RectTransform*>(o.transform());
    if (rt == nullptr) return;
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
}

} // namespace

eng::Tpl ProfileTemplates::PlayerProfile() {
    eng::Tpl t(PlayerProfileLogic::RES_ID);
    t.Root();
    // First child, so it lies behind the card: a tap beside the card closes it.
    t.Child("Mask", eng::Image{}, eng::Button{});
    t.Child("Top/Portrait")
        .Child("Top/Level", eng::Text{})
        .Child("Top/Player/NickName", eng::Text{})
        .Child("Top/Player/CountryFlag", orn::OrnPoolImage{})
        .Child("Top/PlayerAID", eng::Text{})
        .Child("Top/Alliance/Text", eng::Text{})
        .Child("Top/Like/Text", eng::Text{});
    for (const char* b : {"Top/BlockUser", "Top/UnblockUser", "Bottom/PrivateMessage", "Bottom/AddFriend",
                          "Bottom/DeleteFriend", "Bottom/CheckWholeProfile", "Bottom/Like", "Bottom/PayLike"})
        AddButton(t, b);
    t.Child("Bottom/heart_anim", eng::Image{}, eng::TweenAlpha{}, eng::TweenPosition{});
    t.With([](eng::SceneObject& root) {
        Stretch(*eng::Tpl::Ensure(root, "Mask"));
        PlayerPortrait::Attach(*eng::Tpl::Ensure(root, "Top/Portrait"), true);
        eng::SceneObject* heart = eng::Tpl::Ensure(root, "Bottom/heart_anim");
        auto* alpha = heart->GetComponent<eng::TweenAlpha>();
        alpha->from = 1.0f;
        alpha->to = 0.0f;
        alpha->duration = 1.0f;
        alpha->SetEnabled(false);
        auto* pos = heart->GetComponent<eng::TweenPosition>();
        pos->to = {0.0f, 120.0f, 0.0f};
        pos->duration = 1.0f;
        pos->SetEnabled(false);
        heart->SetActive(false);
    });
    return t;
}

void ProfileTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    for (const eng::Tpl& t : {PlayerProfile()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace skarn
