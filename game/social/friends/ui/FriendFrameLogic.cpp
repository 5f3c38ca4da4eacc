/*
 * Builds the four tab views of the friends screen once its root is loaded, reloads a list when its
 * tab is shown, and mirrors the request count in a tab corner. OnInitialize looks up the
 * controller and model that the later steps use, and OnRootLoaded creates the views and hooks the
 * tab panel's show callbacks. Such a callback passes TakeShow and then goes through LoadList to
 * the controller, or straight to the add-friend view. The shown tab is forgotten when the frame
 * starts to close, so the next opening loads again.
 */
#include "game/social/friends/ui/FriendFrameLogic.h"

#include <any>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/friends/ui/AddFriendView.h"
#include "game/social/friends/ui/FriendListView.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using VT = FriendListView::ViewType;

} // namespace

orn::GUIFrameInfoPtr FriendFrameLogic::MakeFrameInfo(std::shared_ptr<FriendFrameLogic> logic) {
    return seams::DeactiveFrameInfo(ID, LAYER, std::move(logic));
}

// Defined here, not in the header, because the view types held by unique_ptr are only
// forward-declared there.
FriendFrameLogic::FriendFrameLogic() = default;

// Covers a logic released without OnDestroy. After OnDestroy this is a second pass over the same
// views, so Unregister has to stay repeatable.
FriendFrameLogic::~FriendFrameLogic() {
    Unregister();
}

void FriendFrameLogic::OnInitialize() {
    // Both pointers are borrowed and may be null; the steps that use them test them first.
    _controller = seams::FirstController<FriendController>();
    _model = seams::FirstModel<FriendModel>();
}

void FriendFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // After a failed load no view exists and the panel handle stays empty, which is why the later
    // steps test both.
    if (err != 0 || root == nullptr) return;
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(ID, ITopBar::TopBarStyle::PanelTitle,
                                 orn::Localization::GetLocString("ID_FRIEND_SYSTEM_TITLE"));
    _tabPanel = ui::FindComp<orn::OrnTabPanel>(root, "orn_vertical_tab_panel");
    eng::SceneObject* panel = ui::FindObj(root, "orn_vertical_tab_panel");
    auto at = [panel](const char* path) { return panel ? ui::FindObj(panel, path) : nullptr; };
    _friendListView = std::make_unique<FriendListView>(at("con/con_tab_content/FriendList"), VT::eFriendList);
    _friendReqView = std::make_unique<FriendListView>(at("con/con_tab_content/FriendRequestList"), VT::eFriendReqList);
    _addFriendView = std::make_unique<AddFriendView>(at("con/con_tab_content/AddFriendView"));
    _blockView = std::make_unique<FriendListView>(at("con/con_tab_content/BlackList"), VT::eBlackList);
    if (orn::OrnTabPanel* p = _tabPanel.Get()) {
        // The order has to match the Tab enum and the panel's own tab order: index 1 is both
        // TAB_REQUESTS and OnFriendReqViewShow.
        void (FriendFrameLogic::*steps[])() = {&FriendFrameLogic::OnFriendListViewShow,
                                               &FriendFrameLogic::OnFriendReqViewShow,
                                               &FriendFrameLogic::OnAddFriendViewShow,
                                               &FriendFrameLogic::OnBlockViewShow};
        // Bounded by both sides: a panel with three tabs gets the first three steps, and a fifth
        // tab would get no callback.
        for (std::size_t i = 0; i < p->datas.size() && i < std::size(steps); ++i)
            p->datas[i].onContentShow = orn::SafeAction::Wrap<>(this, [this, fn = steps[i]] { (this->*fn)(); });
    }
    _listening.Register(
        {{GGE::FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED, {this, &FriendFrameLogic::OnReqCountChanged}}});
}

void FriendFrameLogic::OnTransitionInBegin() {
    if (IShowroom* showroom = seams::Showroom()) {
        showroom->EnableCarModel(false, false, false);
        showroom->EnableAvatarModel(false);
    }
    if (orn::OrnTabPanel* p = _tabPanel.Get()) p->Refresh();
}

void FriendFrameLogic::OnTransitionInEnd() {
    // The event reports only later changes, so the corner is set here from the count the model
    // already holds.
    if (_model) SetRequestCorner(_model->NewFriendReqCount());
}

void FriendFrameLogic::SetRequestCorner(std::int32_t n) {
    orn::OrnTabPanel* p = _tabPanel.Get();
    // Indexing needs at least TAB_REQUESTS + 1 entries: a panel with a single tab (1 <= 1) returns
    // here.
    if (p == nullptr || p->datas.size() <= TAB_REQUESTS) return;
    if (orn::OrnResourceAndCornerTabButton* b = p->datas[TAB_REQUESTS].tabButton.Get()) b->SetCornerNumber(n);
}

void FriendFrameLogic::OnReqCountChanged(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The body
    // must hold exactly std::int32_t; another integer type is ignored.
    const auto* n = g ? std::any_cast<std::int32_t>(&g->body) : nullptr;
    if (n != nullptr) SetRequestCorner(*n);
}

namespace {

// The list tab's show step: loading up, ask, then refresh the view on success.
template <class Send>
void LoadList(FriendFrameLogic* self, FriendListView* view, Send send, std::function<void()> onSuccess = {}) {
    // Without a view nothing is requested, so the list is not loaded either.
    if (view == nullptr) return;
    view->ShowLoading();
    // The view is captured as a raw pointer. That relies on the wrapper being tied to self, which
    // owns the view, so the answer must not be passed on without it.
    send(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        self, [view, onSuccess](orn::HttpRequest&, orn::HttpResponse& rsp) {
            // Comes before the result check so that a failed request does not leave the indicator
            // up.
            view->HideLoading();
            if (!rsp.OK()) {
                orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                return;
            }
            view->UpdateView();
            // Runs after the refresh and only on success.
            if (onSuccess) onSuccess();
        }));
}

} // namespace

// Records the tab before its request is answered, so a failed load is not retried by showing the
// same tab again. Starting from -1, the shows 0, 0, 1, 0 give true, false, true, true.
bool FriendFrameLogic::TakeShow(int tab) {
    if (_shownTab == tab) return false;
    _shownTab = tab;
    return true;
}

void FriendFrameLogic::OnFriendListViewShow() {
    FriendController* c = _controller;
    // The controller is tested first: the other way round, a missing controller would still mark
    // the tab as shown.
    if (c == nullptr || !TakeShow(TAB_FRIENDS)) return;
    // The new-friend count is cleared only after the list has been loaded and refreshed; an error
    // leaves it standing.
    LoadList(this, _friendListView.get(), [c](orn::HttpHandler h) { c->GetFriendList(std::move(h)); }, [] {
        if (auto* s = seams::FirstService<NotificationCountService>())
            s->SetNotificationCount(GameNotificationIDs::FRIEND_NEW_FRIEND, 0);
    });
}

void FriendFrameLogic::OnFriendReqViewShow() {
    FriendController* c = _controller;
    if (c == nullptr || !TakeShow(TAB_REQUESTS)) return;
    LoadList(this, _friendReqView.get(), [c](orn::HttpHandler h) { c->GetFriendReqList(std::move(h)); });
}

void FriendFrameLogic::OnAddFriendViewShow() {
    if (_addFriendView && TakeShow(TAB_ADD)) _addFriendView->UpdateView();
}

void FriendFrameLogic::OnBlockViewShow() {
    FriendController* c = _controller;
    if (c == nullptr || !TakeShow(TAB_BLACK_LIST)) return;
    LoadList(this, _blockView.get(), [c](orn::HttpHandler h) { c->GetBlackList(std::move(h)); });
}

void FriendFrameLogic::Unregister() {
    _listening.Unregister();
    for (FriendListView* v : {_friendListView.get(), _friendReqView.get(), _blockView.get()})
        if (v) v->UnregisterHandlers();
}

void FriendFrameLogic::OnDestroy() {
    Unregister();
    // These callbacks refer to this logic but are stored in the panel, so they are dropped here
    // instead of staying behind with it.
    if (orn::OrnTabPanel* p = _tabPanel.Get())
        for (auto& d : p->datas)
            d.onContentShow = nullptr;
}

} // namespace skarn
