#pragma once
// The two lobby frames as the room controller knows them: their ids, whether one is open, and the match
// room screen it drives. The screens live in a library above; the controller finds the match room's logic
// through its frame. Main thread only.
#include <functional>

namespace orn {
class GUIFrame;
} // namespace orn

namespace skarn {

namespace lobby {
inline constexpr const char* ROOM_VIEW_ID = "RoomView";
inline constexpr const char* HOME_ROOM_FRAME_ID = "ui_home_room";
inline constexpr const char* MATCH_ROOM_FRAME_ID = "ui_match_room";
} // namespace lobby

// A screen: the logic of the match room frame.
class IMatchRoomScreen {
public:
    virtual ~IMatchRoomScreen() = default;
    virtual void ResetRoomData(bool isRoomOwner) = 0;
    virtual void BackHome() = 0;
    virtual void EnterBattle(std::function<void()> cb) = 0;
};

// True when the frame exists and is in TransitionIn or Ready.
bool IsFrameOpened(const orn::GUIFrame* frame);

namespace seams {
// The match room frame's logic; null when the frame is missing or carries another logic.
IMatchRoomScreen* MatchRoomScreen();
} // namespace seams

} // namespace skarn
