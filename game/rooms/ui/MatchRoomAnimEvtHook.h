#pragma once
// Lets the match room's animation clips tell the screen where they are: each method, called by a clip
// event, emits its fixed event on the shared animation-event dispatcher with (event name, the object
// carrying this hook). Holds no state. Main thread only.
#include "platform/engine/scene/Component.h"

namespace skarn {

class MatchRoomAnimEvtHook : public eng::Behaviour {
public:
    static constexpr const char* BUBBLE_IN = "match_room_bubble_in";
    static constexpr const char* BOTTOM_OUT = "match_room_bottom_out";
    static constexpr const char* FRIEND_OUT = "match_room_friend_out";
    static constexpr const char* CONTENT_PLAYER_IN = "match_room_content_player_in";

    MatchRoomAnimEvtHook();
    MatchRoomAnimEvtHook(const MatchRoomAnimEvtHook& o);

    void OnBubbleIn();
    void OnBottomOut();
    void OnFriendBtnOut();
    void OnContentPlayerIn();

private:
    void Emit(const char* name);
};

} // namespace skarn
