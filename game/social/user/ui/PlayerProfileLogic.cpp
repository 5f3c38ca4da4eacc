/*
 * Fetches another player's profile, shows it on a card and carries out the card's actions. Open
 * asks the server, OnGetUserProfileCallback decodes the answer, DoOpenPlayerProfile puts the
 * profile into _data of a new or an existing logic, and UpdateView paints the widgets from _data
 * at transition-in. The friend, block and like actions send a request whose handler changes _data
 * on success and calls UpdateView again, so _data is the one source for what the card shows. The
 * widget handles are filled in OnRootLoaded; while they are empty, painting skips them.
 */
#include "game/social/user/ui/PlayerProfileLogic.h"

#include <memory>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/services/LocLangService.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/ChatSeams.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/ui/LikeFlow.h"
#include "game/social/user/ui/PlayerDetailFrameLogic.h"
#include "game/social/user/ui/ProfilePopups.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

std::string Loc(std::string_view id) {
    return LocLangService::GetLocString(id);
}
// The braces form a one-element view over arg from a pointer and a count, so the string is not
// copied and the view is good only for this call.
std::string LocFormat(std::string_view id, const std::string& arg) {
    return LocLangService::GetLocFormatString(id, {&arg, 1});
}

// The flag's icon; "" (the default sprite) for no flag, an unknown code or an unusable icon name.
std::string FlagIcon(const std::string& code) {
    if (code.empty()) return {};
    country_code::Ptr row = country_code::GetById(code);
    if (!row || row->icon.empty()) return {};
    // The check stands between the table's text and SetAssetName, which takes the returned name as
    // the asset to show.
    if (!orn::IsSafeResName(row->icon)) {
        orn::Logger::LogError("bad flag icon:{0}", row->icon);
        return {};
    }
    return row->icon;
}

// An empty or expired handle is skipped, here and in the two helpers below, so UpdateView can run
// on a layout that lacks some of the widgets.
void SetText(const eng::Weak<eng::Text>& t, const std::string& s) {
    if (eng::Text* x = t.Get()) x->SetText(s);
}
// Switches the component's whole scene object, so a hidden button takes its label with it;
// Interactable leaves the button visible.
template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}
void Interactable(const eng::Weak<eng::Button>& b, bool on) {
    if (eng::Button* x = b.Get()) x->SetInteractable(on);
}

// Looked up at each use and never stored, so callers must be ready for null: the action is then
// dropped with only the log line.
FriendController* Friends() {
    auto* ctl = seams::FirstController<FriendController>();
    if (ctl == nullptr) orn::Logger::LogError("no FriendController");
    return ctl;
}

} // namespace

PlayerProfileLogic::ResultCallback PlayerProfileLogic::OpenResultCallback;

void PlayerProfileLogic::Open(const std::string& uid, const std::string& aid, ResultCallback callback) {
    OpenResultCallback = std::move(callback);
    if (uid.empty() && aid.empty()) return;
    auto* ctl = seams::FirstController<UserProfileController>();
    if (ctl == nullptr) {
        orn::Logger::LogError("no UserProfileController");
        return;
    }
    // The user id wins when both ids are given. The handler is a static function because there may
    // be no card yet when the answer comes.
    if (!uid.empty())
        ctl->GetUserProfileByUid(uid, &PlayerProfileLogic::OnGetUserProfileCallback);
    else
        ctl->GetUserProfileByAid(aid, &PlayerProfileLogic::OnGetUserProfileCallback);
}

// ok starts as the result of the request and drops to false when the body cannot be decoded, so
// the result callback hears true only after DoOpenPlayerProfile has run.
void PlayerProfileLogic::OnGetUserProfileCallback(orn::HttpRequest&, orn::HttpResponse& rsp) {
    bool ok = rsp.OK();
    if (ok) {
        std::optional<proto::UserProfile> profile = rsp.PbMsg<proto::UserProfile>();
        if (profile) {
            DoOpenPlayerProfile(*profile);
        } else {
            orn::Logger::LogError("Deserialize failed.");
            ok = false;
        }
    } else {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
    }
    // Taken out first: the callback may open again and store its own.
    if (ResultCallback cb = std::exchange(OpenResultCallback, nullptr)) cb(ok);
}

// Both lambdas hold profile by reference. That works only because profile_ui::Open runs them
// before it returns; if it kept them for later, they would need their own copy.
void PlayerProfileLogic::DoOpenPlayerProfile(const proto::UserProfile& profile) {
    profile_ui::Open(
        RES_ID, orn::GUIFrameClosedType::Deactive,
        [&profile] { return std::make_shared<PlayerProfileLogic>(profile); },
        [&profile](orn::GUIFrame& f) {
            // A reused logic gets the new data but no repaint here: that waits for
            // OnTransitionInBegin.
            if (auto* logic = dynamic_cast<PlayerProfileLogic*>(f.Logic())) logic->_data = profile;
            return true;
        });
}

// Binds the widgets by path, so the paths must match those in ProfileTemplates::PlayerProfile.
// After a load error, or without a frame or root, it returns before touching a handle or adding a
// listener.
void PlayerProfileLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    _portrait = ui::FindComp<PlayerPortrait>(root, "Top/Portrait");
    _levelText = ui::FindComp<eng::Text>(root, "Top/Level");
    _userName = ui::FindComp<eng::Text>(root, "Top/Player/NickName");
    _userAidTxt = ui::FindComp<eng::Text>(root, "Top/PlayerAID");
    _clubName = ui::FindComp<eng::Text>(root, "Top/Alliance/Text");
    _flagImage = ui::FindComp<orn::OrnPoolImage>(root, "Top/Player/CountryFlag");
    _userLikeTxt = ui::FindComp<eng::Text>(root, "Top/Like/Text");
    _pMButton = ui::FindComp<eng::Button>(root, "Bottom/PrivateMessage");
    _addFriendButton = ui::FindComp<eng::Button>(root, "Bottom/AddFriend");
    _addFriendText = ui::FindComp<eng::Text>(root, "Bottom/AddFriend/IconText/Text");
    _deleteFriendButton = ui::FindComp<eng::Button>(root, "Bottom/DeleteFriend");
    _blockUserButton = ui::FindComp<eng::Button>(root, "Top/BlockUser");
    _unblockUserButton = ui::FindComp<eng::Button>(root, "Top/UnblockUser");
    _checkUserInfoButton = ui::FindComp<eng::Button>(root, "Bottom/CheckWholeProfile");
    tweenAlpha = ui::FindComp<eng::TweenAlpha>(root, "Bottom/heart_anim");
    tweenPosition = ui::FindComp<eng::TweenPosition>(root, "Bottom/heart_anim");
    // Local coordinates tie the heart's movement to its parent, wherever the card lies on the
    // screen.
    if (eng::TweenPosition* t = tweenPosition.Get()) t->worldSpace = false;
    likeBtn = ui::FindComp<eng::Button>(root, "Bottom/Like");
    payLikeBtn = ui::FindComp<eng::Button>(root, "Bottom/PayLike");
    // The layer blocks clicks outside the card without closing it: the mask behind the card does.
    _mask = ui::FindComp<eng::Button>(root, "Mask");

    // Wires one button to one member function. OnDestroy clears these listeners from its own list
    // of buttons, so a button added here must be added there too.
    const auto on = [this](const eng::Weak<eng::Button>& b, void (PlayerProfileLogic::*fn)()) {
        if (eng::Button* x = b.Get())
            x->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    on(_pMButton, &PlayerProfileLogic::OnPMClicked);
    on(_checkUserInfoButton, &PlayerProfileLogic::OnCheckUserInfoClicked);
    on(_addFriendButton, &PlayerProfileLogic::OnAddFriendClicked);
    on(_deleteFriendButton, &PlayerProfileLogic::OnDeleteFriendClicked);
    on(_unblockUserButton, &PlayerProfileLogic::OnUnblockUserClicked);
    on(_blockUserButton, &PlayerProfileLogic::OnBlockUserClicked);
    on(likeBtn, &PlayerProfileLogic::OnLikeClicked);
    // Both like buttons share one handler, which passes on liketoday, the same value that decides
    // in UpdateView which of the two is visible.
    on(payLikeBtn, &PlayerProfileLogic::OnLikeClicked);
    on(_mask, &PlayerProfileLogic::OnCloseClicked);
}

void PlayerProfileLogic::OnTransitionInBegin() {
    UpdateView();
}

void PlayerProfileLogic::OnDestroy() {
    // Answers and dialog confirmations still under way test this flag when they arrive; removing
    // the button listeners does not stop those.
    destroyed_ = true;
    for (const auto* b : {&_pMButton, &_checkUserInfoButton, &_addFriendButton, &_deleteFriendButton,
                          &_unblockUserButton, &_blockUserButton, &likeBtn, &payLikeBtn, &_mask})
        if (eng::Button* x = b->Get()) x->onClick.RemoveAllListeners();
}

// Repaints everything from _data, so it can run any number of times, and every handler that
// changes _data ends with it. Three pairs of buttons use a condition and its opposite, so one of
// each pair shows: add or delete friend, block or unblock, free or paid like. For example, a
// blocked player who is no friend and got no request today has Unblock visible, AddFriend visible
// but disabled, and PrivateMessage disabled.
void PlayerProfileLogic::UpdateView() {
    if (PlayerPortrait* p = _portrait.Get()) p->SetPortrait(_data.pic(), _data.picframe());
    if (orn::OrnPoolImage* img = _flagImage.Get()) img->SetAssetName(FlagIcon(_data.flag()));
    SetText(_levelText, LocFormat("ID_COMMON_LEVEL_FORMAT", std::to_string(_data.level())));
    SetText(_userName, _data.name());
    SetText(_userAidTxt, LocFormat("ID_USER_PROFILE_ID_FORMAT", _data.aid()));
    SetText(_clubName, _data.clubname().empty() ? Loc("ID_USER_PROFILE_NO_ALLIANCE") : _data.clubname());
    SetText(_userLikeTxt, std::to_string(_data.like()));
    Interactable(_pMButton, !_data.isblocked());
    Show(_deleteFriendButton, _data.isfriend());
    Show(_addFriendButton, !_data.isfriend());
    Show(_unblockUserButton, _data.isblocked());
    Show(_blockUserButton, !_data.isblocked());
    // Tested first, so a request sent today shows the sent label even for a blocked player. Both
    // branches set label and state, because a reused card may still carry those of the player
    // shown before.
    if (_data.isrequesttoday()) {
        Interactable(_addFriendButton, false);
        SetText(_addFriendText, Loc("ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT"));
    } else {
        // A blocked player keeps the plain label, disabled.
        Interactable(_addFriendButton, !_data.isblocked());
        SetText(_addFriendText, Loc("ID_FRIEND_SYSTEM_ADD_FRIEND"));
    }
    const bool free = LikeFlow::ShowsFreeLike(_data.liketoday());
    Show(likeBtn, free);
    Show(payLikeBtn, !free);
}

// Turns a member function into an HTTP handler. The flag is tested when the answer arrives, not
// when the request is sent, so a card destroyed in between ignores the answer: no toast, no error
// handling, no change to _data.
orn::HttpHandler PlayerProfileLogic::Answer(void (PlayerProfileLogic::*fn)(orn::HttpResponse&)) {
    return orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this, fn](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!destroyed_) (this->*fn)(rsp);
        });
}

void PlayerProfileLogic::OnCloseClicked() {
    profile_ui::Close(RES_ID);
}

void PlayerProfileLogic::OnPMClicked() {
    // Copied before the card closes, so that opening the chat does not depend on _data afterwards.
    const std::string uid = _data.uid();
    OnCloseClicked();
    seams::OpenPrivateChat(uid);
}

void PlayerProfileLogic::OnCheckUserInfoClicked() {
    PlayerDetailFrameLogic::Open(_data.uid(), true);
    OnCloseClicked();
}

void PlayerProfileLogic::OnAddFriendClicked() {
    if (FriendController* ctl = Friends())
        ctl->AddFriend(_data.uid(), Answer(&PlayerProfileLogic::OnAddFriendSucceeded));
}

// A failure leaves _data and the buttons as they were, so the player can try again. On success the
// flag set here makes UpdateView disable the button and change its label.
void PlayerProfileLogic::OnAddFriendSucceeded(orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    orn::NetHooks::Toast().ShowToast(Loc("ID_FRIEND_SYSTEM_SEND_REQUEST_TOAST"));
    _data.set_isrequesttoday(true);
    UpdateView();
}

// Asks before an action runs. The three texts are localization ids, and content is a format that
// takes the player's name. The action is skipped if the card was destroyed while the dialog was
// open, so the lambdas passed in may use this without testing the flag themselves.
void PlayerProfileLogic::Confirm(const char* title, const char* content, const char* remark,
                                 std::function<void()> confirm) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = Loc(title);
    data->Content = LocFormat(content, _data.name());
    data->Remark = Loc(remark);
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        Loc("ID_COMMON_CONFIRM"),
        orn::SafeAction::Wrap<>(this,
                                [this, confirm = std::move(confirm)] {
                                    if (!destroyed_) confirm();
                                }),
        true, nullptr);
    data->CancelButtonData =
        std::make_shared<CommonDialogData::ButtonData>(Loc("ID_COMMON_CANCEL"), nullptr, true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

void PlayerProfileLogic::OnDeleteFriendClicked() {
    Confirm("ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_TITLE", "ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_CONTENT",
            "ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_REMARK", [this] {
                // The controller is looked up when the dialog is confirmed, not when the button is
                // clicked; cancelling sends nothing.
                if (FriendController* ctl = Friends())
                    ctl->DeleteFriend(_data.uid(), Answer(&PlayerProfileLogic::OnDeleteFriendSucceeded));
            });
}

void PlayerProfileLogic::OnDeleteFriendSucceeded(orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    // The delete button shows only while isfriend is true, so the flip makes it false and
    // UpdateView brings the add button back.
    _data.set_isfriend(!_data.isfriend());
    UpdateView();
}

void PlayerProfileLogic::OnBlockUserClicked() {
    Confirm("ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_TITLE", "ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_CONTENT",
            "ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_REMARK", [this] {
                if (FriendController* ctl = Friends())
                    ctl->BlockUser(_data.uid(), Answer(&PlayerProfileLogic::OnHandleBlockSucceeded));
            });
}

// Unlike blocking, this sends its request at once, without a dialog.
void PlayerProfileLogic::OnUnblockUserClicked() {
    if (FriendController* ctl = Friends())
        ctl->UnblockUser(_data.uid(), Answer(&PlayerProfileLogic::OnHandleBlockSucceeded));
}

void PlayerProfileLogic::OnHandleBlockSucceeded(orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    // One handler serves both requests by flipping the flag: false becomes true after a block,
    // true becomes false after an unblock.
    _data.set_isblocked(!_data.isblocked());
    UpdateView();
}

void PlayerProfileLogic::OnLikeClicked() {
    // The last argument lets the like flow ask whether the card still exists; Answer makes the
    // same test for the reply.
    LikeFlow::Like(this, _data.uid(), _data.liketoday(), Answer(&PlayerProfileLogic::LikeResponseHandler),
                   [this] { return !destroyed_; });
}

void PlayerProfileLogic::LikeResponseHandler(orn::HttpResponse& rsp) {
    std::optional<proto::UserLikeResult> result = LikeFlow::TakeAnswer(rsp);
    // Without a result no heart plays and the card stays as it is. Otherwise Apply has to come
    // before UpdateView, which reads the like count and the choice of like button from _data.
    if (!result) return;
    LikeFlow::PlayHeart(tweenAlpha.Get(), tweenPosition.Get());
    LikeFlow::Apply(_data, *result);
    UpdateView();
}

} // namespace skarn
