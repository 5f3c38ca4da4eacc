/*
 * Turns a list of likes into sorted rows and shows them, whether the popup is new, still loading
 * or already on screen. Each new list goes through the same steps: copy, sort, swap in, then try
 * to show. Showing is held back until the root has loaded, and the transition-in repeats it to
 * pick up rows that came earlier.
 */
#include "game/social/user/ui/UserLikesDetailPopupLogic.h"

#include <algorithm>
#include <vector>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/TextUnits.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/services/LocLangService.h"
#include "game/social/user/ui/ProfilePopups.h"
#include "game/social/user/ui/UserLikesDetailItem.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Selectable.h"

#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
namespace skarn {

void UserLikesDetailPopupLogic::Open(const LikeList& likes) {
    // Both lambdas hold likes by reference, so they have to run before the caller's list goes
    // away. The first fills a new popup, the second refills an existing one.
    profile_ui::Open(
        RES_ID, orn::GUIFrameClosedType::Destroy,
        [&likes] {
            auto logic = std::make_shared<UserLikesDetailPopupLogic>();
            logic->SetData(likes);
            return logic;
        },
        [&likes](orn::GUIFrame& f) {
            if (auto* logic = dynamic_cast<UserLikesDetailPopupLogic*>(f.Logic())) logic->SetData(likes);
            // A popup on screen just shows the new rows.
            return f.State() == orn::GUIFrame::FrameState::Hide ||
                   f.State() == orn::GUIFrame::FrameState::Loaded;
        });
}

void UserLikesDetailPopupLogic::SetData(const LikeList& likes) {
    std::vector<std::shared_ptr<UserLikesDetailItem::ItemData>> rows;
    std::int32_t index = 0;
    for (const proto::LikeInfo& like : likes) {
        auto d = std::make_shared<UserLikesDetailItem::ItemData>();
        // A full copy, so the rows do not depend on the caller's list after this call.
        d->likeInfo = like;
        // The index is taken before sorting: likes of 5, 9 and 7 get 0, 1 and 2, and are then
        // listed as 9, 7, 5 with indices 1, 2, 0.
        d->index = index++;
        rows.push_back(std::move(d));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a->likeInfo.likes() != b->likeInfo.likes()) return a->likeInfo.likes() > b->likeInfo.likes();
        return orn::TextUnits::CompareText(a->likeInfo.nickname(), b->likeInfo.nickname()) < 0;
    });
    // A new list: the view holds the old one by reference until it takes this.
    likeInfoList = std::make_shared<orn::ScrollElementList>(rows.begin(), rows.end());
    UpdateView();
}

void UserLikesDetailPopupLogic::UpdateView() {
    // Before the root has loaded there is no view yet; the rows wait in likeInfoList.
    if (!cached) return;
    if (orn::OrnDynamicScrollView* v = scrollView.Get()) {
        v->SetEmptyString(LocLangService::GetLocString("ID_USER_PROFILE_LIKES_DIALOG_EMPTY_CONTENT"));
        v->SetItemData(likeInfoList);
    }
}

void UserLikesDetailPopupLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    orn::GUIFrameLogic::OnRootLoaded(name, err);
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    scrollView = ui::FindComp<orn::OrnDynamicScrollView>(root, "Body/ScrollView");
    closeBtn = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    // Set only after the root was found, so a failed load leaves UpdateView doing nothing.
    cached = true;
    if (eng::Button* b = closeBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnCloseClicked(); }));
}

void UserLikesDetailPopupLogic::OnTransitionInBegin() {
    orn::GUIFrameLogic::OnTransitionInBegin();
    UpdateView();
}

void UserLikesDetailPopupLogic::OnDestroy() {
    if (eng::Button* b = closeBtn.Get()) b->onClick.RemoveAllListeners();
    orn::GUIFrameLogic::OnDestroy();
}

void UserLikesDetailPopupLogic::OnCloseClicked() {
    profile_ui::Close(RES_ID);
}

} // namespace skarn
