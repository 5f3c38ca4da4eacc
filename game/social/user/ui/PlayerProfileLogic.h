#pragma once
// The card about another player ("ui_player_profile" on "ui_popup", closed type Deactive): portrait, level,
// flag, name, account id, alliance and likes, with private message, the whole profile, friend, block and
// like actions.
// - Open fetches the profile (by user id, else by account id) and opens the card only once it arrives; the
//   one frame and logic are reused, the new profile shown at the next transition-in.
// - After an action succeeds the card updates its own copy of the profile; it never fetches it again.
// - Button, dialog and answer callbacks reach the logic only while it lives. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"
#include "protocol/user.pb.h"

namespace eng {
class Button;
class Text;
class TweenAlpha;
class TweenPosition;
} // namespace eng
namespace orn {
class OrnPoolImage;
}

namespace skarn {

class PlayerPortrait;

class PlayerProfileLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_player_profile";
    using ResultCallback = std::function<void(bool)>;

    // The result callback of the latest Open; called once with the fetch's success, then cleared.
    static ResultCallback OpenResultCallback;

    static void Open(const std::string& uid, const std::string& aid, ResultCallback callback = nullptr);
    static void DoOpenPlayerProfile(const proto::UserProfile& profile);

    explicit PlayerProfileLogic(proto::UserProfile profile = {}) : _data(std::move(profile)) {}

    void SetProfile(const proto::UserProfile& profile) { _data = profile; }
    const proto::UserProfile& Profile() const { return _data; }
    void UpdateView();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    void OnPMClicked();
    void OnCheckUserInfoClicked();
    void OnAddFriendClicked();
    void OnDeleteFriendClicked();
    void OnBlockUserClicked();
    void OnUnblockUserClicked();
    void OnLikeClicked();
    void OnCloseClicked();

private:
    static void OnGetUserProfileCallback(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void LikeResponseHandler(orn::HttpResponse& rsp);
    void OnAddFriendSucceeded(orn::HttpResponse& rsp);
    void OnDeleteFriendSucceeded(orn::HttpResponse& rsp);
    void OnHandleBlockSucceeded(orn::HttpResponse& rsp);
    orn::HttpHandler Answer(void (PlayerProfileLogic::*fn)(orn::HttpResponse&));
    void Confirm(const char* title, const char* content, const char* remark, std::function<void()> confirm);

    eng::Weak<PlayerPortrait> _portrait;
    eng::Weak<eng::Text> _levelText;
    eng::Weak<eng::Text> _userName;
    eng::Weak<eng::Text> _userAidTxt;
    eng::Weak<eng::Text> _clubName;
    eng::Weak<orn::OrnPoolImage> _flagImage;
    eng::Weak<eng::Text> _userLikeTxt;
    eng::Weak<eng::Button> _pMButton;
    eng::Weak<eng::Button> _addFriendButton;
    eng::Weak<eng::Text> _addFriendText;
    eng::Weak<eng::Button> _deleteFriendButton;
    eng::Weak<eng::Button> _blockUserButton;
    eng::Weak<eng::Button> _unblockUserButton;
    eng::Weak<eng::Button> _checkUserInfoButton;
    eng::Weak<eng::TweenAlpha> tweenAlpha;
    eng::Weak<eng::TweenPosition> tweenPosition;
    eng::Weak<eng::Button> likeBtn;
    eng::Weak<eng::Button> payLikeBtn;
    eng::Weak<eng::Button> _mask;
    proto::UserProfile _data;
    // The frame's descriptor may keep the logic past its frame; its callbacks end with the frame.
    bool destroyed_ = false;
};

} // namespace skarn
