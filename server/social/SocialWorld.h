#pragma once
// The test server's profiles and settings: the ten "/user/..." profile paths, "/user_setting/set" and
// "/performance/profile/<n>" (n = 0, 1, 5, 10) over a small scripted directory of players.
// - A request's user is the uid its "stk" query names (through the token lookup), else the default user.
// - Nicknames: one holding a dirty word gives 1511, one shorter than 2 characters 1508. An avatar already
//   unlocked gives 1520, an unknown player 1500. Likes count LikeToday and Like of the liked player and
//   pay the cost in the answer's Base (one trade spending it). A country change takes a code of COUNTRIES
//   (else 1503) until the user made as many as the fixture's limit (then 1513).
// - Friends: per user a friend list, incoming requests and a black list, the three GET lists and the seven
//   POSTs (send, remove, accept, reject, block, unblock, "/friend/list/update"). A send lists the sender
//   among the receiver's requests; an accept moves the request into both players' lists. The pushes 20000
//   and 20001 go through the push peer when the test sends them (PushFriend*).
// - Leaderboards per (type, region) of the "type" and "region" queries; achievement progress and claims per
//   user, "/achievement/count" the claimable count set by the test, claims answered with the reward set per
//   task id (its Base) and recorded.
// - Any path can be scripted to answer a code, after a delay, held until the server releases stalled
//   replies, or with a payload that does not decode.
// Thread-safe: the server calls the routes on its own threads while the test scripts the world.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/TestServer.h"

namespace proto {
class AuthUserLoginResult;
class BaseUserProperty;
class FriendConf;
class FriendListRes;
class FriendRes;
class LeaderboardAlliance;
class LeaderboardConfig;
class LeaderboardUser;
class UserAchievement;
class Faq;
class ProdInfo;
class ProfileConfig;
class UserProfile;
class UserSetting;
class PerformanceProfile;
} // namespace proto

namespace skarn::test {

class LoginWorld;
class StreamPeer;

// The fixture blocks: limits 120/2/3/2/16/2 (description, country changes, free likes, renames, longest and
// shortest name) with a like costing 10 diamonds; terms, privacy and credits texts; two FAQ groups.
proto::ProfileConfig ProfileFixture();
proto::ProdInfo ProdInfoFixture();
proto::Faq FaqFixture();
// "friend": at most 100 friends; "leaderboard": the five boards, every region, titled by type.
proto::FriendConf FriendFixture();
proto::LeaderboardConfig LeaderboardFixture();
// Puts the five fixture blocks ("profile", "prod_info", "faq", "friend", "leaderboard", hashes "h2-<name>") in the world's metadata
// store and in `reply`'s metadata list, sets it as the user log-in reply and gives it back.
proto::AuthUserLoginResult InstallSocialContent(LoginWorld& world, proto::AuthUserLoginResult reply);

class SocialWorld {
public:
    static constexpr std::int32_t ERR_NOT_FOUND = 1500;
    static constexpr std::int32_t ERR_NICKNAME_TOO_SHORT = 1508;
    static constexpr std::int32_t ERR_NICKNAME_DIRTY_WORD = 1511;
    static constexpr std::int32_t ERR_AVATAR_HAS_OWNED = 1520;
    static constexpr std::int32_t ERR_FRIEND_REQ_EXPIRED = 1314;
    static constexpr std::int32_t ERR_FRIEND_USER_NOT_FOUND = 1320;
    static constexpr std::int32_t ERR_FRIEND_NOT_FRIEND = 1330;
    static constexpr std::int32_t ERR_ACHIEVEMENT_CLAIMED = 1; // any failure code: the client reads none
    static constexpr std::int32_t PUSH_FRIEND_NEW_REQUEST = 20000;
    static constexpr std::int32_t PUSH_FRIEND_ACCEPTED = 20001;
    static constexpr std::int32_t ERR_NOT_VALID_LOCATION = 1503;
    static constexpr std::int32_t ERR_CHANGE_LOC_LIMIT = 1513;
    static constexpr const char* DIRTY_WORD = "dirty";
    static constexpr std::array<const char*, 6> COUNTRIES = {"cn", "de", "fr", "gb", "jp", "us"};

    using UidLookup = std::function<std::string(const std::string& stk)>;

    explicit SocialWorld(TestServer& server, UidLookup uidForToken = {});
    // On the log-in world: callers found by its token table; the log-in reply's player in the directory.
    SocialWorld(TestServer& server, LoginWorld& world, const proto::AuthUserLoginResult& reply);
    ~SocialWorld();
    SocialWorld(const SocialWorld&) = delete;
    SocialWorld& operator=(const SocialWorld&) = delete;

    static const std::vector<std::string>& Paths();

    void SetDefaultUser(const std::string& uid);
    // Adds or replaces a player (by Uid; found by Uid or Aid).
    void AddPlayer(const proto::UserProfile& profile);
    std::optional<proto::UserProfile> Player(const std::string& uid) const;
    std::int32_t NickNameChanges(const std::string& uid) const;
    std::int32_t LocChanges(const std::string& uid) const;
    void SetSetting(const std::string& uid, const proto::UserSetting& setting);
    void SetPerformanceProfile(std::int32_t level, const proto::PerformanceProfile& profile);

    // Friends of `uid`; pushes go through `peer` (none: no pushes).
    void SetPushPeer(StreamPeer* peer);
    void SetFriends(const std::string& uid, const proto::FriendListRes& list);
    void SetFriendRequests(const std::string& uid, const proto::FriendListRes& list);
    void SetBlackList(const std::string& uid, const proto::FriendListRes& list);
    proto::FriendListRes Friends(const std::string& uid) const;
    proto::FriendListRes FriendRequests(const std::string& uid) const;
    proto::FriendListRes BlackList(const std::string& uid) const;
    // Sends 20000 (a request from `from`) or 20001 (`from` accepted) through the push peer.
    void PushFriendRequest(const proto::FriendRes& from);
    void PushFriendAccepted(const proto::FriendRes& from);

    void SetUserBoard(const std::string& type, const std::string& region, const proto::LeaderboardUser& board);
    void SetAllianceBoard(const std::string& type, const std::string& region,
                          const proto::LeaderboardAlliance& board);
    void SetAchievements(const std::string& uid, const proto::UserAchievement& progress);
    void SetAchievementCount(const std::string& uid, std::int32_t count);
    // The Base a claim of `taskId` answers with (none: no trades).
    void SetClaimReward(const std::string& taskId, const proto::BaseUserProperty& base);
    proto::UserAchievement Achievements(const std::string& uid) const;

    // Scripting: a code (0 restores), a delay, an undecodable payload with code 0.
    void FailPath(const std::string& path, std::int32_t code);
    void DelayPath(const std::string& path, int ms);
    void GarblePath(const std::string& path, bool garble = true);
    void HoldPath(const std::string& path, bool hold = true);

    // Requests to the world's paths, in arrival order; one path when given.
    std::vector<RecordedRequest> Requests(const std::string& path = {}) const;

    // The world's data behind its lock (the routes' view).
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace skarn::test
