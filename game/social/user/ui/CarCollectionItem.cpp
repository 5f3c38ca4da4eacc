/*
 * Shows one car in a recycled list cell and keeps late icon answers from landing on the wrong car.
 * SetData attaches the press handlers if needed, hides the old icon, requests the new one and
 * draws the lock or level at once; OnIcon fills in the picture when it arrives. wantedIcon links
 * the two: an answer counts only if its name still matches. The callbacks hold weak references, so
 * an answer or a press after the item is gone does nothing.
 */
#include "game/social/user/ui/CarCollectionItem.h"

#include <memory>

#include "framework/core/log/Logger.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/data/Tables.h"
#include "game/ui/ItemTooltip.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {
namespace {

template <typename T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}

} // namespace

// The members not listed start at their defaults, so looked and isInited are false and the
// listener ids 0. Copying them would leave the new item pointing at the source's widgets and
// skipping its own Init. The grey material is shared, not duplicated.
CarCollectionItem::CarCollectionItem(const CarCollectionItem& o)
    : orn::OrnDynamicScrollViewItem(o), greyMaterial(o.greyMaterial) {}

CarCollectionItem::~CarCollectionItem() = default;

void CarCollectionItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

// Only pressBtn decides whether the search is finished; the other three parts may still be null,
// so each use checks its own pointer.
void CarCollectionItem::Lookup() {
    if (looked) return;
    eng::SceneObject* root = sceneObject();
    pressBtn = ui::FindComp<orn::OrnPressButton>(root, "pressBtn");
    carImg = ui::FindComp<eng::Image>(root, "carImg");
    lockImg = ui::FindComp<eng::Image>(root, "lockImg");
    level = ui::FindComp<eng::Text>(root, "level");
    // Made before its children (a template's builder): looked up again on first use.
    looked = pressBtn.Get() != nullptr;
}

void CarCollectionItem::Init() {
    Lookup();
    eng::Weak<CarCollectionItem> self(this);
    if (orn::OrnPressButton* b = pressBtn.Get()) {
        // The ids returned by Add are kept because Detach needs them to remove exactly these two
        // handlers.
        downId = b->onPressDown.Add([self](const eng::PointerEvent&) {
            if (CarCollectionItem* s = self.Get()) s->OnPressDown();
        });
        upId = b->onPressUp.Add([self](const eng::PointerEvent&) {
            if (CarCollectionItem* s = self.Get()) s->OnPressUp();
        });
    }
    isInited = true;
}

void CarCollectionItem::SetData(const orn::ScrollElement* element) {
    if (const auto* d = dynamic_cast<const CarData*>(element)) SetData(*d);
}

void CarCollectionItem::SetData(const CarData& data) {
    if (!isInited) Init();
    curData = data;
    // Hidden before the request, because OnIcon turns the image on again; hiding it afterwards
    // could cover an icon that was delivered during the call.
    Show(carImg, false);
    // Cleared even when no new icon follows, so a car without a paint row does not receive the
    // previous car's late picture.
    wantedIcon.clear();
    tank_paint::Ptr paint = curData.CarPaint.empty() ? nullptr : tank_paint::GetById(curData.CarPaint);
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (paint != nullptr && pool != nullptr) {
        // Set before GetImg, so that a callback made during the call already finds the matching
        // name.
        wantedIcon = paint->icon_large;
        eng::Weak<CarCollectionItem> self(this);
        pool->GetImg(wantedIcon,
                     [self](const std::string& n, const std::shared_ptr<eng::Texture2D>& tex, int code) {
                         if (CarCollectionItem* s = self.Get()) s->OnIcon(n, tex, code);
                     });
    }
    UpdateView();
}

void CarCollectionItem::UpdateView() {
    // A plain pointer into greyMaterial, which has to stay set for as long as this one is used.
    // Null stands for the image's own material.
    drawnMaterial = curData.IsLocked ? greyMaterial.get() : nullptr;
    Show(level, !curData.IsLocked);
    if (!curData.IsLocked) {
        if (eng::Text* t = level.Get()) t->SetText(seams::LocFormatString(LEVEL_TEXT, curData.CarLevel));
    }
    Show(lockImg, curData.IsLocked);
    Show(pressBtn, true);
}

void CarCollectionItem::OnIcon(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex,
                               int code) {
    // The list reused the item for another car meanwhile.
    if (name != wantedIcon) return;
    // After a failure the image stays hidden, since SetData turned it off, while the lock or level
    // remains visible.
    if (code != orn::ImgPool::ERR_NO || tex == nullptr) {
        orn::Logger::LogError("load car icon err:{0}", code);
        return;
    }
    eng::Image* img = carImg.Get();
    if (img == nullptr) return;
    // The sprite covers the whole texture with its pivot in the centre: a 256 by 128 texture gives
    // the rectangle 0, 0, 256, 128.
    img->SetSprite(eng::Sprite::Create(
        tex, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        eng::Vector2(0.5f, 0.5f)));
    img->sceneObject()->SetActive(true);
}

void CarCollectionItem::OnPressDown() {
    // The name comes from the car's id and the icon from its paint, so either can be missing
    // alone. Without a row the tooltip opens with empty text.
    tank::Ptr row = curData.CarID.empty() ? nullptr : tank::GetById(curData.CarID);
    ui::OpenTooltipBeside(*sceneObject(), row ? row->title : std::string());
}

void CarCollectionItem::OnPressUp() {
    orn::CommonTooltipLogic::Close();
}

void CarCollectionItem::Detach() {
    if (orn::OrnPressButton* b = pressBtn.Get()) {
        b->onPressDown.Remove(downId);
        b->onPressUp.Remove(upId);
    }
    // Lets a later SetData run Init and attach the handlers again; looked stays set, so the parts
    // are not searched for twice.
    isInited = false;
}

void CarCollectionItem::OnDestroy() {
    // The handlers come off before the base class tears the item down.
    Detach();
    orn::OrnDynamicScrollViewItem::OnDestroy();
}

} // namespace skarn
