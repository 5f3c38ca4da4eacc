/*
 * Shows one of the friend model's lists as scroll rows. The constructor finds the parts by path
 * under the root and subscribes to the change event of its list type; that event leads to a full
 * rebuild from the model's current contents. The elements handed to the scroll list carry a row
 * style and an index, not the entry itself, so they depend on the order of the model list they
 * were built from. The loading mark is switched separately by the owner.
 */
#include "game/social/friends/ui/FriendListView.h"

#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/friends/ui/FriendInfoItem.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using Style = FriendInfoItem::InfoStyle;

} // namespace

// A null root leaves the part references empty but does not stop the subscription, so UpdateView
// can still run and has to check the header and scroll list before using them.
FriendListView::FriendListView(eng::SceneObject* root, ViewType type) : _root(root), _viewType(type) {
    if (root == nullptr) {
        orn::Logger::LogWarning("root is null, fail to init FriendListView");
        orn::Logger::LogWarning("root is null, fail to cache references in FriendListView");
    } else {
        _topContainer = ui::FindObj(root, "Top");
        _topRightText = ui::FindComp<eng::Text>(root, "Top/Right/Text");
        _scrollView = ui::FindComp<orn::OrnDynamicScrollView>(root, "Bottom/ScrollView");
        _loading = ui::FindObj(root, "Bottom/Loading");
    }
    std::string_view event;
    switch (type) {
    case ViewType::eFriendList: event = GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED; break;
    case ViewType::eFriendReqList: event = GGE::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED; break;
    case ViewType::eBlackList: event = GGE::FRIEND_SYSTEM_BLACK_LIST_CHANGED; break;
    case ViewType::eNearbyList: break;
    }
    // The nearby list has no change event, so its name stays empty and nothing is registered; that
    // tab refreshes when its owner calls UpdateView.
    if (!event.empty()) _handlers.Register({{event, {this, &FriendListView::OnDataChanged}}});
}

// The registered handler holds a bare pointer to this view, so it has to go before the view does.
FriendListView::~FriendListView() {
    UnregisterHandlers();
}

// Reached from Destroy and from the destructor, so a view that is destroyed explicitly passes
// through here twice.
void FriendListView::UnregisterHandlers() {
    _handlers.Unregister();
}

void FriendListView::OnDataChanged(const orn::Event&) {
    UpdateView();
}

// UpdateView does not touch the loading mark, so whoever shows it must also hide it.
void FriendListView::ShowLoading() {
    ui::SetActive(_loading.Get(), true);
}

void FriendListView::HideLoading() {
    ui::SetActive(_loading.Get(), false);
}

// Without a model it returns early and leaves the rows, header and texts as they were.
void FriendListView::UpdateView() {
    FriendModel* model = seams::FirstModel<FriendModel>();
    if (model == nullptr) return;
    // Set by the case of each view type and dereferenced after the switch, so a new type needs a
    // case that sets it.
    const FriendModel::List* list = nullptr;
    Style style = Style::eFriend;
    orn::OrnDynamicScrollView* scroll = _scrollView.Get();
    eng::Text* header = _topRightText.Get();
    switch (_viewType) {
    case ViewType::eFriendList: {
        list = &model->MyFriendInfoList;
        // The count comes first, then the limit: 12 friends with a limit of 50 give "12" and "50".
        const std::string args[] = {std::to_string(list->size()), std::to_string(model->FriendListLimit)};
        if (header) header->SetText(orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_FRIEND_NUM_FORMAT", args));
        if (scroll) scroll->SetEmptyString(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_EMPTY_FRIEND_LIST"));
        // The callback captures nothing, so it stays valid if the view is gone when the answer
        // comes.
        if (FriendController* c = seams::FirstController<FriendController>())
            c->UpdateFriendsState([](orn::HttpRequest&, orn::HttpResponse& rsp) {
                if (!rsp.OK()) orn::Logger::LogError("UpdateFriendsState failed. errorcode= {0}", rsp.ErrorCode);
            });
        break;
    }
    case ViewType::eFriendReqList: {
        list = &model->MyFriendReqInfoList;
        style = Style::eFriendRequest;
        const std::string args[] = {std::to_string(list->size())};
        if (header)
            header->SetText(orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_FRIEND_REQUEST_COUNT_FORMAT", args));
        if (scroll) scroll->SetEmptyString(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_EMPTY_FRIEND_REQ_LIST"));
        break;
    }
    // Sets neither header nor empty-list text; both keep what they had.
    case ViewType::eNearbyList:
        list = &model->NearbyPlayerInfoList;
        style = Style::ePeopleNearby;
        break;
    case ViewType::eBlackList:
        list = &model->BlockedPlayerInfoList;
        style = Style::eBlockedPeople;
        if (scroll) scroll->SetEmptyString(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_EMPTY_BLACK_LIST"));
        break;
    }
    auto items = std::make_shared<orn::ScrollElementList>();
    items->reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
        items->push_back(std::make_shared<FriendInfoItem::ItemData>(style, static_cast<std::int32_t>(i)));
    // Read before the move below, which may leave the pointer null.
    const bool any = !items->empty();
    if (scroll) scroll->SetItemData(std::move(items));
    ui::SetActive(_topContainer.Get(), any);
}

} // namespace skarn
