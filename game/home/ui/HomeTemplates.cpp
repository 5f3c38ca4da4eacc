/*
 * Supplies the templates, animator scripts, scene description and material loader that the
 * showroom and garage screens are built from. Register first hooks up the camera component and the
 * material kind, then fills the built-in catalog and keeps any entry already there. Trees are
 * described either by plain builder functions or through eng::Tpl, and the animator scripts are
 * generated from tables of names. Names and Register both read the avatar, chest and effect lists,
 * so an entry added there reaches both; a template added singly has to be written into each.
 */
#include "game/home/ui/HomeTemplates.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/garage/ui/BlueprintConfirmDialogLogic.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/garage/ui/GarageTemplates.h"
#include "game/garage/ui/SeqImgItem.h"
#include "game/garage/ui/ShowTankFrameLogic.h"
#include "game/garage/ui/TankSkillInfoItem.h"
#include "game/garage/ui/TankUpgradeFrameLogic.h"
#include "game/store/ui/StoreTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Tpl.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

using P = eng::AnimatorControllerParameterType;
using E = eng::AnimatorScript::Event;
using orn::tmpl::Param;

// Each name becomes a trigger and a state of the same name in AvatarScript, so a new animation
// needs only an entry here.
constexpr const char* kAvatarTriggers[] = {"fail",     "victory",      "idle",   "idle_01", "idle_02",
                                           "level_up", "select_roles", "rankup", "rankdown"};

// Shared by both showroom avatars. The renderer sits on a child and the animator on the root,
// where code that holds the avatar finds it directly.
void BuildAvatar(eng::SceneObject& root) {
    eng::SceneObject* body = eng::SceneObject::Create("body", root.transform());
    body->AddComponent<eng::SkinnedMeshRenderer>();
    root.AddComponent<eng::Animator>()->SetScript(HomeTemplates::AvatarScript());
}

} // namespace

namespace {

// Frame ids carry no suffix but catalog names do, so both Names and Register must go through this.
std::string FrameName(const char* id) {
    return std::string(id) + ".prefab";
}

eng::ShaderPropertyType PropertyType(const std::string& s) {
    if (s == "texture") return eng::ShaderPropertyType::Texture;
    if (s == "color") return eng::ShaderPropertyType::Color;
    // Anything unknown falls back to a float, including the empty string that stands for a value
    // that is not text.
    return eng::ShaderPropertyType::Float;
}

} // namespace

eng::TemplateBuilder HomeTemplates::SequenceImage() {
    return [](eng::SceneObject& root) {
        orn::tmpl::Root(root);
        eng::SceneObject& c = orn::tmpl::At(root, "seq_img_container");
        if (auto* rt = dynamic_cast<eng::RectTransform*>(c.transform())) {
            // Anchors at 0 and 1 make the container stretch with its parent, whatever the screen
            // size.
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
        // Starts disabled, so a new item stays where it is until other code sets up the tween and
        // enables it.
        tween->SetEnabled(false);
        root.AddComponent<SeqImgItem>();
    };
}

eng::TemplateBuilder HomeTemplates::ShowTankFrame() {
    eng::Tpl t(ShowTankFrameLogic::RES_ID);
    t.Root()
        .Child("btn_container/share", eng::Image{}, eng::Button{})
        .Child("btn_container/back", eng::Image{}, eng::Button{})
        .Child("title_container/title", eng::Text{})
        .Child("title_container/name_bg/tank_name", eng::Text{})
        .With([](eng::SceneObject& root) {
            // The animator goes on the container that the title and the tank name share, so one
            // clip moves both together.
            if (eng::SceneObject* title = eng::Tpl::Ensure(root, "title_container")) {
                auto s = std::make_shared<eng::AnimatorScript>();
                s->states.push_back({"show", 0.5f, false, "", {}});
                title->AddComponent<eng::Animator>()->SetScript(std::move(s));
            }
        });
    return t.Builder();
}

eng::TemplateBuilder HomeTemplates::BlueprintDialog() {
    eng::Tpl t(BlueprintConfirmDialogLogic::RES_ID);
    t.Root()
        .Child("Body/Redeemer/IconBG", eng::Image{})
        .Child("Body/Redeemer/IconBG/Icon", orn::OrnImage{})
        .Child("Body/Redeemer/Quantity", eng::Text{})
        .Child("BottomButtons/Cancel", eng::Image{}, eng::Button{})
        .Child("BottomButtons/Confirm", eng::Image{}, eng::Button{});
    return t.Builder();
}

std::vector<std::string> HomeTemplates::ShowroomAvatarNames() {
    return {"avatar_a_standing.prefab", "avatar_a_in_tank.prefab"};
}

std::vector<std::string> HomeTemplates::EffectNames() {
    return {"fx_p_NewTankUnlocked.prefab", "fx_p_TankSkillUpgrade.prefab"};
}

std::vector<std::string> HomeTemplates::MaterialNames() {
    return {"fx_m_TankLock.mat", "fx_m_SkillUpGrade_outline.mat"};
}

std::vector<std::string> HomeTemplates::Names() {
    std::vector<std::string> out;
    // The three functions have the same signature, so they can be looped over as pointers. Each
    // call returns a fresh vector that lives as long as the inner loop, which makes it fine to
    // move the strings out.
    for (auto* list : {&ShowroomAvatarNames, &StoreTemplates::ChestNames, &EffectNames})
        for (std::string& n : (*list)())
            out.push_back(std::move(n));
    out.push_back(SEQUENCE_IMAGE);
    out.push_back(SEQ_IMG_ITEM);
    out.push_back(FrameName(ShowTankFrameLogic::RES_ID));
    out.push_back(FrameName(BlueprintConfirmDialogLogic::RES_ID));
    for (std::string& n : GarageTemplates::GarageNames())
        out.push_back(std::move(n));
    return out;
}

// Expands a table of camera positions into parameters, states and transitions. "CarMid" yields the
// triggers "ToCarMid" and "ToCarMidInstant", the bool "CarMid", and the states "CarMid",
// "move_CarMid" and "jump_CarMid". "CarRight" has no instant move and gets no jump, so the four
// positions make eleven states and seven transitions.
std::shared_ptr<eng::AnimatorScript> HomeTemplates::CameraScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    struct Pos {
        const char* state;
        const char* move;
        const char* jump; // null: no instant move
    };
    const Pos positions[] = {{"CarMid", "ToCarMid", "ToCarMidInstant"},
                             {"CarRight", "ToCarRight", nullptr},
                             {"Avatar", "ToAvatar", "ToAvatarInstant"},
                             {"AvatarLeft", "ToAvatarLeft", "ToAvatarLeftInstant"}};
    for (const Pos& p : positions) {
        Param(*s, p.move, P::Trigger);
        if (p.jump) Param(*s, p.jump, P::Trigger);
        Param(*s, p.state, P::Bool);
    }
    for (const Pos& p : positions) {
        // The resting state loops and has no successor, so the camera stays there until a trigger
        // fires.
        s->states.push_back({p.state, 1.0f, true, "", {}});
        const std::string move = std::string("move_") + p.state;
        // Plays once, emits the end event at its last moment and then falls into the resting
        // state. The event is placed by time here, with -1 in the first field.
        s->states.push_back({move,
                             CAMERA_MOVE_SECONDS,
                             false,
                             p.state,
                             {E{-1, CAMERA_MOVE_SECONDS, "OnCameraAnimationEnd", {}}}});
        s->transitions.push_back({"", p.move, "", true, move});
        if (p.jump) {
            // An instant move lands on the first frame and still ends with the hook's event.
            const std::string jump = std::string("jump_") + p.state;
            // One frame long at 60 per second. The event is placed by the number 1 here, with -1
            // for the time, the opposite of the move above. Code waiting for the end of a camera
            // change therefore hears the same event on both routes.
            s->states.push_back({jump, 1.0f / 60.0f, false, p.state, {E{1, -1, "OnCameraAnimationEnd", {}}}});
            s->transitions.push_back({"", p.jump, "", true, jump});
        }
    }
    s->defaultState = "CarMid";
    return s;
}

std::shared_ptr<eng::AnimatorScript> HomeTemplates::AvatarScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* n : kAvatarTriggers)
        Param(*s, n, P::Trigger);
    // Added by hand because it is the only state that loops; the others play for a second and
    // return to it.
    s->states.push_back({"idle", 1.0f, true, "", {}});
    for (const char* n : kAvatarTriggers) {
        // The check keeps "idle" from being added twice, while the transition below is still made
        // for it, so the "idle" trigger can cut another animation short.
        if (std::string_view(n) != "idle") s->states.push_back({n, 1.0f, false, "idle", {}});
        s->transitions.push_back({"", n, "", true, n});
    }
    s->defaultState = "idle";
    return s;
}

std::string HomeTemplates::ExhibitionSceneJson() {
    // Adjacent literals are joined into one JSON text, so the brackets must balance across all
    // pieces, and a C++ comment may stand between two pieces but not inside one.
    return R"({"roots":[{"name":"root","children":[)"
           R"({"name":"001_taizi_top","children":[{"name":"mid"}]},)"
           R"({"name":"002_taizi_top","transform":{"position":[3,0,0]},"children":[{"name":"mid"},)"
           // The avatar choice's stands, back to back.
           R"({"name":"front","transform":{"position":[0,0,-0.5]}},)"
           R"({"name":"back","transform":{"position":[0,0,0.5],"rotation":[0,1,0,0]}}]}]},)"
           R"({"name":"cam","components":[{"type":"ExhibitionCamera"}],)"
           R"("children":[{"name":"point_cam","children":[{"name":"Camera"}]}]}]})";
}

void HomeTemplates::RegisterSceneComponents() {
    // The static's initializer runs on the first call only, so calling Register again does not
    // register the component type twice.
    static const bool once = [] {
        eng::RegisterComponentType(CAMERA_COMPONENT, [](eng::SceneObject& so, std::string_view) {
            // Each camera gets a script of its own, and the hook beside the animator is there for
            // the "OnCameraAnimationEnd" events that the script emits.
            so.AddComponent<eng::Animator>()->SetScript(CameraScript());
            so.AddComponent<CameraAnimatorHook>();
            return true;
        });
        return true;
    }();
    (void)once;
}

void HomeTemplates::RegisterMaterialKind() {
    // Asks the registry instead of keeping a static flag, so a kind already registered under this
    // name stays in place.
    if (eng::HasAssetKind(MATERIAL_KIND)) return;
    // {"shader": name, "properties": {property: "float" | "texture" | "color"}}
    eng::RegisterAssetKind(MATERIAL_KIND, [](std::string_view name, std::string_view payload) {
        eng::AssetKindResult r;
        // Parsing with exceptions off turns malformed text into a discarded value, which is not an
        // object and so ends in the error result below.
        const auto j = nlohmann::json::parse(payload, nullptr, false);
        if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string()) {
            r.error = "material without a shader";
            return r;
        }
        eng::ShaderProperties props;
        // Properties are optional: when they are missing or not an object, the shader is created
        // with none.
        if (auto it = j.find("properties"); it != j.end() && it->is_object())
            for (const auto& [k, v] : it->items())
                props[k] = PropertyType(v.is_string() ? v.get<std::string>() : std::string());
        auto m = std::make_unique<eng::Material>(eng::Shader::Create(j["shader"].get<std::string>(), props));
        m->SetName(name);
        // The result takes ownership of the material; nothing here keeps a pointer to it.
        r.owned = std::move(m);
        return r;
    });
}

void HomeTemplates::Register() {
    RegisterSceneComponents();
    RegisterMaterialKind();
    auto cat = eng::TemplateCatalog::Builtin();
    // The builder is made before the check, so a name that is already taken costs a builder that
    // is then dropped, and the earlier entry stays.
    auto add = [&](const std::string& name, eng::TemplateBuilder b) {
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    for (const std::string& n : ShowroomAvatarNames())
        add(n, BuildAvatar);
    for (const std::string& n : StoreTemplates::ChestNames())
        add(n, &StoreTemplates::BuildChest);
    for (const std::string& n : EffectNames())
        add(n, BattleTemplates::Effect(n, 1.0f));
    add(FrameName(ShowTankFrameLogic::RES_ID), ShowTankFrame());
    add(FrameName(BlueprintConfirmDialogLogic::RES_ID), BlueprintDialog());
    add(SEQUENCE_IMAGE, SequenceImage());
    add(SEQ_IMG_ITEM, SeqImgItemTpl());
    // Garage entries are paired with their builders one at a time and not read from GarageNames,
    // so a name added to that list also needs a line here.
    add(FrameName(GarageFrameLogic::RES_ID), GarageTemplates::GarageFrame());
    add(FrameName(TankUpgradeFrameLogic::RES_ID), GarageTemplates::UpgradeTankFrame());
    add(TankSkillInfoItem::UPGRADE_EFFECT, BattleTemplates::Effect(TankSkillInfoItem::UPGRADE_EFFECT, 1.0f));
}

} // namespace skarn
