#pragma once
// The signed-in player's social lists: friends (kept in the default order), incoming requests, blocked
// players and nearby players (nothing fills the last), the friend limit of the "friend" block and the three
// friend red dots.
// - Entries are shared: a row that holds one keeps it valid across a full reload of its list.
// - Every list is keyed by Uid: an entry whose Uid is already listed replaces that entry in place, and only
//   a uid not listed before counts as a new friend.
// - A Status other than "inbattle", "online" and "offline" ranks after "offline".
// - Main thread only; events go synchronously to the game manager's bus.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"

namespace orn {
class Metadata;
}
namespace proto {
class FriendRes;
class FriendListRes;
class FriendRemoveRes;
} // namespace proto

namespace skarn {

class FriendModel : public orn::Model {
public:
    using Entry = std::shared_ptr<proto::FriendRes>;
    using List = std::vector<Entry>;

    enum class FriendListSortOption : std::int32_t {
        eMin = -1,
        eIsNew = 0,
        eAddedTime = 1,
        eIsOnline = 2,
        eLevel = 3,
        ePopularity = 4,
        eMax = 5
    };
    enum class FriendRequestsSortOption : std::int32_t {
        eMin = -1,
        eRequestedTime = 0,
        eLevel = 1,
        ePopularity = 2,
        eIsOnline = 3,
        eMax = 4
    };

    static constexpr const char* PLAYER_STATUS_INBATTLE = "inbattle";
    static constexpr const char* PLAYER_STATUS_ONLINE = "online";
    static constexpr const char* PLAYER_STATUS_OFFLINE = "offline";
    static constexpr const char* FRIEND_METADATA_NAME = "friend";
    static constexpr const char* METADATA_NAME = FRIEND_METADATA_NAME;
    static constexpr int PERIOD = 300;
    static constexpr int UNKNOWN_STATUS_RANK = 3;

    static const std::map<int, std::string>& FriendListSortStrDict();
    static const std::map<int, std::string>& FriendReqSortStrDict();

    std::string ID() const override { return "FriendModel"; }
    void OnStart() override;

    List MyFriendInfoList;
    List MyFriendReqInfoList;
    List NearbyPlayerInfoList;
    List BlockedPlayerInfoList;
    std::int32_t FriendListLimit = 0;

    std::int32_t NewFriendReqCount() const { return newFriendReqCount_; }
    // Emits FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED with the value.
    void SetNewFriendReqCount(std::int32_t value);

    void UpdateFriendList(const proto::FriendListRes& res);
    void UpdateFriendReqList(const proto::FriendListRes& res);
    void UpdateBlackList(const proto::FriendListRes& res);
    void UpdateNearbyPlayerList(const proto::FriendListRes& res);
    void AddPlayerToFriendList(const proto::FriendRes& res);
    void AddNewFriendRequest(const proto::FriendRes& res);
    void RemoveFromFriendList(const std::string& uid);
    void RemoveFromFriendReqList(const std::string& uid);
    void RemoveFromFriendReqList(const proto::FriendRemoveRes& res);
    void RemoveFromBlackList(const proto::FriendRemoveRes& res);

    void SortFriendList();
    FriendListSortOption GetFriendListSortOption() const { return friendListSortOption_; }
    void SetFriendReqSortOption(FriendRequestsSortOption option);
    FriendRequestsSortOption GetFriendReqSortOption() const { return friendReqSortOption_; }

    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
    void InitLoginData();

    // The default order: negative when x comes first (new, status rank, higher level, earlier Time, name by
    // UTF-16 code units).
    int CompareDefault(const proto::FriendRes& x, const proto::FriendRes& y) const;
    // The request order for `option`, then the other request options in turn; larger values first.
    static int CompareRequests(const proto::FriendRes& x, const proto::FriendRes& y, FriendRequestsSortOption option);
    int StatusRank(const std::string& status) const;

private:
    void SetRequestCount();

    std::map<std::string, int, std::less<>> sortOrder;
    FriendListSortOption friendListSortOption_ = FriendListSortOption::eAddedTime;
    FriendRequestsSortOption friendReqSortOption_ = FriendRequestsSortOption::eRequestedTime;
    std::int32_t newFriendReqCount_ = 0;
    bool started_ = false;
};

} // namespace skarn
