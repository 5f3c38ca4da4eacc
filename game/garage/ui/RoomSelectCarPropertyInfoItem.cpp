/*
 * Shows one car property as a label, an icon and a bar. SetData writes the label, works out the
 * bar's target and arms the animation; Update must then be called frame by frame to move the bar
 * there. The icon takes its own path, through the image pool and back into OnIcon, with wantedIcon
 * as the link between request and answer. The parts are held weakly and tested at use, so a
 * missing one does not stop the others.
 */
#include "game/garage/ui/RoomSelectCarPropertyInfoItem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "framework/core/log/Logger.h"
#include "framework/ui/images/ImgPool.h"
#include "game/data/KVConfTable.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

RoomSelectCarPropertyInfoItem::RoomSelectCarPropertyInfoItem(eng::SceneObject* obj) : root(obj) {
    txtProperty = ui::FindComp<eng::Text>(obj, "txt_property");
    iconImg = ui::FindComp<eng::Image>(obj, "icon");
    baseProgressImg = ui::FindComp<eng::Image>(obj, "progress_front_mask");
}

RoomSelectCarPropertyInfoItem::~RoomSelectCarPropertyInfoItem() = default;

float RoomSelectCarPropertyInfoItem::MaxOf(const std::string& p) {
    const auto conf = KVConfTable::Conf();
    if (conf) {
        const auto& t = conf->tank_conf;
        if (p == "speed") return t.max_speed;
        if (p == "max_hp") return t.max_hp;
        if (p == "base_dmg") return t.max_base_damage;
        if (p == "fire_rate") return t.max_fire_rate;
        if (p == "range") return t.max_range;
    }
    // Also reached when no configuration is there. Dividing by so large a number leaves
    // practically 0, so SetData needs no special case.
    return std::numeric_limits<float>::max();
}

std::string RoomSelectCarPropertyInfoItem::IconOf(const std::string& p) {
    if (p == "speed") return "property_speed.png";
    if (p == "max_hp") return "property_max_hp.png";
    if (p == "base_dmg") return "property_damage.png";
    if (p == "fire_rate") return "property_fire_rate.png";
    if (p == "range") return "property_attack_range.png";
    return {};
}

void RoomSelectCarPropertyInfoItem::SetData(const std::string& property, float baseValue) {
    // "max_hp" gives the key "ID_GARAGE_PROPERTY_MAX_HP". The cast to unsigned char below matters
    // because toupper is undefined for negative values.
    std::string key = LABEL_PREFIX;
    for (char c : property)
        key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (eng::Text* t = txtProperty.Get()) t->SetText(seams::LocString(key));
    const float max = MaxOf(property);
    const float ratio = max > 0.0f ? baseValue / max : 0.0f;
    // Clamping would let NaN through, hence the isfinite test. With a maximum of 40, a value of 30
    // gives 0.75 and 50 gives 1.25, cut to 1.
    targetFillAmount = std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.0f;
    eng::Image* bar = baseProgressImg.Get();
    // Starting from the fill now drawn lets a call in mid-animation go on without a jump.
    oldFillAmount = bar ? bar->fillAmount : 0.0f;
    timePassed = 0.0f;
    animStarted = true;
    // Set before the early return, so an unknown property also makes a pending older icon stale.
    wantedIcon = IconOf(property);
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (wantedIcon.empty() || pool == nullptr) return;
    // The load may end after this item is gone; the weak pointer then gives null.
    eng::Weak<RoomSelectCarPropertyInfoItem> self(this);
    pool->GetImg(wantedIcon,
                 [self](const std::string& n, const std::shared_ptr<eng::Texture2D>& tex, int code) {
                     if (RoomSelectCarPropertyInfoItem* s = self.Get()) s->OnIcon(n, tex, code);
                 });
}

void RoomSelectCarPropertyInfoItem::OnIcon(const std::string& name,
                                           const std::shared_ptr<eng::Texture2D>& tex, int code) {
    if (code != orn::ImgPool::ERR_NO || tex == nullptr) {
        orn::Logger::LogError("load icon err:{0}", code);
        return;
    }
    if (name != wantedIcon) return;
    eng::Image* img = iconImg.Get();
    if (img == nullptr) return;
    img->SetSprite(eng::Sprite::Create(
        tex, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        eng::Vector2(0.5f, 0.5f)));
}

void RoomSelectCarPropertyInfoItem::Update() {
    if (!animStarted) return;
    eng::Image* bar = baseProgressImg.Get();
    timePassed += eng::Time::deltaTime();
    if (timePassed < ANIM_TIME) {
        // From 0.2 to 0.8, the bar stands at 0.5 after 0.15 s.
        if (bar) bar->fillAmount = eng::Mathf::Lerp(oldFillAmount, targetFillAmount, timePassed / ANIM_TIME);
        return;
    }
    // The last frame seldom lands exactly on ANIM_TIME, so the exact target is written here.
    if (bar) bar->fillAmount = targetFillAmount;
    animStarted = false;
}

void RoomSelectCarPropertyInfoItem::SetActive(bool on) {
    if (eng::SceneObject* o = root.Get()) o->SetActive(on);
}

void RoomSelectCarPropertyInfoItem::Destroy() {
    if (eng::SceneObject* o = root.Get()) eng::Destroy(o);
    // Cleared so that a second Destroy or a later SetActive does nothing.
    root = nullptr;
}

} // namespace skarn
