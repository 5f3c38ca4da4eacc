#pragma once
// Owns the two lobby frames for the home state: loads them one after the other, tells whether they are
// ready or open, opens the one of the current match type and closes both. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/rooms/LobbySeams.h"

namespace orn {
class GUIFrame;
} // namespace orn

namespace skarn {

class CounterpartTableModel;
class HomeRoomFrameLogic;
class MatchRoomFrameLogic;

class RoomView : public orn::View {
public:
    static constexpr const char* HOME_ROOM_FRAME_ID = lobby::HOME_ROOM_FRAME_ID;
    static constexpr const char* MATCH_ROOM_FRAME_ID = lobby::MATCH_ROOM_FRAME_ID;
    static constexpr std::array<const char*, 2> FRAME_ID_LIST = {HOME_ROOM_FRAME_ID, MATCH_ROOM_FRAME_ID};
    static constexpr const char* FRAME_LAYER = "ui_panel";

    ~RoomView() override;
    std::string ID() const override { return lobby::ROOM_VIEW_ID; }
    void OnDestroy() override;

    // One frame after the other, each started at the end of the engine frame the previous one loaded in.
    // A frame that already exists is skipped.
    void LoadFramesOneByOne();
    bool IsReady() const;
    void LoadFrames();
    void LoadFrame(const std::string& id, std::function<void()> callback);
    void OpenFrames();
    void CloseFrames();
    bool IsHomeRoomFrameOpened() const;
    bool IsMatchRoomFrameOpened() const;
    HomeRoomFrameLogic* HomeRoomLogic() const;
    MatchRoomFrameLogic* MatchRoomLogic() const;
    skarn::CounterpartTableModel* CounterpartTableModel() const;

    std::int32_t CurFrameIdx() const { return curFrameIdx; }

private:
    void DoLoadFramesOneByOne();
    void ScheduleNext();

    std::int32_t curFrameIdx = 0;
    orn::CoroutineMgr::TimeoutHandle nextJob;
};

} // namespace skarn
