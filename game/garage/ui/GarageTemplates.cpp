/*
 * Builds the object trees of the garage frame and the upgrade popup in code. Each public builder
 * function returns a builder that fills an empty root later, when it is called; the small helpers
 * above them add one kind of part at a slash-separated path. The paths are a contract with the
 * code that uses the trees: RoomSelectCarCarItem, for one, finds its parts by names such as "car"
 * and "name_bg", so a rename has to be made on both sides. Rows and icons meant for cloning are
 * made inactive inside the frame that uses them.
 */
#include "game/garage/ui/GarageTemplates.h"

#include <memory>
#include <string>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/garage/ui/RoomSelectCarCarItem.h"
#include "game/garage/ui/TankSkillInfoItem.h"
#include "game/garage/ui/TankUpgradeFrameLogic.h"
#include "game/services/NotificationItem.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using P = eng::AnimatorControllerParameterType;

// An object whose transform is not a RectTransform is left as it is, since only that type has an
// anchored position and a size.
void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

eng::Text* TextAt(eng::SceneObject& parent, std::string_view path) {
    return At(parent, path).AddComponent<eng::Text>();
}

// The image is added first because the button needs it as its target graphic. The button is
// returned so that the caller can hang a caption below it, as GarageFrame does with
// "IconText/Text".
eng::Button* ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos, eng::Vector2 size) {
    eng::SceneObject& o = At(parent, path);
    auto* b = o.AddComponent<eng::Button>();
    b->SetTargetGraphic(o.AddComponent<eng::Image>());
    Place(o, pos, size);
    return b;
}

// A state "idle", one short state per trigger back to it, and the bools.
std::shared_ptr<eng::AnimatorScript> Script(std::initializer_list<const char*> triggers,
                                            std::initializer_list<const char*> bools = {}) {
    auto s = std::make_shared<eng::AnimatorScript>();
    // The hash has to come from the same name as the parameter, so both are filled in here and
    // nowhere else.
    auto param = [&s](const char* name, P type) {
        eng::AnimatorControllerParameter p;
        p.name = name;
        p.nameHash = eng::Animator::StringToHash(name);
        p.type = type;
        s->parameters.push_back(p);
    };
    s->states.push_back({"idle", 1.0f, true, "", {}});
    // A trigger's name serves three times: as parameter, as state and in the transition to that
    // state. So {"start", "end"} gives the states idle, start and end, two parameters and two
    // transitions.
    for (const char* t : triggers) {
        param(t, P::Trigger);
        s->states.push_back({t, 0.5f, false, "idle", {}});
        s->transitions.push_back({"", t, "", true, t});
    }
    // A bool adds a parameter but no state or transition, so setting it is accepted and leaves
    // this script in the state it is in.
    for (const char* b : bools)
        param(b, P::Bool);
    s->defaultState = "idle";
    return s;
}

// The NotificationItem sits on the outer object, which stays active, while the picture below it
// starts hidden. The count lies inside the picture and so is hidden and shown with it.
void Dot(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = At(parent, path);
    auto* n = o.AddComponent<NotificationItem>();
    eng::SceneObject& img = At(o, "dot", false);
    n->dotImg = img.AddComponent<eng::Image>();
    n->notificationCountTxt = TextAt(img, "count");
}

// Two components work on one bar: the outer BlueProgressBar drives the OrnProgressBar below it,
// and both point to the same front image. Replacing that image means setting both fields.
orn::BlueProgressBar* BlueBarAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = At(parent, path);
    auto* blue = o.AddComponent<orn::BlueProgressBar>();
    eng::SceneObject& bar = At(o, "bar");
    auto* pb = bar.AddComponent<orn::OrnProgressBar>();
    pb->m_Front = At(bar, "front").AddComponent<eng::Image>();
    pb->m_Txt = TextAt(bar, "label");
    pb->InitFlags(true, false);
    blue->progressBar = pb;
    blue->frontImg = pb->m_Front;
    return blue;
}

// The car list's row; inactive: the list clones it.
RoomSelectCarCarItem* CarRow(eng::SceneObject& parent) {
    eng::SceneObject& row = At(parent, "car_item_prefab", false);
    Place(row, {0.0f, 0.0f}, {360.0f, 140.0f});
    // The button has to be on the row itself: RoomSelectCarCarItem reads it from its own object,
    // not from a child.
    row.AddComponent<eng::Button>()->SetTargetGraphic(row.AddComponent<eng::Image>());
    auto* select = row.AddComponent<eng::Animator>();
    // The row has two animators: this one plays the selection and is handed to the item below,
    // while the one on "car" only takes the ready-to-unlock bool and is found by path.
    select->SetScript(Script({RoomSelectCarCarItem::SELECT_TRIGGER}));
    At(row, "bg").AddComponent<eng::Image>();
    At(row, "bg_selected").AddComponent<eng::Image>();
    eng::SceneObject& car = At(row, "car");
    car.AddComponent<orn::OrnImage>();
    car.AddComponent<eng::Animator>()->SetScript(Script({}, {RoomSelectCarCarItem::READY_TO_UNLOCK}));
    At(row, "lock").AddComponent<eng::Image>();
    At(row, "name_bg").AddComponent<orn::OrnPoolImage>();
    At(row, "arrow_container").AddComponent<eng::Image>();
    TextAt(row, "car_name");
    TextAt(row, "car_level");
    Dot(row, "upgrade");
    Dot(row, "new_tank_available");
    // Added after the children, because the item's Cache gives up for the time being when it finds
    // no "car".
    auto* item = row.AddComponent<RoomSelectCarCarItem>();
    // One grey material serves the template and its clones, as the item's copy constructor copies
    // the shared pointer.
    item->greyMat = std::make_shared<eng::Material>(eng::Shader::Create("ui_grey", {}));
    item->selectAnimator = select;
    return item;
}

} // namespace

eng::TemplateBuilder GarageTemplates::GarageFrame() {
    return [](eng::SceneObject& root) {
        orn::tmpl::Root(root);
        eng::SceneObject& top = At(root, "con/con_top/car_info");
        top.AddComponent<eng::Animator>()->SetScript(Script({"start", "end"}));
        Place(top, {0.0f, 450.0f}, {300.0f, 80.0f});
        TextAt(top, "bg/rating");
        eng::Button* ok = ButtonAt(root, "con/con_bottom/btn_ok", {700.0f, -450.0f}, {240.0f, 100.0f});
        TextAt(*ok->sceneObject(), "IconText/Text");
        // The area that takes the turning gesture. If the columns share one centre, it spans x
        // from -400 to 400: it just meets the right column (650 - 250 = 400) and stays clear of
        // the car list, which ends at -650 + 190 = -460.
        eng::SceneObject& rotate = At(root, "con/con_middle/btn_car_rotate");
        rotate.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(rotate.AddComponent<eng::Image>());
        Place(rotate, {0.0f, 0.0f}, {800.0f, 600.0f});
        eng::SceneObject& right = At(root, "con/con_right");
        Place(right, {650.0f, 50.0f}, {500.0f, 700.0f});
        At(right, "con_property_info");
        At(right, "con_skill_info");
        eng::SceneObject& area = At(right, "redeem_tank_container");
        At(area, "icon").AddComponent<orn::OrnImage>();
        BlueBarAt(area, "progress_bar");
        ButtonAt(area, "redeem_btn", {0.0f, -200.0f}, {240.0f, 100.0f});
        // Same place and size as "redeem_btn", so the two cover each other unless the frame shows
        // just one of them.
        eng::Button* upgrade = ButtonAt(area, "upgrade_btn", {0.0f, -200.0f}, {240.0f, 100.0f});
        TextAt(*upgrade->sceneObject(), "IconText/Text");
        At(area, "upgrade_icon").AddComponent<eng::Image>();
        At(area, "lock_icon").AddComponent<eng::Image>();
        Dot(area, "upgrade");
        Dot(area, "new_tank_available");
        At(right, "hand_container", false).AddComponent<eng::Image>();

        // Template of a property row, inactive like the skill icon below; the frame's logic fills
        // "con_property_info" and "con_skill_info", which are left empty here.
        eng::SceneObject& bar = At(root, "property_info_item_prefab", false);
        Place(bar, {0.0f, 0.0f}, {400.0f, 50.0f});
        TextAt(bar, "txt_property");
        At(bar, "icon").AddComponent<eng::Image>();
        auto* fill = At(bar, "progress_front_mask").AddComponent<eng::Image>();
        // Filled makes fillAmount the visible share of the picture; from 0 the bar starts out
        // empty.
        fill->type = eng::Image::Type::Filled;
        fill->fillAmount = 0.0f;

        eng::SceneObject& icon = At(root, "skill_info_item_prefab", false);
        Place(icon, {0.0f, 0.0f}, {100.0f, 100.0f});
        icon.AddComponent<eng::Animator>()->SetScript(Script({TankSkillInfoItem::ON_TRIGGER}));
        eng::SceneObject& skill = At(icon, "skill");
        skill.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(skill.AddComponent<orn::OrnImage>());
        Place(skill, {0.0f, 0.0f}, {100.0f, 100.0f});

        eng::SceneObject& cars = At(root, "con/con_left/con_my_cars");
        Place(cars, {-650.0f, 0.0f}, {380.0f, 800.0f});
        // The row has to exist before the list, which takes it as the template to clone. The 140
        // passed to the list repeats the row height set in CarRow, so change them together:
        // without gaps, 800 / 140 shows five full rows and part of a sixth.
        RoomSelectCarCarItem* row = CarRow(cars);
        UiTemplates::AddScrollList(At(cars, "car_scroll_view"), {380.0f, 800.0f}, row, 140.0f);
    };
}

// Plain parts are declared by path in the chain. Parts whose components point to each other, and
// settings such as place, script and active state, are added by code in the With step.
eng::TemplateBuilder GarageTemplates::UpgradeTankFrame() {
    eng::Tpl t(TankUpgradeFrameLogic::RES_ID);
    t.Root()
        .Child("Title/Text", eng::Text{})
        .Child("Title/CloseButton", eng::Image{}, eng::Button{})
        .Child("Body/TankIcon", orn::OrnPoolImage{})
        .Child("Body/RarityBG", eng::Image{})
        .Child("Body/UpgradeIcon", eng::Image{})
        .Child("Body/LockIcon", eng::Image{})
        .Child("Body/RarityText", eng::Text{})
        .Child("Body/TankDesc", eng::Text{})
        .Child("Body/PropertyContainer")
        .Child("Body/BottomButtons/Unlock", eng::Image{}, eng::Button{})
        .Child("Body/BottomButtons/Unlock/IconText/Text", eng::Text{})
        .Child("Body/MaxLevelText", eng::Text{})
        .Child("Body/PropertyItem/empty_bg", eng::Image{})
        .Child("Body/PropertyItem/container/skill", orn::OrnPoolImage{})
        .Child("Body/PropertyItem/container/name", eng::Text{})
        .Child("Body/PropertyItem/container/value", eng::Text{})
        .Child("Body/PropertyItem/container/glow", eng::Image{});
    UiTemplates::AddPriceButton(t, "Body/BottomButtons/Purchase");
    t.With([](eng::SceneObject& root) {
        eng::SceneObject& body = At(root, "Body");
        Dot(body, "upgrade");
        Dot(body, "new_tank_available");
        BlueBarAt(body, "BlueprintProgressBar");
        // Below the rest, so a tap on a button lands on it.
        Place(At(body, "BottomButtons"), {0.0f, -400.0f}, {400.0f, 120.0f});
        // This names the row declared in the chain above, it is not a second one. Its script has
        // the idle state alone and takes no trigger.
        eng::SceneObject& row = At(body, "PropertyItem");
        row.AddComponent<eng::Animator>()->SetScript(Script({}));
        row.SetActive(false);
    });
    return t.Builder();
}

// The RES_ID constants have no suffix, so "ui_garage" becomes "ui_garage.prefab" here; the
// effect's constant is already a full asset name and is used as it stands.
std::vector<std::string> GarageTemplates::GarageNames() {
    return {std::string(GarageFrameLogic::RES_ID) + ".prefab",
            std::string(TankUpgradeFrameLogic::RES_ID) + ".prefab", TankSkillInfoItem::UPGRADE_EFFECT};
}

} // namespace skarn
