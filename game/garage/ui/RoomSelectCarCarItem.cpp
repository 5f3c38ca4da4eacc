/*
 * Paints one row of the car list and keeps its selection in step with the other rows. Cache finds
 * the parts and hooks up the handlers once, SetData stores the car, and UpdateView repaints
 * everything from the stored car and the selected id. A tap does not touch other rows directly: it
 * emits the car's id on the game bus, and each listening row stores that id and repaints itself.
 */
#include "game/garage/ui/RoomSelectCarCarItem.h"

#include <any>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/Tables.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageViewHelpers.h"
#include "game/services/NotificationItem.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using garage::Show;

constexpr eng::Vector4 NAME_BG_BORDER{33.0f, 0.0f, 33.0f, 0.0f};

} // namespace

// The remaining fields keep their defaults on purpose: a copied `cached` would make Cache return
// at once and leave the clone without parts, click listener or bus handler.
RoomSelectCarCarItem::RoomSelectCarCarItem(const RoomSelectCarCarItem& o)
    : orn::OrnDynamicScrollViewItem(o), greyMat(o.greyMat), selectAnimator(o.selectAnimator) {}

RoomSelectCarCarItem::~RoomSelectCarCarItem() = default;

void RoomSelectCarCarItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Cache();
}

// May be called again and again: until "car" is found it only looks up parts, and after that it
// does nothing. SetData calls it too, for rows whose children came later than OnCreated.
void RoomSelectCarCarItem::Cache() {
    if (cached) return;
    eng::SceneObject* root = sceneObject();
    button = root->GetComponent<eng::Button>();
    carObj = ui::FindObj(root, "car");
    carImg = ui::FindComp<orn::OrnImage>(root, "car");
    carAnimator = ui::FindComp<eng::Animator>(root, "car");
    lockImg = ui::FindComp<eng::Image>(root, "lock");
    nameBg = ui::FindComp<orn::OrnPoolImage>(root, "name_bg");
    arrow = ui::FindObj(root, "arrow_container");
    carName = ui::FindComp<eng::Text>(root, "car_name");
    carLevel = ui::FindComp<eng::Text>(root, "car_level");
    upgradeDot = ui::FindComp<NotificationItem>(root, "upgrade");
    unlockDot = ui::FindComp<NotificationItem>(root, "new_tank_available");
    bg = ui::FindObj(root, "bg");
    bgSelected = ui::FindObj(root, "bg_selected");
    // Made before its children (a template's builder): looked up again at the first data.
    if (carObj.Get() == nullptr) return;
    // Set only now that the parts exist, and it keeps later calls from adding the click listener a
    // second time.
    cached = true;
    // The listener holds a weak pointer, so a click that arrives after the row is gone does
    // nothing.
    eng::Weak<RoomSelectCarCarItem> self(this);
    if (eng::Button* b = button.Get())
        clickId = b->onClick.AddListener([self] {
            if (RoomSelectCarCarItem* s = self.Get()) s->OnClick();
        });
    listening.Register({{GGE::GARAGE_CAR_ITEM_CLICKED, {this, &RoomSelectCarCarItem::OnCarItemClicked}}});
    // A row made after the last selection has missed its event, so it starts from the model's
    // current car.
    if (curSelectCarID.empty()) {
        const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
        if (garage && garage->CurCarInfo()) curSelectCarID = garage->CurCarInfo()->ID;
    }
}

void RoomSelectCarCarItem::SetData(const orn::ScrollElement* element) {
    SetData(dynamic_cast<const RoomSelectCarItemData*>(element));
}

// Records are compared by pointer, not by ID: a new record for the same car is painted again. An
// element without a car is stored and painted as an empty row.
void RoomSelectCarCarItem::SetData(const RoomSelectCarItemData* data) {
    Cache();
    if (data == nullptr) {
        if (!carData) return;
        carData.reset();
    } else {
        // The same record: its paint (and everything shown) is unchanged.
        if (carData && carData->car && carData->car == data->car) return;
        carData = *data;
    }
    UpdateView();
}

// Repaints on showing, because UpdateView sets no animator bool or trigger while the row is
// inactive.
void RoomSelectCarCarItem::OnEnable() {
    if (cached) UpdateView();
}

void RoomSelectCarCarItem::SetLocked(bool v) {
    locked = v;
    Show(lockImg, v);
}

void RoomSelectCarCarItem::SetActive(bool on) {
    sceneObject()->SetActive(on);
}

void RoomSelectCarCarItem::UpdateView() {
    const CarInfoPtr car = carData ? carData->car : nullptr;
    if (!car) {
        Show(carObj, false);
        if (orn::OrnImage* img = carImg.Get()) {
            img->SetSprite(nullptr);
            img->SetEnabled(false);
        }
        if (eng::Text* t = carName.Get()) t->SetText("");
        if (eng::Text* t = carLevel.Get()) t->SetText("");
        // A recycled row would otherwise keep counting for the car it showed before.
        for (const auto* dot : {&upgradeDot, &unlockDot})
            if (NotificationItem* d = dot->Get()) d->SetNotificationID("");
        drawnMaterial = nullptr;
        ShowStatus(Status::Normal);
        return;
    }
    Show(carObj, true);
    if (orn::OrnImage* img = carImg.Get()) {
        img->SetEnabled(true);
        const tank_paint::Ptr& paint = car->CurPaint.Config;
        img->SetAssetName(paint ? paint->icon_large : std::string());
    }
    // Without a config the raw ID stands in for the title, and further down the name plate gets no
    // picture.
    if (eng::Text* t = carName.Get()) t->SetText(car->Config ? car->Config->title : car->ID);
    if (eng::Text* t = carLevel.Get()) t->SetText(seams::LocFormatString(LEVEL_TEXT, car->Level));
    const std::string unlockId = garage::UnlockDotId(car->ID);
    if (NotificationItem* d = upgradeDot.Get()) d->SetNotificationID(garage::UpgradeDotId(car->ID));
    if (NotificationItem* d = unlockDot.Get()) d->SetNotificationID(unlockId);
    // The count of the unlock dot decides whether a locked car is ready. Locked with 0: grey
    // picture and lock. Locked with 1: normal picture, no lock, and the animator's bool is on.
    // Unlocked: normal picture and no lock, whatever the count.
    const std::int32_t ready = garage::DotCount(unlockId);
    const bool lockedAndShort = !car->IsUnlocked && ready == 0;
    drawnMaterial = lockedAndShort ? greyMat.get() : nullptr;
    if (eng::Animator* a = carAnimator.Get(); a && sceneObject()->activeInHierarchy())
        a->SetBool(READY_TO_UNLOCK, ready > 0);
    // The order matters: SetLocked shows the lock for any locked car, and the next line hides it
    // again when the car is ready to unlock. Locked() still answers true then.
    SetLocked(!car->IsUnlocked);
    Show(lockImg, lockedAndShort);
    if (orn::OrnPoolImage* plate = nameBg.Get()) {
        const rarity::Ptr r = car->Config ? rarity::GetById(car->Config->rarity) : nullptr;
        plate->SetAssetName(r ? r->tank_name_bg : std::string(), NAME_BG_BORDER);
    }
    if (curSelectCarID == car->ID) {
        if (eng::Animator* a = selectAnimator.Get()) {
            // Enabled before the trigger is set, as it is switched off while the row is not
            // selected. The trigger is set at each repaint of an active selected row, not just
            // when the selection changes.
            a->SetEnabled(true);
            if (sceneObject()->activeInHierarchy()) a->SetTrigger(SELECT_TRIGGER);
        }
        ShowStatus(Status::Selected);
    } else {
        if (eng::Animator* a = selectAnimator.Get()) a->SetEnabled(false);
        ShowStatus(Status::Normal);
    }
    // Done at each repaint, since recycling can move this car to another row object.
    if (!car->IsUnlocked && car->ID == TUTORIAL_CAR) {
        if (ITutorialTargets* tut = seams::TutorialTargets())
            tut->RegisterTarget(TUTORIAL_TARGET, sceneObject());
    }
}

// Changes the look and curStatus only. The next UpdateView decides again from curSelectCarID,
// which a selection event sets.
void RoomSelectCarCarItem::ShowStatus(Status s) {
    curStatus = s;
    const bool selected = s == Status::Selected;
    Show(bg, !selected);
    Show(bgSelected, selected);
    Show(arrow, selected);
}

void RoomSelectCarCarItem::OnClick() {
    const CarInfoPtr car = carData ? carData->car : nullptr;
    if (!car) return;
    // Handlers of the event may destroy this row, so it is checked before its members are used
    // again.
    const eng::Weak<RoomSelectCarCarItem> self(this);
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(GGE::GARAGE_CAR_ITEM_CLICKED), std::any(car->ID)));
    if (self.Get() != nullptr) ShowStatus(Status::Selected);
}

void RoomSelectCarCarItem::OnCarItemClicked(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The body must hold exactly a std::string: a string literal put into std::any is a const
    // char* and counts as no id, which resets the row's selected id.
    const auto* id = g ? std::any_cast<std::string>(&g->body) : nullptr;
    curSelectCarID = id ? *id : std::string();
    UpdateView();
}

// Undoes what Cache registered. The bus handler is bound to the bare `this`, unlike the click
// listener, so it has to be off before the row goes away.
void RoomSelectCarCarItem::OnDestroy() {
    if (eng::Button* b = button.Get()) b->onClick.RemoveListener(clickId);
    listening.Unregister();
    orn::OrnDynamicScrollViewItem::OnDestroy();
}

} // namespace skarn
