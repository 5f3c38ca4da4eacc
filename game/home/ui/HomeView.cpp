/*
 * Loads the home screens' frames from a fixed table and drives that loading as a chain of one-shot
 * jobs. InitViewOneByOne and ReloadMissing start the chain, DoLoadFramesOneByOne handles the frame
 * at curFrameIdx, and ScheduleNext advances the index and queues the next step. nextJob_ holds the
 * one pending step and has to be cleared before another chain starts, or two chains would advance
 * the same index. The frame manager is looked up again on each use, and its absence turns a call
 * into a no-op or a null result.
 */
#include "game/home/ui/HomeView.h"

#include <any>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/EconomyController.h"
#include "game/garage/ui/BlueprintConfirmDialogLogic.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/garage/ui/ShowTankFrameLogic.h"
#include "game/home/ui/HomeFrameLogic.h"
#include "game/home/ui/TopBarFrameLogic.h"
#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/InviteRoomDialogueFrameLogic.h"
#include "game/rooms/ui/RoomView.h"
#include "game/social/achievements/ui/AchievementLogic.h"
#include "game/social/friends/ui/FriendFrameLogic.h"
#include "game/social/leaderboard/ui/LeaderboardFrameLogic.h"
#include "game/social/settings/ui/UserSettingLogic.h"
#include "game/store/ui/OfferLogic.h"
#include "game/store/ui/StoreLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using CT = orn::GUIFrameClosedType;

// What LoadFrame needs for one listed frame: its layer's name, what closing does to it, and the
// factory of its logic.
struct Row {
    const char* layer;
    CT closed;
    std::shared_ptr<orn::GUIFrameLogic> (*make)();
};

// Gives each logic type a factory of the same signature, so that the table can hold plain function
// pointers. Each call makes a new logic, so a frame that is loaded again starts with fresh state.
template <class T> std::shared_ptr<orn::GUIFrameLogic> Make() {
    return std::make_shared<T>();
}

// In the order of FRAME_ID_LIST.
const Row kRows[] = {
    {"ui_panel", CT::OutOfScreen, &Make<HomeFrameLogic>},
    {"ui_panel", CT::OutOfScreen, &Make<GarageFrameLogic>},
    {"ui_global", CT::OutOfScreen, &Make<InviteRoomDialogueFrameLogic>},
    {"ui_panel", CT::Deactive, &Make<FriendFrameLogic>},
    {"ui_panel", CT::Deactive, &Make<LeaderboardFrameLogic>},
    {"ui_dock", CT::OutOfScreen, &Make<TopBarFrameLogic>},
    {"ui_panel", CT::Deactive, &Make<UserSettingLogic>},
    {"ui_panel", CT::Deactive, &Make<StoreLogic>},
    {"ui_popup", CT::Deactive, &Make<OfferLogic>},
    {"ui_panel", CT::Deactive, &Make<AchievementLogic>},
};
// Checks the length only. The rows are matched to the ids by index, so swapping two ids without
// swapping their rows still compiles and gives both frames the wrong logic.
static_assert(std::size(kRows) == HomeView::FRAME_ID_LIST.size());

// Null means either no frame manager or no frame of that id; callers here treat both as "not
// there".
orn::GUIFrame* FrameOf(const char* id) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm ? fm->GetFrame(id) : nullptr;
}

using seams::Gm;

} // namespace

HomeView::HomeView() : handlerRegistered_(&seams::GameBus) {}

HomeView::~HomeView() {
    // The pending step calls back into this view, so it is cancelled before the members go.
    orn::CoroutineMgr::ClearTimeout(nextJob_);
    UnregisterEventHandler();
}

void HomeView::OpenReveal(const std::string& carId, const std::string& skin, const std::string& paint) {
    ShowTankFrameLogic::Open(carId, skin, paint);
}

void HomeView::ShowAvatarReveal(const std::string& avatarId) {
    ShowTankFrameLogic::Open(avatarId);
}

void HomeView::OpenBlueprintDialog(RedeemerDataPtr missing, std::function<void()> confirm,
                                   std::function<void()> cancel) {
    // Returns before either callback is taken over, so neither confirm nor cancel runs.
    if (!missing) return;
    BlueprintConfirmDialogLogic::Open(*missing, std::move(confirm), std::move(cancel));
}

void HomeView::OnDestroy() {
    DeInitView();
}

void HomeView::LoadFrame(const std::string& id, std::function<void()> callback) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // The callback is dropped here, so a running chain stops at this frame with curFrameIdx
    // unchanged.
    if (fm == nullptr) {
        orn::Logger::LogError("no frame manager to load:{0}", id);
        return;
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Persistent = false;
    // An id outside the list keeps this layer, the info's default closing type and no logic.
    const char* layer = "ui_panel";
    for (std::size_t i = 0; i < FRAME_ID_LIST.size(); ++i) {
        if (id != FRAME_ID_LIST[i]) continue;
        layer = kRows[i].layer;
        info->ClosedType = kRows[i].closed;
        info->Logic = kRows[i].make();
        break;
    }
    info->Layer = fm->GetGUIFrameLayer(layer);
    fm->Load(info, std::move(callback));
}

void HomeView::InitViewOneByOne() {
    RegisterEventHandler();
    orn::CoroutineMgr::ClearTimeout(nextJob_);
    curFrameIdx = 0;
    DoLoadFramesOneByOne();
}

// Requests the absent frames in one go, without waiting for roots. A frame that exists but is
// still loading is skipped too.
void HomeView::InitView() {
    RegisterEventHandler();
    for (const char* id : FRAME_ID_LIST)
        if (FrameOf(id) == nullptr) LoadFrame(id, nullptr);
}

void HomeView::DoLoadFramesOneByOne() {
    // This is how the chain ends: after the tenth frame curFrameIdx is 10 and nothing more is
    // queued.
    if (curFrameIdx < 0 || curFrameIdx >= static_cast<std::int32_t>(FRAME_ID_LIST.size())) return;
    const char* id = FRAME_ID_LIST[static_cast<std::size_t>(curFrameIdx)];
    // The frame manager never calls back for a frame that exists: one with its root counts as loaded, one
    // still loading is waited for.
    if (orn::GUIFrame* f = FrameOf(id)) {
        if (f->IsRootLoaded()) {
            ScheduleNext();
        } else {
            // Polls until the root arrives or the frame disappears, then runs the same index
            // again: a loaded frame moves the chain on, a vanished one is requested anew.
            nextJob_ = orn::CoroutineMgr::Until(
                orn::SafeAction::Wrap<>(this, [this] { DoLoadFramesOneByOne(); }), [id] {
                    orn::GUIFrame* g = FrameOf(id);
                    return g == nullptr || g->IsRootLoaded();
                });
        }
        return;
    }
    LoadFrame(id, orn::SafeAction::Wrap<>(this, [this] { ScheduleNext(); }));
}

void HomeView::ScheduleNext() {
    // The index moves before the wait, so CurFrameIdx() already names the next frame: once
    // "ui_home" (0) has its root it reads 1, and "ui_garage" is requested at the end of that
    // frame.
    ++curFrameIdx;
    nextJob_ =
        orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { DoLoadFramesOneByOne(); }));
}

bool HomeView::IsReady() const {
    return MissingFrames().empty();
}

std::vector<std::string> HomeView::MissingFrames() const {
    std::vector<std::string> out;
    for (const char* id : FRAME_ID_LIST) {
        const orn::GUIFrame* f = FrameOf(id);
        if (f == nullptr || !f->IsRootLoaded()) out.emplace_back(id);
    }
    return out;
}

void HomeView::ReloadMissing() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    for (const char* id : FRAME_ID_LIST) {
        orn::GUIFrame* f = fm->GetFrame(id);
        // Only frames stuck without a root are destroyed. Loaded ones stay, and the chain
        // restarted at 0 passes over them.
        if (f != nullptr && !f->IsRootLoaded()) fm->Destroy(id);
    }
    orn::CoroutineMgr::ClearTimeout(nextJob_);
    curFrameIdx = 0;
    // A destroyed frame leaves the manager at its next update.
    nextJob_ =
        orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { DoLoadFramesOneByOne(); }));
}

void HomeView::OpenFrames() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    fm->Open(TOP_BAR_FRAME_ID);
    fm->Open(HOME_FRAME_ID);
}

void HomeView::DeInitView() {
    // Cancelled before the frames are collected, so that no queued step loads one again
    // afterwards.
    orn::CoroutineMgr::ClearTimeout(nextJob_);
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->GCFrames();
    UnregisterEventHandler();
}

void HomeView::RegisterEventHandler() {
    handlerRegistered_.Register({{GGE::USER_LEVEL_UP, {this, &HomeView::OnPlayerLevelUp}}});
}

void HomeView::UnregisterEventHandler() {
    handlerRegistered_.Unregister();
}

void HomeView::OnPlayerLevelUp(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast yields null for a body of another type instead of throwing. The
    // result points into the event, so it is valid only during this call.
    const auto* up = ge ? std::any_cast<proto::UserLevelUp>(&ge->body) : nullptr;
    if (up == nullptr) return;
    orn::CommonToastLogic::ShowToast("level Up " + std::to_string(up->level()));
    orn::GameMgr* gm = Gm();
    if (auto* eco = gm ? gm->GetController<EconomyController>() : nullptr) eco->ResetLevelUpData();
}

orn::GUIFrame* HomeView::OnlineBattleFrame() const {
    return FrameOf(HOME_FRAME_ID);
}

HomeFrameLogic* HomeView::OnlineBattleLogic() const {
    orn::GUIFrame* f = OnlineBattleFrame();
    // Null also when the frame carries a logic of another type.
    return f ? dynamic_cast<HomeFrameLogic*>(f->Logic()) : nullptr;
}

orn::GUIFrame* HomeView::RoomFrame() const {
    return FrameOf(RoomView::HOME_ROOM_FRAME_ID);
}

HomeRoomFrameLogic* HomeView::RoomLogic() const {
    orn::GUIFrame* f = RoomFrame();
    return f ? dynamic_cast<HomeRoomFrameLogic*>(f->Logic()) : nullptr;
}

} // namespace skarn
