/*
 * Turns a room or match-group message into one table record of id, leader, flags and team lists. A
 * room's members are gathered in Members and then split into two teams by location, while a
 * group's members all go into TeamA.
 */
#include "game/rooms/CounterpartTableInfo.h"

#include "framework/core/log/Logger.h"
#include "protocol/match_room.pb.h"

namespace skarn {

CounterpartTableInfo::CounterpartTableInfo(const proto::RoomInfo* room) {
    UpdateData(room);
}

CounterpartTableInfo::CounterpartTableInfo(const proto::MatchGroup* group) {
    UpdateData(group);
}

void CounterpartTableInfo::UpdateData(const proto::RoomInfo* room) {
    // A null message is logged and leaves the existing data untouched; it does not clear the
    // table.
    if (room == nullptr) {
        orn::Logger::LogWarning("Fail to init RoomInfo, because RoomInfo is null");
        return;
    }
    RoomID = room->rid();
    Leader = room->leader();
    EnableAI = room->ai();
    IsMatching = false;
    ReadyToStart = room->start();
    Members.clear();
    for (const auto& m : room->members())
        Members.push_back(std::make_shared<const CounterpartTableMember>(&m));
    // DivideIntoTeams only appends, so both teams must be emptied first or a second update would
    // list members twice.
    TeamA.clear();
    TeamB.clear();
    DivideIntoTeams();
}

void CounterpartTableInfo::UpdateData(const proto::MatchGroup* group) {
    if (group == nullptr) {
        orn::Logger::LogWarning("Fail to init RoomInfo, because MatchGroup is null");
        return;
    }
    RoomID = group->gid();
    Leader = group->leader();
    EnableAI = false;
    IsMatching = group->matching();
    ReadyToStart = group->start();
    TeamA.clear();
    TeamB.clear();
    for (const auto& m : group->members())
        TeamA.push_back(std::make_shared<const CounterpartTableMember>(&m));
}

void CounterpartTableInfo::Clear() {
    RoomID.clear();
    Leader.clear();
    EnableAI = false;
    IsMatching = false;
    ReadyToStart = false;
    TeamA.clear();
    TeamB.clear();
    Members.clear();
}

void CounterpartTableInfo::DivideIntoTeams() {
    for (const auto& m : Members) {
        // The teams share the member objects with Members. A Location equal to GameTeamCapacity
        // already belongs to TeamB, and one less is the last of TeamA.
        if (!m) continue;
        (m->Location < GameTeamCapacity ? TeamA : TeamB).push_back(m);
    }
}

} // namespace skarn
