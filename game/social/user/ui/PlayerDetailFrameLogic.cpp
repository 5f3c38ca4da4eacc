/*
 * Fetches a player's profile and shows it in a frame whose three tab views draw from one stored
 * copy. Open blocks the screen during the request and hands the answer to ShowProfile, which
 * builds a logic or refills the one the frame already has. Once the root is loaded the views are
 * built, OnPreShow holds the frame back for the showroom camera, and OnTransitionInBegin picks the
 * tab and refreshes the visible view. Views exist only between OnRootLoaded and DestroyViews, so
 * their users check for null first.
 */
#include "game/social/user/ui/PlayerDetailFrameLogic.h"

#include <optional>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/ui/PlayerAvatarView.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "game/social/user/ui/PlayerStatisticsView.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
namespace {

using FS = orn::GUIFrame::FrameState;

// Ends in a slash because the content name is appended directly, giving for example
// tab_panel/con/con_tab_content/info_content.
constexpr const char* CONTENTS = "tab_panel/con/con_tab_content/";

// An object that was not found or is already gone counts as hidden.
bool ActiveInHierarchy(const eng::Weak<eng::SceneObject>& o) {
    const eng::SceneObject* p = o.Get();
    return p != nullptr && p->activeInHierarchy();
}

// Puts the answer's profile on the frame, creating the frame on the first success.
void ShowProfile(const proto::UserProfile& profile, bool instant) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    orn::GUIFrame* frame = fm->GetFrame(PlayerDetailFrameLogic::RES_ID);
    // No frame and a frame with some other logic both give null here, and both lead to a new
    // logic.
    auto* logic = frame ? dynamic_cast<PlayerDetailFrameLogic*>(frame->Logic()) : nullptr;
    if (logic == nullptr) {
        auto fresh = std::make_shared<PlayerDetailFrameLogic>();
        // The state has to be set before fm->Open, since OnPreShow reads the profile, the tab
        // index and the camera flag. No view exists yet; the views get the profile in
        // OnTransitionInBegin.
        fresh->SetOpenState(profile, instant);
        fresh->UpdateView();
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = PlayerDetailFrameLogic::RES_ID;
        info->ClosedType = orn::GUIFrameClosedType::OutOfScreen;
        info->Layer = fm->GetGUIFrameLayer(PlayerDetailFrameLogic::LAYER);
        info->Logic = std::move(fresh);
        fm->Open(info);
        return;
    }
    logic->SetOpenState(profile, instant);
    logic->UpdateView();
    const FS s = frame->State();
    // In any other state the views have just received the new profile, and the frame is not opened
    // a second time.
    if (s == FS::Hide || s == FS::Loaded) fm->Open(PlayerDetailFrameLogic::RES_ID);
}

} // namespace

void PlayerDetailFrameLogic::Open(const std::string& uid, bool instant) {
    orn::GameMgr* gm = seams::Gm();
    auto* profiles = gm ? gm->GetController<UserProfileController>() : nullptr;
    // Without a way to ask, the screen must not stay blocked waiting for an answer that cannot come.
    if (profiles == nullptr || seams::HttpRouter() == nullptr) {
        orn::Logger::LogError("no profile request for:{0}", uid);
        return;
    }
    orn::NetHooks::ScreenBlocker().BlockScreen(true);
    // The handler captures only the flag and no logic, so ShowProfile looks up whatever frame
    // exists when the answer arrives.
    profiles->GetUserProfileByUid(uid, [instant](orn::HttpRequest&, orn::HttpResponse& rsp) {
        // Comes before every early return, so a failed or unreadable answer also gives the screen
        // back.
        orn::NetHooks::ScreenBlocker().UnBlockScreen(true);
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            return;
        }
        const std::optional<proto::UserProfile> profile = rsp.PbMsg<proto::UserProfile>();
        if (!profile) {
            orn::Logger::LogError("Deserialize failed.");
            return;
        }
        ShowProfile(*profile, instant);
    });
}

// Constructor and destructor are defined here because the header only forward-declares the view
// classes, and unique_ptr needs the complete types to delete them.
PlayerDetailFrameLogic::PlayerDetailFrameLogic() = default;

PlayerDetailFrameLogic::~PlayerDetailFrameLogic() {
    // Repeats most of OnDestroy for a logic that goes without it. After OnDestroy this finds an
    // empty wait and null views.
    CancelWait();
    DestroyViews();
}

void PlayerDetailFrameLogic::SetOpenState(const proto::UserProfile& profile, bool instant) {
    moveCameraInstantly = instant;
    curProfile = profile;
    tabPanelCurSelectIndex = DEFAULT_TAB_PANEL_SELECT_INDEX;
}

void PlayerDetailFrameLogic::SetUserProfile(const proto::UserProfile& profile, std::int32_t tabIndex) {
    curProfile = profile;
    // Only stored here: the panel is told about the tab in OnPreShow and OnTransitionInBegin.
    tabPanelCurSelectIndex = tabIndex;
    UpdateView();
}

void PlayerDetailFrameLogic::UpdateView() {
    if (playerInfoView) playerInfoView->SetUserProfile(curProfile);
    if (playerStatisticsView) playerStatisticsView->SetUserProfile(curProfile);
    if (playerAvatarView) playerAvatarView->SetUserProfile(curProfile);
}

void PlayerDetailFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    tabPanel = ui::FindComp<orn::OrnTabPanel>(root, "tab_panel");
    playerInfoContainerObj = ui::FindObj(root, std::string(CONTENTS) + INFO_CONTENT);
    playerStatisticsObj = ui::FindObj(root, std::string(CONTENTS) + RESULT_CONTENT);
    playerAvatarObj = ui::FindObj(root, std::string(CONTENTS) + AVATAR_CONTENT);
    orn::OrnTabPanel* tp = tabPanel.Get();
    if (tp != nullptr) {
        tp->PanelTransitionBeginCallback =
            orn::SafeAction::Wrap<>(this, [this] { OnTabPanelTransitionBegin(); });
        tp->PanelTransitionEndCallback = orn::SafeAction::Wrap<>(this, [this] { OnTabPanelTransitionEnd(); });
    }
    // If the root is loaded again, views bound to the earlier objects are destroyed before new
    // ones take their place.
    DestroyViews();
    if (eng::SceneObject* info = playerInfoContainerObj.Get()) {
        playerInfoView = std::make_unique<PlayerInfoView>();
        playerInfoView->InitView(*info);
    }
    if (eng::SceneObject* stats = playerStatisticsObj.Get()) {
        playerStatisticsView = std::make_unique<PlayerStatisticsView>();
        playerStatisticsView->InitView(*stats);
    }
    if (eng::SceneObject* avatars = playerAvatarObj.Get()) {
        playerAvatarView = std::make_unique<PlayerAvatarView>();
        playerAvatarView->InitView(*avatars);
    }
    // The views above can do without the panel; only the callbacks below need it.
    if (tp == nullptr) return;
    // Taken by reference so that the callback lands in the panel's own entry. Entries are matched
    // by content name, but the handlers store fixed indices 0, 1 and 2, so the panel's order must
    // stay info, result, avatar.
    for (orn::OrnTabPanelData& d : tp->datas) {
        const eng::SceneObject* content = d.content.Get();
        const std::string name = content ? content->name() : std::string();
        if (name == INFO_CONTENT)
            d.onContentShow = orn::SafeAction::Wrap<>(this, [this] { OnInfoContentShow(); });
        else if (name == RESULT_CONTENT)
            d.onContentShow = orn::SafeAction::Wrap<>(this, [this] { OnResultContentShow(); });
        else if (name == AVATAR_CONTENT)
            d.onContentShow = orn::SafeAction::Wrap<>(this, [this] { OnAvatarContentShow(); });
    }
}

void PlayerDetailFrameLogic::OnPreShow(Callback frameEnterShow) {
    if (orn::OrnTabPanel* tp = tabPanel.Get()) tp->SetDefaultSelectIndex(tabPanelCurSelectIndex);
    IShowroom* room = seams::Showroom();
    if (room == nullptr) {
        if (frameEnterShow) frameEnterShow();
        return;
    }
    room->EnableAvatarModel(true);
    room->UpdateAvatarModel(curProfile.avatar(), nullptr);
    // Whichever of the camera and the wait comes first shows the frame; the other finds its ticket stale.
    CancelWait();
    // If this showing draws ticket 5, the first of camera and timeout moves showTicket_ on to 6;
    // the other then compares 5 with 6 and returns. A newer OnPreShow outdates it in the same way.
    const std::uint64_t ticket = ++showTicket_;
    auto go = [this, ticket, frameEnterShow] {
        if (ticket != showTicket_) return;
        // Moved on before frameEnterShow runs, so a second call of go from inside it cannot show
        // the frame twice.
        ++showTicket_;
        CancelWait();
        if (frameEnterShow) frameEnterShow();
    };
    // Set before the camera is asked, so that if it answers within the call, go finds this wait
    // and cancels it. The delay is in milliseconds, here 2 * 1000.
    wait_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                                  [this, ticket, go] {
                                                                      // Checked here as well as in go, so that an outdated
                                                                      // timeout logs no warning.
                                                                      if (ticket != showTicket_) return;
                                                                      orn::Logger::LogWarning(
                                                                          "showroom camera did not answer");
                                                                      go();
                                                                  }),
                                          kShowroomWaitSeconds * 1000);
    room->ChangeCameraFocusPos(IShowroom::CamFocusPos::Avatar, moveCameraInstantly,
                               orn::SafeAction::Wrap<>(this, go));
}

void PlayerDetailFrameLogic::OnTransitionInBegin() {
    if (orn::OrnTabPanel* tp = tabPanel.Get(); tp != nullptr && !tp->datas.empty()) {
        const int def = tp->DefaultSelectIndex();
        const orn::OrnTabPanelData* cur = tp->CurTabData();
        // True when the current tab is already the default one; the index is range-checked before
        // it is used. A frame left on the avatar tab and opened again has cur at entry 2 and def
        // at 0, so Select(0) brings back the info tab.
        const bool same = cur != nullptr && def >= 0 && static_cast<std::size_t>(def) < tp->datas.size() &&
                          cur == &tp->datas[static_cast<std::size_t>(def)];
        if (same)
            tp->PlayTabPanelTransitionIn();
        else
            tp->Select(tabPanelCurSelectIndex);
    }
    // Comes before the refreshes below so that they draw the new player. Views in hidden tabs are
    // refreshed later by their content-show handlers.
    UpdateView();
    if (playerInfoView && ActiveInHierarchy(playerInfoContainerObj)) playerInfoView->UpdateView(true);
    if (playerStatisticsView && ActiveInHierarchy(playerStatisticsObj))
        playerStatisticsView->UpdateView(true);
    if (playerAvatarView && ActiveInHierarchy(playerAvatarObj)) playerAvatarView->ShowView();
}

void PlayerDetailFrameLogic::OnTransitionOutBegin() {
    orn::GUIFrameLogic::OnTransitionOutBegin();
    if (orn::OrnTabPanel* tp = tabPanel.Get()) tp->PlayTabPanelTransitionOut();
}

void PlayerDetailFrameLogic::OnDestroy() {
    CancelWait();
    if (orn::OrnTabPanel* tp = tabPanel.Get()) {
        tp->PanelTransitionBeginCallback = nullptr;
        tp->PanelTransitionEndCallback = nullptr;
    }
    DestroyViews();
}

// Each view gets its Destroy call before it is deleted. The pointers end up null, so a repeated
// call does nothing.
void PlayerDetailFrameLogic::DestroyViews() {
    if (playerInfoView) playerInfoView->Destroy();
    playerInfoView.reset();
    if (playerStatisticsView) playerStatisticsView->Destroy();
    playerStatisticsView.reset();
    if (playerAvatarView) playerAvatarView->Destroy();
    playerAvatarView.reset();
}

// Also called when nothing is waiting; wait_ is then a default handle.
void PlayerDetailFrameLogic::CancelWait() {
    orn::CoroutineMgr::ClearTimeout(wait_);
    wait_ = {};
}

void PlayerDetailFrameLogic::OnInfoContentShow() {
    tabPanelCurSelectIndex = 0;
    if (playerInfoView) playerInfoView->UpdateView(true);
}

void PlayerDetailFrameLogic::OnResultContentShow() {
    tabPanelCurSelectIndex = 1;
    if (playerStatisticsView) playerStatisticsView->UpdateView(true);
}

void PlayerDetailFrameLogic::OnAvatarContentShow() {
    tabPanelCurSelectIndex = 2;
    if (playerAvatarView) playerAvatarView->ShowView();
}

// Holds the block until OnTabPanelTransitionEnd; a begin without its end would leave it in place.
void PlayerDetailFrameLogic::OnTabPanelTransitionBegin() {
    orn::NetHooks::ScreenBlocker().BlockScreen(true);
}

void PlayerDetailFrameLogic::OnTabPanelTransitionEnd() {
    orn::NetHooks::ScreenBlocker().UnBlockScreen(true);
}

} // namespace skarn
