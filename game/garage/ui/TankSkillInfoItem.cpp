/*
 * Binds one skill icon to its scene object through weak handles, so a part that is missing or
 * already destroyed is skipped where it is used. The constructor finds the parts and subscribes to
 * the button and the interface bus; SetData then supplies the slot that the picture and the press
 * tooltip read. Unregister undoes the subscriptions, and both Destroy and the destructor go
 * through it.
 */
#include "game/garage/ui/TankSkillInfoItem.h"

#include <array>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/ui/ItemTooltip.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

} // namespace

TankSkillInfoItem::TankSkillInfoItem(eng::SceneObject* obj, bool) : root(obj) {
    if (obj != nullptr) {
        rootRT = dynamic_cast<eng::RectTransform*>(obj->transform());
        animator = obj->GetComponent<eng::Animator>();
    }
    imgSkill = ui::FindComp<orn::OrnImage>(obj, "skill");
    btnSkill = ui::FindComp<orn::OrnPressButton>(obj, "skill");
    // The press handlers hold a weak handle and look the item up on each press, so a press that
    // comes after the item is gone does nothing.
    eng::Weak<TankSkillInfoItem> self(this);
    if (orn::OrnPressButton* b = btnSkill.Get()) {
        downId = b->onPressDown.Add([self](const eng::PointerEvent&) {
            if (TankSkillInfoItem* s = self.Get()) s->OnPressDown();
        });
        upId = b->onPressUp.Add([self](const eng::PointerEvent&) {
            if (TankSkillInfoItem* s = self.Get()) s->OnPressUp();
        });
    }
    listening.Register({{GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED, {this, &TankSkillInfoItem::OnUpgradeSucceeded}}});
}

TankSkillInfoItem::~TankSkillInfoItem() {
    // Ends the subscriptions but leaves the scene object in place; removing that takes Destroy.
    Unregister();
}

void TankSkillInfoItem::Unregister() {
    if (orn::OrnPressButton* b = btnSkill.Get()) {
        b->onPressDown.Remove(downId);
        b->onPressUp.Remove(upId);
    }
    // Clearing the handle makes a second pass, Destroy and then the destructor, skip the button
    // instead of removing the same ids again.
    btnSkill = nullptr;
    listening.Unregister();
}

void TankSkillInfoItem::SetData(const CarSkillSlot* slot) {
    // The slot is copied, so the caller's pointer need not outlive the call. Null or a slot
    // without a config hides the icon; a later valid slot sets the picture but does not show the
    // root again, which takes SetActive(true).
    skillData.reset();
    if (slot != nullptr) skillData = *slot;
    if (!skillData || !skillData->SkillConfig) {
        SetActive(false);
        return;
    }
    if (orn::OrnImage* img = imgSkill.Get()) img->SetAssetName(skillData->SkillConfig->icon);
}

void TankSkillInfoItem::SetActive(bool on) {
    if (eng::SceneObject* o = root.Get()) o->SetActive(on);
}

void TankSkillInfoItem::OnPressDown() {
    eng::SceneObject* o = root.Get();
    if (o == nullptr || !skillData || !skillData->SkillConfig) return;
    const std::array<std::string, 2> values{skillData->SkillConfig->title, skillData->SkillConfig->desc};
    ui::OpenTooltipBeside(*o, orn::Localization::GetLocFormatString(DESC_FORMAT, values));
}

void TankSkillInfoItem::OnPressUp() {
    orn::CommonTooltipLogic::Close();
}

void TankSkillInfoItem::OnUpgradeSucceeded(const orn::Event&) {
    // The trigger comes before the checks below: without a rect or a GUI manager the animation
    // still starts and just the effect is left out.
    if (eng::Animator* a = animator.Get()) a->SetTrigger(ON_TRIGGER);
    eng::RectTransform* rt = rootRT.Get();
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (rt == nullptr || gui == nullptr) return;
    if (auto gfx = orn::GUIActorFactory::CreateAutoDestroyUIGfx(UPGRADE_EFFECT, rt))
        gui->GUIActorMgr().AddActor(gfx);
}

void TankSkillInfoItem::Destroy() {
    Unregister();
    if (eng::SceneObject* o = root.Get()) eng::Destroy(o);
    root = nullptr;
}

} // namespace skarn
