/*
 * Copies a server seat record, from a room or a match group, into the lobby's own member; a null
 * record leaves the defaults.
 */
#include "game/rooms/CounterpartTableMember.h"

#include "protocol/match_room.pb.h"

namespace skarn {

CounterpartTableMember::CounterpartTableMember(const proto::RoomMember* r) {
    if (r == nullptr) return;
    UID = r->memid();
    CarID = r->carid();
    PaintID = r->paint();
    Ready = r->ready();
    Location = r->loc();
    IsAI = r->ai();
    Flag = r->flag();
    PlayerName = r->nickname();
    Portrait = r->picurl();
    PortraitFrame = r->picframe();
}

CounterpartTableMember::CounterpartTableMember(const proto::MatchMember* r) {
    if (r == nullptr) return;
    UID = r->memid();
    CarID = r->carid();
    PaintID = r->paint();
    Ready = r->ready();
    Location = r->loc();
    // A match group's seat always counts as human, whatever its record holds; only room records
    // can mark an AI seat.
    IsAI = false;
    Flag = r->flag();
    PlayerName = r->nickname();
    Portrait = r->picurl();
    PortraitFrame = r->picframe();
}

} // namespace skarn
