#pragma once
// One room or match group as the lobby screens show it: its id, leader, flags and its seats split into the
// two teams. A room keeps every seat in server order in Members too; a group is one team (TeamA) and has no
// Members. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "game/rooms/CounterpartTableMember.h"

namespace proto {
class RoomInfo;
class MatchGroup;
} // namespace proto

namespace skarn {

class CounterpartTableInfo {
public:
    using MemberPtr = std::shared_ptr<const CounterpartTableMember>;
    using MemberList = std::vector<MemberPtr>;

    static constexpr int GameTeamCapacity = 3;

    std::string RoomID;
    std::string Leader;
    bool EnableAI = false;
    MemberList TeamA;
    MemberList TeamB;
    bool IsMatching = false;
    bool ReadyToStart = false;
    MemberList Members;

    CounterpartTableInfo() = default;
    // A null record logs a warning and keeps the empty values.
    explicit CounterpartTableInfo(const proto::RoomInfo* room);
    explicit CounterpartTableInfo(const proto::MatchGroup* group);

    void UpdateData(const proto::RoomInfo* room);
    void UpdateData(const proto::MatchGroup* group);
    void Clear();
    // Seats below GameTeamCapacity go to TeamA, the others to TeamB, in Members order.
    void DivideIntoTeams();
};

} // namespace skarn
