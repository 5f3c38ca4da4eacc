/*
 * Fills one row of a scrolling country list and reports a press on it. OnCreated and the first
 * SetData look up the widgets; each SetData copies a matching element into curData, which then
 * serves the picture, the mark and a later press.
 */
#include "game/social/user/ui/CountryItem.h"

#include "framework/ui/images/OrnImage.h"
#include "game/social/user/UserModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

#include "platform/engine/ui/RectTransform.h"
namespace skarn {

void CountryItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

void CountryItem::Lookup() {
    eng::SceneObject* root = sceneObject();
    countryImg = ui::FindComp<orn::OrnImage>(root, "Flag");
    selectedImg = ui::FindComp<eng::Image>(root, "Selected");
    selectBtn = ui::FindComp<eng::Button>(root, "");
}

void CountryItem::SetData(const orn::ScrollElement* element) {
    // A copied row starts with isInited false and so attaches its own handler. The flag is set
    // only once the button is found; until then a later SetData tries again.
    if (!isInited) {
        Lookup();
        eng::Weak<CountryItem> self(this);
        if (eng::Button* b = selectBtn.Get()) {
            b->onClick.AddListener([self] {
                if (CountryItem* s = self.Get()) s->OnButtonClicked();
            });
            isInited = true;
        }
    }
    sceneObject()->SetActive(true);
    const auto* data = dynamic_cast<const CountryData*>(element);
    curData.reset();
    if (data != nullptr) curData = *data;
    auto* user = seams::FirstModel<UserModel>();
    // A row without data, or a user without a flag, is not marked.
    const bool mine = curData && user && user->Flag() && *user->Flag() == curData->countryId;
    if (eng::Image* mark = selectedImg.Get()) mark->sceneObject()->SetActive(mine);
    if (orn::OrnImage* img = countryImg.Get()) {
        img->OnFinished = [](bool) {};
        img->SetAssetName(curData ? curData->countryIcon : std::string());
    }
}

void CountryItem::OnButtonClicked() {
    if (curData && curData->clickCB) curData->clickCB(curData->countryId);
}

void CountryItem::OnDestroy() {
    if (eng::Button* b = selectBtn.Get()) b->onClick.RemoveAllListeners();
}

} // namespace skarn
