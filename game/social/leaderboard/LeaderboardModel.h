#pragma once
// The last answer of every leaderboard (type, region), players and alliances apart, and the "leaderboard"
// configuration block.
// - An answer is replaced whole. A non-empty list is stored with one more row of Rank -1 (the blank slot
//   the frame hides); an empty one stays empty. Each store emits a LeaderboardModelChangeEvent.
// - Answers are shared: a screen holding one keeps it while a newer one replaces it here.
// - Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/events/EventMgr.h"

namespace orn {
class Metadata;
}
namespace proto {
class LeaderboardUser;
class LeaderboardAlliance;
class LeaderboardConfig;
} // namespace proto

namespace skarn {

// Carries the board it announces; emitted as LEADERBOARD_USER_CHAGED or LEADERBOARD_ALLIANCE_CHAGED.
class LeaderboardModelChangeEvent : public orn::GeneralEvent {
public:
    LeaderboardModelChangeEvent(std::string name, std::string type_, std::string region_)
        : orn::GeneralEvent(std::move(name)), type(std::move(type_)), region(std::move(region_)) {}
    std::string type;
    std::string region;
};

class LeaderboardModel : public orn::Model {
public:
    static constexpr const char* TypeRbIndividual = "rb_individual";
    static constexpr const char* TypeRbAlliance = "rb_alliance";
    static constexpr const char* TypeMVPTimes = "mvp_times";
    static constexpr const char* TypeUserLikes = "user_likes";
    static constexpr const char* TypeCarRatings = "car_ratings";
    static constexpr const char* RegionGlobal = "global";
    static constexpr const char* RegionLocal = "local";
    static constexpr const char* RegionFriends = "friends";
    static constexpr const char* METADATA_NAME = "leaderboard";
    static constexpr int PERIOD = 300;

    template <typename T> using Boards = std::map<std::string, std::map<std::string, std::shared_ptr<const T>>>;

    LeaderboardModel();
    ~LeaderboardModel() override;

    std::string ID() const override { return "LeaderboardModel"; }
    void OnStart() override;

    Boards<proto::LeaderboardUser> UserData;
    Boards<proto::LeaderboardAlliance> AllianceData;
    // None until the block has been read.
    std::shared_ptr<const proto::LeaderboardConfig> Config;

    void UpdateUserData(const std::string& type, const std::string& region, proto::LeaderboardUser answer);
    void UpdateAllianceData(const std::string& type, const std::string& region, proto::LeaderboardAlliance answer);
    // The stored answer; null when none.
    std::shared_ptr<const proto::LeaderboardUser> User(const std::string& type, const std::string& region) const;
    std::shared_ptr<const proto::LeaderboardAlliance> Alliance(const std::string& type,
                                                               const std::string& region) const;

    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
};

} // namespace skarn
