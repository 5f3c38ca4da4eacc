#pragma once
// The rooms and match groups the client has heard of, which one is current, the match type and game mode
// being played, the practice choice and the matching time-outs of the server metadata "matching".
// - Main thread only. Filled by the room controller; read by the lobby screens.
// - An update never edits an info in place: it stores a new one under the id, so a holder of an older info
//   keeps old data.
// - CURRENT_RID_CHANGED is emitted synchronously on the game manager's bus when the current id changes to
//   a non-empty value.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "game/rooms/CounterpartTableInfo.h"

namespace proto {
class RoomInfo;
class MatchGroup;
class MatchingConfig;
} // namespace proto

namespace skarn {

class CounterpartTableModel : public orn::Model {
public:
    using InfoPtr = std::shared_ptr<CounterpartTableInfo>;
    using MemberPtr = CounterpartTableInfo::MemberPtr;

    static constexpr const char* METADATA_NAME = "matching";
    static constexpr int GameTeamCapacity = CounterpartTableInfo::GameTeamCapacity;

    std::string ID() const override { return "CounterpartTableModel"; }
    void OnDestroy() override;

    bool StartImmediately = false;
    bool IsPractice = false;
    std::int32_t PracticeMapSlotNum = 0;
    std::string MatchMode;

    const std::string& CurrentTID() const { return currentTID; }
    void SetCurrentTID(const std::string& id);
    const std::string& MatchType() const { return matchType; }
    void SetMatchType(std::string type) { matchType = std::move(type); }
    // Null until the "matching" metadata has arrived.
    const proto::MatchingConfig* MatchingConf() const { return matchingConf.get(); }
    // What the "matching" handler stores; also for tools that run without the metadata service.
    void SetMatchingConf(std::shared_ptr<const proto::MatchingConfig> conf) { matchingConf = std::move(conf); }

    // Empties the tables and registers "matching" with the metadata service.
    void InitMetadata();

    InfoPtr GetTableInfo(const std::string& id) const;
    InfoPtr GetCurrentTableInfo() const { return GetTableInfo(currentTID); }
    // A record without an id is refused with a warning ("table record without id:" and `where`).
    void UpdateTableByRoomInfo(const proto::RoomInfo& room, const std::string& where = "room");
    void UpdateTableByMatchGroupInfo(const proto::MatchGroup& group, const std::string& where = "group");
    void RemoveTableInfo(const std::string& id);
    void ClearCurrent();
    std::int32_t GetMaxMatchingTime(const std::string& matchType) const;

    MemberPtr GetTableMember(const std::string& tid, std::int32_t loc) const;
    MemberPtr GetCurrentTableMember(std::int32_t loc) const { return GetTableMember(currentTID, loc); }
    MemberPtr GetLocalMember() const;
    bool IsCurrentTableOwner() const;

    std::size_t TableCount() const { return tableDic.size(); }

private:

    std::string matchType;
    std::shared_ptr<const proto::MatchingConfig> matchingConf;
    orn::OrderedMap<std::string, InfoPtr> tableDic;
    std::string currentTID;
};

class CounterpartTableHelper {
public:
    static bool IsCurCounterpartTableLeader(const CounterpartTableInfo* info);
    static CounterpartTableInfo::MemberPtr GetCurMember(const CounterpartTableInfo* info);
};

} // namespace skarn
