/*
 * Draws one reusable row of the friend, request, nearby or blocked list and forwards its buttons
 * to the friend controller, the chat seams and the profile popup. SetData stores the index and
 * style given by the scroll view; UpdateView then looks the entry up in the model's list for that
 * style and fills the common fields and the style's own controls. The first lookup also runs
 * Cache, which finds the controls and hooks the buttons and the gift event. Clicks take the uid
 * from the held entry, not from the index, so a list that shifts meanwhile does not redirect them.
 */
#include "game/social/friends/ui/FriendInfoItem.h"

#include <string>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/text/Localization.h"
#include "game/data/Tables.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/user/ChatSeams.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

void Show(eng::Component* c, bool on) {
    if (c != nullptr) c->sceneObject()->SetActive(on);
}

// The result points into the model, so it is fetched anew for each use instead of being stored in
// the row. It is null when there is no model.
const FriendModel::List* ListOf(FriendInfoItem::InfoStyle style) {
    FriendModel* m = seams::FirstModel<FriendModel>();
    if (m == nullptr) return nullptr;
    switch (style) {
    case FriendInfoItem::InfoStyle::eFriend: return &m->MyFriendInfoList;
    case FriendInfoItem::InfoStyle::eFriendRequest: return &m->MyFriendReqInfoList;
    case FriendInfoItem::InfoStyle::ePeopleNearby: return &m->NearbyPlayerInfoList;
    case FriendInfoItem::InfoStyle::eBlockedPeople: return &m->BlockedPlayerInfoList;
    }
    // Reached only by a style value outside the enum.
    return nullptr;
}

// Failures go to the shared error handling; success is the model's (its list events rebuild the views).
orn::HttpHandler ErrorsOnly() {
    return [](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
    };
}

orn::HttpHandler ToastOnSuccess(const char* textId) {
    // Captures the pointer and not the text, so textId must outlive the request. The string
    // literals passed in this file do.
    return [textId](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            return;
        }
        orn::CommonToastLogic::ShowToast(orn::Localization::GetLocString(textId));
    };
}

} // namespace

FriendInfoItem::FriendInfoItem() : _registered(&seams::GameBus) {}

// Copies the base part only. Control handles, the entry and the event registration are not taken
// from the source, because its handlers are bound to the source's own address; the copy has to
// find and hook its own controls.
FriendInfoItem::FriendInfoItem(const FriendInfoItem& o)
    : orn::OrnDynamicScrollViewItem(o), _registered(&seams::GameBus) {}

FriendInfoItem::~FriendInfoItem() {
    UnRegisterHandlers();
}

void FriendInfoItem::SetData(const orn::ScrollElement* element) {
    const auto* d = dynamic_cast<const ItemData*>(element);
    // An element of another type leaves the row as it was, index and style included.
    if (d == nullptr) return;
    _index = d->Index;
    _style = d->Style;
    UpdateView();
}

void FriendInfoItem::UpdateView() {
    UpdateData();
    // The entry stays empty until a lookup has succeeded. UpdateCommon and UpdateStyle dereference
    // it untested, so this check has to stay ahead of them.
    if (!_data) return;
    UpdateCommon();
    UpdateStyle();
}

// Meant to run once per row, guarded by _cached in UpdateData: a second run would add a second
// listener to each button, and one click would then act twice.
void FriendInfoItem::Cache() {
    eng::SceneObject* root = sceneObject();
    if (eng::SceneObject* p = ui::FindObj(root, "Portrait")) {
        _playerPortrait = p->GetComponent<PlayerPortrait>();
        _playerPortraitButton = p->GetComponent<eng::Button>();
    }
    isNew = ui::FindObj(root, "New");
    _countryImage = ui::FindComp<orn::OrnImage>(root, "CountryImg");
    _playerName = ui::FindComp<eng::Text>(root, "CountryImg/PlayerName");
    _clubName = ui::FindComp<eng::Text>(root, "ClubImg/ClubName");
    _popularityText = ui::FindComp<eng::Text>(root, "Popularity");
    _statusText = ui::FindComp<eng::Text>(root, "Status");
    _giftButton = ui::FindComp<eng::Button>(root, "ButtonContainer/GiftButton");
    _chatButton = ui::FindComp<eng::Button>(root, "ButtonContainer/ChatButton");
    _rejectButton = ui::FindComp<eng::Button>(root, "ButtonContainer/RejectButton");
    _acceptButton = ui::FindComp<eng::Button>(root, "ButtonContainer/AcceptButton");
    _removeButton = ui::FindComp<eng::Button>(root, "ButtonContainer/RemoveButton");
    _leftTopText = ui::FindComp<eng::Text>(root, "LeftTopText");
    _leftBottomText = ui::FindComp<eng::Text>(root, "LeftBottomText");

    // The listeners hold a weak reference, copied into each of them, so a click that arrives after
    // the row is gone does nothing.
    eng::Weak<FriendInfoItem> self(this);
    auto bind = [&self](const eng::Weak<eng::Button>& b, void (FriendInfoItem::*fn)()) {
        if (eng::Button* button = b.Get()) button->onClick.AddListener([self, fn] {
            if (FriendInfoItem* item = self.Get()) (item->*fn)();
        });
    };
    bind(_playerPortraitButton, &FriendInfoItem::OnPortraitClicked);
    bind(_giftButton, &FriendInfoItem::OnGiftClicked);
    bind(_chatButton, &FriendInfoItem::OnChatClicked);
    bind(_acceptButton, &FriendInfoItem::OnAcceptClicked);
    bind(_rejectButton, &FriendInfoItem::OnRejectClicked);
    bind(_removeButton, &FriendInfoItem::OnRemoveClicked);
    // Each cached row subscribes, whatever its style, and OnSendGiftSuccess picks out the row
    // concerned by uid.
    _registered.Register(
        {{IPrivateChat::EVENT_SEND_GIFT_SUCCESS, {this, &FriendInfoItem::OnSendGiftSuccess}}});
    _cached = true;
}

void FriendInfoItem::UpdateData() {
    // Comes before the index test, so even a row with a negative index has its controls found and
    // hooked.
    if (!_cached) Cache();
    if (_index < 0) return;
    const FriendModel::List* list = ListOf(_style);
    // Catches a missing model, an index at or past the end (3 in a list of 3) and a null entry.
    // The sign was tested above, so the cast to size_t cannot wrap.
    if (list == nullptr || static_cast<std::size_t>(_index) >= list->size() || !(*list)[static_cast<std::size_t>(_index)]) {
        orn::Logger::LogWarning("datalist is null or empty or wrong index, fail to update data.");
        return;
    }
    // Shares the model's entry instead of copying it, so a mark set through the row is seen by the
    // list as well.
    _data = (*list)[static_cast<std::size_t>(_index)];
}

void FriendInfoItem::UpdateCommon() {
    const proto::FriendRes& f = *_data;
    if (PlayerPortrait* p = _playerPortrait.Get()) p->SetPortrait(f.pic(), "");
    if (orn::OrnImage* flag = _countryImage.Get()) {
        // An empty locale skips the table lookup. Both an empty and an unlisted locale end with a
        // null row, which hides the flag.
        country_code::Ptr row = f.locale().empty() ? nullptr : country_code::GetById(f.locale());
        flag->sceneObject()->SetActive(row != nullptr);
        if (row) flag->SetAssetName(row->icon);
    }
    if (eng::Text* t = _playerName.Get()) t->SetText(f.name());
    ui::SetActive(isNew.Get(), f.isnew());
    if (eng::Text* t = _clubName.Get())
        t->SetText(f.clubname().empty() ? orn::Localization::GetLocString("ID_LEADERBOARD_NO_ALLIANCE") : f.clubname());
    if (eng::Text* t = _popularityText.Get()) t->SetText(std::to_string(f.like()));
    if (eng::Text* t = _statusText.Get()) {
        const std::string& s = f.status();
        if (s == FriendModel::PLAYER_STATUS_INBATTLE)
            t->SetText(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_STATUS_INBATTLE"));
        else if (s == FriendModel::PLAYER_STATUS_ONLINE)
            t->SetText(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_STATUS_ONLINE"));
        else if (s == FriendModel::PLAYER_STATUS_OFFLINE)
            t->SetText(orn::Localization::GetLocString("ID_FRIEND_SYSTEM_STATUS_OFFLINE"));
    }
}

void FriendInfoItem::UpdateStyle() {
    // Sets both corner texts and the five buttons on each call, hidden ones included, because a
    // reused row may still show the controls of another style. The arguments are in the order
    // gift, chat, accept, reject, remove.
    auto buttons = [this](bool gift, bool chat, bool accept, bool reject, bool remove) {
        Show(_leftTopText.Get(), false);
        Show(_leftBottomText.Get(), false);
        Show(_giftButton.Get(), gift);
        Show(_chatButton.Get(), chat);
        Show(_acceptButton.Get(), accept);
        Show(_rejectButton.Get(), reject);
        Show(_removeButton.Get(), remove);
    };
    switch (_style) {
    case InfoStyle::eFriend:
        buttons(true, true, false, false, false);
        // A friend who already got a gift today keeps a visible but disabled button; a reused row
        // gets it enabled again for the next friend.
        if (eng::Button* b = _giftButton.Get()) b->SetInteractable(!_data->issendgifttoday());
        break;
    case InfoStyle::eFriendRequest: buttons(false, false, true, true, false); break;
    case InfoStyle::ePeopleNearby:
        Show(_leftTopText.Get(), true);
        Show(_leftBottomText.Get(), true);
        if (eng::Text* t = _leftTopText.Get()) t->SetText("Distance");
        if (eng::Text* t = _leftBottomText.Get()) t->SetText("Calculating...");
        break;
    case InfoStyle::eBlockedPeople: buttons(false, false, false, false, true); break;
    }
}

void FriendInfoItem::OnPortraitClicked() {
    // Looks the player up by uid, the first argument; the add-friend tab leaves that empty and
    // passes an account id as the second.
    if (_data) PlayerProfileLogic::Open(_data->uid(), "", nullptr);
}

void FriendInfoItem::OnGiftClicked() {
    if (_data) seams::SendGift(_data->uid());
}

void FriendInfoItem::OnChatClicked() {
    if (_data) seams::OpenPrivateChat(_data->uid());
}

void FriendInfoItem::OnAcceptClicked() {
    FriendController* c = seams::FirstController<FriendController>();
    // The answer only brings a toast or an error here. Taking the request out of the list is left
    // to the model, so the row does not touch its own data.
    if (_data && c) c->AcceptFriendRequest(_data->uid(), ToastOnSuccess("ID_FRIEND_SYSTEM_ACCEPT_REQUEST"));
}

void FriendInfoItem::OnRejectClicked() {
    FriendController* c = seams::FirstController<FriendController>();
    if (_data && c) c->RejectFriendRequest(_data->uid(), ErrorsOnly());
}

void FriendInfoItem::OnRemoveClicked() {
    FriendController* c = seams::FirstController<FriendController>();
    if (_data && c) c->UnblockUser(_data->uid(), ErrorsOnly());
}

// Runs the same handlers as the buttons: reject for a request, gift for a friend. Nearby and
// blocked rows have no left action.
void FriendInfoItem::OnLeftAction() {
    if (_style == InfoStyle::eFriendRequest) OnRejectClicked();
    else if (_style == InfoStyle::eFriend) OnGiftClicked();
}

void FriendInfoItem::OnRightAction() {
    switch (_style) {
    case InfoStyle::eFriend: OnChatClicked(); break;
    case InfoStyle::eFriendRequest: OnAcceptClicked(); break;
    case InfoStyle::ePeopleNearby:
        // Sending a friend request has no button in this row, so for a nearby player this action
        // is the way to it.
        if (FriendController* c = seams::FirstController<FriendController>(); c && _data)
            c->AddFriend(_data->uid(), ToastOnSuccess("ID_FRIEND_SYSTEM_SEND_REQUEST_TOAST"));
        break;
    case InfoStyle::eBlockedPeople: OnRemoveClicked(); break;
    }
}

void FriendInfoItem::OnSendGiftSuccess(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The body must hold exactly a std::string; any other type gives null and the event is
    // ignored.
    const auto* uid = g ? std::any_cast<std::string>(&g->body) : nullptr;
    // The event reaches the other cached rows too: after a gift to "A", the row showing "B"
    // returns here.
    if (uid == nullptr || !_data || *uid != _data->uid()) return;
    // Marks the held entry, so a later redraw of this row keeps the button disabled.
    _data->set_issendgifttoday(true);
    // A list answer may have replaced this row's entry since it was shown: the model's own one is marked too.
    if (const FriendModel::List* list = ListOf(InfoStyle::eFriend))
        for (const auto& f : *list)
            if (f && f->uid() == *uid) f->set_issendgifttoday(true);
    // Disables the button directly, without a full redraw. In a row of another style it is
    // normally hidden, so this does not show.
    if (eng::Button* b = _giftButton.Get()) b->SetInteractable(false);
}

void FriendInfoItem::OnDestroy() {
    UnRegisterHandlers();
}

// Called from both OnDestroy and the destructor, so it must bear a second run; buttons already
// gone are skipped through their weak handles. It leaves _cached set, so a later UpdateData does
// not hook the buttons again.
void FriendInfoItem::UnRegisterHandlers() {
    for (const auto* b : {&_playerPortraitButton, &_giftButton, &_chatButton, &_acceptButton, &_rejectButton,
                          &_removeButton})
        if (eng::Button* button = b->Get()) button->onClick.RemoveAllListeners();
    _registered.Unregister();
}

} // namespace skarn
