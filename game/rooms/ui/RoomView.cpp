/*
 * Loads, opens and closes the two lobby frames through the frame manager. The stepwise load runs
 * in a circle: DoLoadFramesOneByOne starts or skips the frame at curFrameIdx, ScheduleNext moves
 * the index on and books the next step for the end of the engine frame, and the circle ends when
 * the index passes the list. nextJob holds that booking so that it can be cancelled. Queries look
 * the frames up afresh, and without a frame manager they find none.
 */
#include "game/rooms/ui/RoomView.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn {

namespace {
// Null means either that there is no frame manager or that it knows no such frame; callers treat
// both alike.
orn::GUIFrame* FrameOf(const char* id) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm ? fm->GetFrame(id) : nullptr;
}
} // namespace

RoomView::~RoomView() {
    // The booked step captures this, so it must not outlive the view.
    orn::CoroutineMgr::ClearTimeout(nextJob);
}

void RoomView::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(nextJob);
    CloseFrames();
}

void RoomView::LoadFramesOneByOne() {
    // Cancels a booked step before the restart; otherwise it would run beside the new sequence and
    // work on the same index.
    orn::CoroutineMgr::ClearTimeout(nextJob);
    curFrameIdx = 0;
    DoLoadFramesOneByOne();
}

void RoomView::DoLoadFramesOneByOne() {
    // Ends the sequence: with two frames the index goes 0, 1, 2 and stays at 2.
    if (curFrameIdx < 0 || curFrameIdx >= static_cast<std::int32_t>(FRAME_ID_LIST.size())) return;
    const std::string id = FRAME_ID_LIST[static_cast<std::size_t>(curFrameIdx)];
    // The frame manager never calls back for a frame that exists: skip it and go on.
    if (FrameOf(id.c_str()) != nullptr) {
        ScheduleNext();
        return;
    }
    // The sequence moves on only through this callback. If LoadFrame finds no manager it logs and
    // returns without calling it, and the index stays where it is.
    LoadFrame(id, orn::SafeAction::Wrap<>(this, [this] { ScheduleNext(); }));
}

void RoomView::ScheduleNext() {
    ++curFrameIdx;
    nextJob = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { DoLoadFramesOneByOne(); }));
}

bool RoomView::IsReady() const {
    for (const char* id : FRAME_ID_LIST) {
        const orn::GUIFrame* f = FrameOf(id);
        if (f == nullptr || !f->IsRootLoaded()) return false;
    }
    return true;
}

// Requests both frames at once, without waiting for one before the other and without skipping
// those that exist.
void RoomView::LoadFrames() {
    for (const char* id : FRAME_ID_LIST)
        LoadFrame(id, nullptr);
}

void RoomView::LoadFrame(const std::string& id, std::function<void()> callback) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) {
        orn::Logger::LogError("no frame manager to load:{0}", id);
        return;
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm->GetGUIFrameLayer(FRAME_LAYER);
    info->Persistent = false;
    // The logic object is chosen by id and created anew for each load; another id gets a frame
    // without logic.
    if (id == HOME_ROOM_FRAME_ID) {
        info->Logic = std::make_shared<HomeRoomFrameLogic>();
    } else if (id == MATCH_ROOM_FRAME_ID) {
        info->Logic = std::make_shared<MatchRoomFrameLogic>();
    }
    fm->Load(info, std::move(callback));
}

void RoomView::OpenFrames() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    skarn::CounterpartTableModel* model = CounterpartTableModel();
    if (fm == nullptr || model == nullptr) return;
    // Any other match type opens nothing.
    const std::string& type = model->MatchType();
    if (type == "room" || type == "quick") {
        fm->Open(HOME_ROOM_FRAME_ID);
    } else if (type == "rank") {
        fm->Open(MATCH_ROOM_FRAME_ID);
    }
}

void RoomView::CloseFrames() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // Only a shown frame has anything to close: a frame loaded ahead (never shown) or closed already stays
    // as it is.
    for (const char* id : FRAME_ID_LIST)
        if (IsFrameOpened(fm->GetFrame(id))) fm->Close(id, nullptr, false);
}

bool RoomView::IsHomeRoomFrameOpened() const {
    return IsFrameOpened(FrameOf(HOME_ROOM_FRAME_ID));
}

bool RoomView::IsMatchRoomFrameOpened() const {
    return IsFrameOpened(FrameOf(MATCH_ROOM_FRAME_ID));
}

HomeRoomFrameLogic* RoomView::HomeRoomLogic() const {
    orn::GUIFrame* f = FrameOf(HOME_ROOM_FRAME_ID);
    // Also null when the frame exists but its logic is of another type.
    return f ? dynamic_cast<HomeRoomFrameLogic*>(f->Logic()) : nullptr;
}

MatchRoomFrameLogic* RoomView::MatchRoomLogic() const {
    orn::GUIFrame* f = FrameOf(MATCH_ROOM_FRAME_ID);
    return f ? dynamic_cast<MatchRoomFrameLogic*>(f->Logic()) : nullptr;
}

// Inside the class this method hides the type of the same name, which is why the type is written
// with skarn:: here and in OpenFrames.
skarn::CounterpartTableModel* RoomView::CounterpartTableModel() const {
    orn::App* app = orn::App::Instance();
    return app && app->GetGameMgr() ? app->GetGameMgr()->GetModel<skarn::CounterpartTableModel>() : nullptr;
}

} // namespace skarn
