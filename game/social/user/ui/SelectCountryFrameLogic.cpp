/*
 * Lists the enabled countries, posts the one pressed and closes after a successful answer. Loading
 * the root only finds the controls; the transition-in then builds sorted rows from the table and
 * hands them to the scroll view. A press travels from the row's callback to the controller, and
 * the answer returns through a second guarded callback. Both callbacks test a flag set on
 * destruction, since a shared pointer may still hold the object after that.
 */
#include "game/social/user/ui/SelectCountryFrameLogic.h"

#include <algorithm>
#include <vector>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/data/Tables.h"
#include "game/services/LocLangService.h"
#include "game/social/user/ui/CountryItem.h"
#include "game/social/user/ui/ProfilePopups.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Selectable.h"

#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
namespace skarn {

void SelectCountryFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    // An error, a missing owner or a missing root leaves both weak references empty, and later
    // calls to UpdateView then do nothing.
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    closeBtn = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    countryScrollView = ui::FindComp<orn::OrnDynamicScrollView>(root, "Body/scroll_view");
    if (eng::Button* b = closeBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnCloseClicked(); }));
}

void SelectCountryFrameLogic::OnTransitionInBegin() {
    PrepareCountryData();
    UpdateView();
}

void SelectCountryFrameLogic::OnDestroy() {
    destroyed_ = true;
    // closeBtn is weak: the button may already be gone by now, and then there is no listener left
    // to remove.
    if (eng::Button* b = closeBtn.Get()) b->onClick.RemoveAllListeners();
}

void SelectCountryFrameLogic::PrepareCountryData() {
    std::vector<std::shared_ptr<CountryItem::CountryData>> rows;
    // One callback serves every row: it is copied into each and gets the pressed row's id as its
    // argument.
    auto click = orn::SafeAction::Wrap<const std::string&>(this, [this](const std::string& id) {
        if (!destroyed_) OnCountrySelected(id);
    });
    for (const auto& [id, row] : country_code::dic()) {
        if (!row || !row->enabled) continue;
        auto d = std::make_shared<CountryItem::CountryData>();
        d->countryId = row->id;
        d->countryIcon = row->icon;
        d->officialEnName = row->official_name_en;
        d->clickCB = click;
        rows.push_back(std::move(d));
    }
    // Stable, so rows whose names compare equal keep the table's order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return orn::TextUnits::CompareText(a->officialEnName, b->officialEnName) < 0;
    });
    // A new list: the view holds the old one by reference until it takes this.
    countryCodeList = std::make_shared<orn::ScrollElementList>(rows.begin(), rows.end());
}

void SelectCountryFrameLogic::UpdateView() {
    if (orn::OrnDynamicScrollView* v = countryScrollView.Get()) v->SetItemData(countryCodeList);
}

void SelectCountryFrameLogic::OnCountrySelected(const std::string& country) {
    SelectCountryController* ctl = SelectCountryController::Instance();
    if (ctl == nullptr) {
        orn::Logger::LogError("no SelectCountryController");
        return;
    }
    ctl->PostChangeProfileCountry(country, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                               this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                                   if (!destroyed_) OnChangeAnswered(rsp);
                                               }));
}

void SelectCountryFrameLogic::OnChangeAnswered(orn::HttpResponse& rsp) {
    // On failure the popup stays open, so another country can be pressed; success shows the toast
    // and closes.
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    orn::NetHooks::Toast().ShowToast(
        LocLangService::GetLocString("ID_USER_PROFILE_CHANGE_COUNTRY_SUCCESSFULLY"));
    OnCloseClicked();
}

void SelectCountryFrameLogic::OnCloseClicked() {
    profile_ui::Close(SelectCountryController::RES_ID);
}

} // namespace skarn
