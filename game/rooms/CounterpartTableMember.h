#pragma once
// One seat of a room or match group as the lobby screens show it. Built once from a server seat record and
// never edited: an update builds new members.
#include <cstdint>
#include <string>

namespace proto {
class RoomMember;
class MatchMember;
} // namespace proto

namespace skarn {

class CounterpartTableMember {
public:
    std::string UID;
    std::string CarID;
    std::string PaintID;
    bool Ready = false;
    std::int32_t Location = -1;
    bool IsAI = false;
    std::string Flag;
    std::string PlayerName;
    std::string Portrait;
    std::string PortraitFrame;

    CounterpartTableMember() = default;
    // A null record gives the empty member (Location -1).
    explicit CounterpartTableMember(const proto::RoomMember* record);
    explicit CounterpartTableMember(const proto::MatchMember* record);

    bool Validate() const { return !UID.empty(); }
};

} // namespace skarn
