/*
 * Answers social requests on a test server from one in-memory State. AllRoutes gathers a table of
 * method, path and answer, and the constructor registers each entry behind a wrapper that locks
 * the state, records the request, then either returns a scripted failure or runs the route's
 * answer. SocialWorld's setters and getters take the same mutex, so a test can script and inspect
 * while requests arrive. Route answers and State's own methods run with that mutex already held
 * and must not call anything that locks it again.
 */
#include "server/social/SocialWorld.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "protocol/device_report.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "server/auth/AuthRoutes.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeer.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {

// Shared between SocialWorld and any route handler in progress. Its methods do not lock: the
// caller holds mu, which is not recursive. Maps keyed by a plain string use a uid, except codes,
// delays, garbled and held, which use a route path, and claimRewards, which uses a task id.
struct SocialWorld::State {
    mutable std::mutex mu;
    // Called while mu is held, so the lookup must not call back into a SocialWorld method that
    // locks. An empty function is allowed and sends every request to the default user.
    UidLookup uidForToken;
    std::string defaultUser = "u1";
    std::map<std::string, proto::UserProfile> players; // by uid
    std::map<std::string, std::int32_t> renames;
    std::map<std::string, std::int32_t> locChanges;
    std::map<std::string, proto::UserSetting> settings;
    std::map<std::int32_t, proto::PerformanceProfile> performance;
    std::map<std::string, std::int32_t> codes;
    std::map<std::string, int> delays;
    std::map<std::string, bool> garbled;
    std::map<std::string, bool> held;
    std::vector<RecordedRequest> requests;
    // Not owned. The peer must stay alive until SetPushPeer replaces it or clears it with null.
    StreamPeer* push = nullptr;
    std::map<std::string, proto::FriendListRes> friends, friendRequests, blackLists; // by uid
    std::map<std::pair<std::string, std::string>, proto::LeaderboardUser> userBoards;
    std::map<std::pair<std::string, std::string>, proto::LeaderboardAlliance> allianceBoards;
    std::map<std::string, proto::UserAchievement> achievements;
    std::map<std::string, std::int32_t> achievementCounts;
    std::map<std::string, proto::BaseUserProperty> claimRewards;

    // Builds a list entry from the player's current profile. The entry is a copy, so a later
    // rename does not reach lists that already hold it. An unknown uid still gives an entry, with
    // just the uid and the status set.
    proto::FriendRes AsFriend(const std::string& uid) {
        proto::FriendRes f;
        f.set_uid(uid);
        if (proto::UserProfile* p = Find(uid, {})) {
            f.set_name(p->name());
            f.set_level(p->level());
            f.set_like(p->like());
            f.set_avatar(p->avatar());
            f.set_pic(p->pic());
        }
        f.set_status("online");
        return f;
    }

    // Falls back to the default user in three cases: no "stk" in the query, no lookup function, or
    // a lookup that gives an empty uid.
    std::string UserOf(const RecordedRequest& r) const {
        auto it = r.query.find("stk");
        if (it != r.query.end() && uidForToken) {
            std::string uid = uidForToken(it->second);
            if (!uid.empty()) return uid;
        }
        return defaultUser;
    }
    // A non-empty uid decides alone: if it is unknown the result is null, even when the aid would
    // match. The aid is tried only when uid is empty, and two empty keys find nobody. The pointer
    // stays good while other players are added, because map nodes do not move, but it may be used
    // only under mu.
    proto::UserProfile* Find(const std::string& uid, const std::string& aid) {
        if (!uid.empty()) {
            auto it = players.find(uid);
            return it != players.end() ? &it->second : nullptr;
        }
        for (auto& [_, p] : players)
            if (!aid.empty() && p.aid() == aid) return &p;
        return nullptr;
    }
    // Creates a blank profile for a uid not yet in the directory, so a route that edits the caller
    // works without an earlier AddPlayer. Setting the uid each time keeps the profile in step with
    // its map key.
    proto::UserProfile& Self(const std::string& uid) {
        proto::UserProfile& p = players[uid];
        p.set_uid(uid);
        return p;
    }
};

namespace {

template <typename T> std::string Bytes(const T& m) {
    std::string s;
    m.SerializeToString(&s);
    return s;
}

template <typename T> bool Decode(const RecordedRequest& r, T& out) {
    return out.ParseFromString(r.body);
}

// Gives 0 for an accepted name, so callers can use the result both as an answer code and as a
// failure test. "dirtybob" gives 1511, "a" gives 1508 and "bo" gives 0. The word match is
// case-sensitive and finds the word anywhere in the name; the length is counted in bytes.
std::int32_t NickNameCode(const std::string& name) {
    if (name.find(SocialWorld::DIRTY_WORD) != std::string::npos) return SocialWorld::ERR_NICKNAME_DIRTY_WORD;
    if (name.size() < 2) return SocialWorld::ERR_NICKNAME_TOO_SHORT;
    return 0;
}

using Answer = std::function<Reply(SocialWorld::State&, const std::string& user, const RecordedRequest&)>;

// The POST routes for profiles, settings and performance, as path and answer pairs; AllRoutes adds
// the method. Each answer returns -1 when the body does not decode and does so before touching the
// state, so a bad request changes nothing.
std::vector<std::pair<std::string, Answer>> Answers() {
    std::vector<std::pair<std::string, Answer>> a;
    a.emplace_back("/user/profile", [](SocialWorld::State& s, const std::string&, const RecordedRequest& r) {
        proto::UserProfileReq req;
        if (!Decode(r, req)) return Reply::Code(-1);
        proto::UserProfile* p = s.Find(req.uid(), req.aid());
        return p ? Reply::Code(0, Bytes(*p)) : Reply::Code(SocialWorld::ERR_NOT_FOUND);
    });
    a.emplace_back("/user/profiles", [](SocialWorld::State& s, const std::string&, const RecordedRequest& r) {
        proto::GetUsersProfileReq req;
        if (!Decode(r, req)) return Reply::Code(-1);
        proto::GetusersProfileRes res;
        // Unknown uids are skipped without an error, so the answer can hold fewer profiles than
        // were asked for. The order follows the request, and a uid asked for twice is answered
        // twice.
        for (const std::string& uid : req.uid())
            if (proto::UserProfile* p = s.Find(uid, {})) *res.add_profiles() = *p;
        return Reply::Code(0, Bytes(res));
    });
    a.emplace_back("/user/changeinfo",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::ChangeUserInfoRequest req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       s.Self(user).set_info(req.info());
                       proto::ChangeUserInfoRes res;
                       res.set_info(req.info());
                       return Reply::Code(0, Bytes(res));
                   });
    a.emplace_back("/user/like", [](SocialWorld::State& s, const std::string&, const RecordedRequest& r) {
        proto::UserLikeRequest req;
        if (!Decode(r, req)) return Reply::Code(-1);
        proto::UserProfile* p = s.Find(req.uid(), {});
        if (p == nullptr) return Reply::Code(SocialWorld::ERR_NOT_FOUND);
        p->set_liketoday(p->liketoday() + 1);
        p->set_like(p->like() + 1);
        proto::UserLikeResult res;
        // The cost is echoed from the request, not taken from ProfileFixture, and no stored
        // balance changes. A request without a cost gets an answer without a trade.
        if (req.has_cost()) *res.mutable_base()->add_trades()->add_spendresult() = req.cost();
        *res.mutable_likes() = p->lovers();
        return Reply::Code(0, Bytes(res));
    });
    a.emplace_back("/user/checknickname",
                   [](SocialWorld::State&, const std::string&, const RecordedRequest& r) {
                       proto::CheckUserNickNameRequest req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       return Reply::Code(NickNameCode(req.name()));
                   });
    a.emplace_back("/user/changenickname",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::ChangeUserNickNameRequest req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       // A non-zero code leaves here before the name and the counter are touched,
                       // so renames counts accepted changes only. /user/checknickname uses the
                       // same function, so both routes judge a name alike.
                       if (std::int32_t code = NickNameCode(req.nickname())) return Reply::Code(code);
                       s.Self(user).set_name(req.nickname());
                       ++s.renames[user];
                       proto::ChangeUserNickNameRespons res;
                       res.set_nickname(req.nickname());
                       return Reply::Code(0, Bytes(res));
                   });
    a.emplace_back("/user/changeloc",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::ChangeLocRequest req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       // A reference into the map, so the increment further down is what
                       // LocChanges later reports. A user's first request creates the entry at 0.
                       std::int32_t& changes = s.locChanges[user];
                       // The limit is tested before the country. With the fixture's limit of 2,
                       // two accepted changes bring the count to 2, and a third request gets 1513
                       // whatever country it names. A refused country gets 1503 and does not use
                       // up a change.
                       if (changes >= ProfileFixture().changeloclimit())
                           return Reply::Code(SocialWorld::ERR_CHANGE_LOC_LIMIT);
                       const auto& known = SocialWorld::COUNTRIES;
                       // The array holds C strings, but each is compared with a std::string, so
                       // the match is by content and not by pointer. It is exact: "us" is known,
                       // "US" is not.
                       if (std::find(known.begin(), known.end(), req.loc()) == known.end())
                           return Reply::Code(SocialWorld::ERR_NOT_VALID_LOCATION);
                       ++changes;
                       s.Self(user).set_flag(req.loc());
                       proto::ChangeLocResponse res;
                       res.set_loc(req.loc());
                       return Reply::Code(0, Bytes(res));
                   });
    a.emplace_back("/user/unlock_avatar",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::UnlockAvatarReq req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       proto::UserProfile& self = s.Self(user);
                       // The unlocked list lives in the caller's profile, so avatars given through
                       // AddPlayer count as owned too. This route adds to the list but does not
                       // put the avatar on; /user/update_avatar does that.
                       for (const std::string& id : self.unlockavatars())
                           if (id == req.avatar()) return Reply::Code(SocialWorld::ERR_AVATAR_HAS_OWNED);
                       self.add_unlockavatars(req.avatar());
                       proto::UnlockAvatarRes res;
                       res.set_avatar(req.avatar());
                       res.set_pic("pic_" + req.avatar());
                       // The spending of 10 is only reported to the client. No balance is kept in
                       // State, so an unlock is never refused for lack of diamonds.
                       proto::Redeemer* spent = res.mutable_base()->add_trades()->add_spendresult();
                       spent->set_id("resource_diamond");
                       spent->set_quantity(10);
                       return Reply::Code(0, Bytes(res));
                   });
    a.emplace_back("/user/update_avatar",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::ModifyUserAvatarReq req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       proto::UserProfile& self = s.Self(user);
                       self.set_avatar(req.avatar());
                       self.set_pic("pic_" + req.avatar());
                       proto::ModifyUserAvatarRes res;
                       res.set_avatar(req.avatar());
                       res.set_pic(self.pic());
                       return Reply::Code(0, Bytes(res));
                   });
    a.emplace_back("/user_setting/set",
                   [](SocialWorld::State& s, const std::string& user, const RecordedRequest& r) {
                       proto::UserSettingReq req;
                       if (!Decode(r, req)) return Reply::Code(-1);
                       proto::UserSetting& set = s.settings[user];
                       const std::string v = req.value() ? "y" : "n";
                       // Maps the request's key to the setter of the matching field. The table is
                       // rebuilt for each request because its lambdas capture this user's setting
                       // by reference, so it must not be made static. A new setting needs a row
                       // here, or its key is answered with -1.
                       const std::map<std::string, std::function<void(const std::string&)>> fields = {
                           {"music", [&](const std::string& x) { set.set_music(x); }},
                           {"sound", [&](const std::string& x) { set.set_sound(x); }},
                           {"pmOfStranger", [&](const std::string& x) { set.set_pmofstranger(x); }},
                           {"friendConfirm", [&](const std::string& x) { set.set_friendconfirm(x); }},
                           {"friendNearby", [&](const std::string& x) { set.set_friendnearby(x); }},
                           {"joinMatch", [&](const std::string& x) { set.set_joinmatch(x); }},
                           {"openChest", [&](const std::string& x) { set.set_openchest(x); }},
                           {"privateMessage", [&](const std::string& x) { set.set_privatemessage(x); }},
                           {"friendRequest", [&](const std::string& x) { set.set_friendrequest(x); }}};
                       auto it = fields.find(req.key());
                       if (it == fields.end()) return Reply::Code(-1);
                       it->second(v);
                       // Answers with the whole setting, not just the changed field. With "music"
                       // and true, music becomes "y" and the other fields keep what SetSetting or
                       // earlier requests left in them.
                       return Reply::Code(0, Bytes(set));
                   });
    // One route per level, each lambda holding its own copy of the number. Another level needs an
    // entry in this list, since SetPerformanceProfile stores a profile but adds no route. A level
    // without a stored profile is answered with an empty one and code 0.
    for (int level : {0, 1, 5, 10}) {
        a.emplace_back("/performance/profile/" + std::to_string(level),
                       [level](SocialWorld::State& s, const std::string&, const RecordedRequest& r) {
                           proto::DeviceProfile device;
                           if (!Decode(r, device)) return Reply::Code(-1);
                           return Reply::Code(0, Bytes(s.performance[level]));
                       });
    }
    return a;
}

struct Route {
    std::string method;
    std::string path;
    Answer answer;
};

// Keyed by Uid: a listed uid is replaced in place.
void Put(proto::FriendListRes& list, const proto::FriendRes& f) {
    for (auto& e : *list.mutable_list())
        if (e.uid() == f.uid()) {
            e = f;
            return;
        }
    *list.add_list() = f;
}

// Removes every entry with this uid and tells whether there was one; callers use that to spot an
// expired request or a missing friendship.
bool Drop(proto::FriendListRes& list, const std::string& uid) {
    auto* l = list.mutable_list();
    const int before = l->size();
    // Runs from the end so that a deletion moves only entries already checked. Going forward,
    // deleting index 1 would move the entry at 2 into its place and the loop would step over it.
    for (int i = l->size() - 1; i >= 0; --i)
        if (l->Get(i).uid() == uid) l->DeleteSubrange(i, 1);
    return l->size() != before;
}

// A missing parameter and an empty one look the same to the caller: both give an empty string.
std::string Query(const RecordedRequest& r, const char* key) {
    auto it = r.query.find(key);
    return it != r.query.end() ? it->second : std::string();
}

// The uid a FriendReq body names; none when it does not decode.
std::optional<std::string> TargetOf(const RecordedRequest& r) {
    proto::FriendReq req;
    if (!Decode(r, req)) return std::nullopt;
    return req.uid();
}

Reply Removed(const std::string& uid) {
    proto::FriendRemoveRes res;
    res.set_uid(uid);
    return Reply::Code(0, Bytes(res));
}

// Friendship is stored twice, once in each player's list, so a route that makes or ends one has to
// change both sides. The user argument is the caller, and the uid in the body is the other player.
void FriendRoutes(std::vector<Route>& a) {
    using S = SocialWorld::State;
    using R = RecordedRequest;
    a.push_back({"GET", "/friend/list",
                 [](S& s, const std::string& user, const R&) { return Reply::Code(0, Bytes(s.friends[user])); }});
    a.push_back({"GET", "/friend/request/list", [](S& s, const std::string& user, const R&) {
                     return Reply::Code(0, Bytes(s.friendRequests[user]));
                 }});
    a.push_back({"GET", "/friend/blacklist/list",
                 [](S& s, const std::string& user, const R&) { return Reply::Code(0, Bytes(s.blackLists[user])); }});
    // Accepts the call without reading the body or changing a list.
    a.push_back({"POST", "/friend/list/update", [](S&, const std::string&, const R&) { return Reply::Code(0); }});
    a.push_back({"POST", "/friend/request/send", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> to = TargetOf(r);
                     if (!to) return Reply::Code(-1);
                     // The receiver must be in the directory, otherwise the request would sit in a
                     // list for a player who does not exist. Sending twice leaves one entry, since
                     // Put replaces the sender's earlier one. Nothing is pushed here; the test
                     // calls PushFriendRequest itself.
                     if (s.Find(*to, {}) == nullptr) return Reply::Code(SocialWorld::ERR_FRIEND_USER_NOT_FOUND);
                     const proto::FriendRes me = s.AsFriend(user);
                     Put(s.friendRequests[*to], me);
                     return Reply::Code(0);
                 }});
    a.push_back({"POST", "/friend/request/accept", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> from = TargetOf(r);
                     if (!from) return Reply::Code(-1);
                     // The pending request is the permission to become friends. Dropping it first
                     // means that a second accept of the same uid finds nothing and gets 1314,
                     // with both friend lists left alone.
                     if (!Drop(s.friendRequests[user], *from)) return Reply::Code(SocialWorld::ERR_FRIEND_REQ_EXPIRED);
                     proto::FriendRes added = s.AsFriend(*from);
                     // Only the accepting player's entry, which is also the answer, is marked new.
                     // The entry put in the sender's list is built separately and carries no such
                     // mark.
                     added.set_isnew(true);
                     Put(s.friends[user], added);
                     Put(s.friends[*from], s.AsFriend(user));
                     return Reply::Code(0, Bytes(added));
                 }});
    a.push_back({"POST", "/friend/request/reject", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> from = TargetOf(r);
                     if (!from) return Reply::Code(-1);
                     // The result is ignored on purpose of the reply: rejecting a request that is
                     // no longer there gets the same answer as rejecting a pending one.
                     Drop(s.friendRequests[user], *from);
                     return Removed(*from);
                 }});
    a.push_back({"POST", "/friend/remove", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> uid = TargetOf(r);
                     if (!uid) return Reply::Code(-1);
                     // The caller's own list decides whether the two are friends. The other side
                     // is then cleaned without a check, because SetFriends fills one player's list
                     // at a time and the two may differ.
                     if (!Drop(s.friends[user], *uid)) return Reply::Code(SocialWorld::ERR_FRIEND_NOT_FRIEND);
                     Drop(s.friends[*uid], user);
                     return Removed(*uid);
                 }});
    a.push_back({"POST", "/friend/blacklist/block", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> uid = TargetOf(r);
                     if (!uid) return Reply::Code(-1);
                     // Both friend lists are cleared before the black list is filled, and neither
                     // result is checked, since a player may block somebody who was never a
                     // friend. Unblocking removes just the black-list entry and does not bring the
                     // friendship back.
                     Drop(s.friends[user], *uid);
                     Drop(s.friends[*uid], user);
                     Put(s.blackLists[user], s.AsFriend(*uid));
                     return Removed(*uid);
                 }});
    a.push_back({"POST", "/friend/blacklist/unblock", [](S& s, const std::string& user, const R& r) {
                     const std::optional<std::string> uid = TargetOf(r);
                     if (!uid) return Reply::Code(-1);
                     Drop(s.blackLists[user], *uid);
                     return Removed(*uid);
                 }});
}

void BoardAndAchievementRoutes(std::vector<Route>& a) {
    using S = SocialWorld::State;
    using R = RecordedRequest;
    a.push_back({"GET", "/leaderboard/user", [](S& s, const std::string&, const R& r) {
                     // The pair must equal the one given to SetUserBoard exactly, and a missing
                     // query counts as an empty string. A pair without a board is answered with an
                     // empty board and code 0, not with an error.
                     return Reply::Code(0, Bytes(s.userBoards[{Query(r, "type"), Query(r, "region")}]));
                 }});
    a.push_back({"GET", "/leaderboard/alliance", [](S& s, const std::string&, const R& r) {
                     return Reply::Code(0, Bytes(s.allianceBoards[{Query(r, "type"), Query(r, "region")}]));
                 }});
    a.push_back({"GET", "/achievement/count", [](S& s, const std::string& user, const R&) {
                     proto::AchievementCntRes res;
                     // The count is whatever SetAchievementCount stored, or 0. It is not worked
                     // out from the achievements, so a claim does not lower it.
                     res.set_cnt(s.achievementCounts[user]);
                     return Reply::Code(0, Bytes(res));
                 }});
    a.push_back({"GET", "/achievement/list",
                 [](S& s, const std::string& user, const R&) { return Reply::Code(0, Bytes(s.achievements[user])); }});
    a.push_back({"POST", "/achievement/claim", [](S& s, const std::string& user, const R& r) {
                     proto::AchievementClaimReq req;
                     if (!Decode(r, req)) return Reply::Code(-1);
                     proto::UserAchievement& mine = s.achievements[user];
                     // Claims are remembered in the user's own progress, so the second claim of an
                     // id fails while another user can still claim it. SetAchievements replaces
                     // this record, and ids it does not list as claimed can then be claimed again.
                     for (const auto& c : mine.claimed())
                         if (c.key() == req.id()) return Reply::Code(SocialWorld::ERR_ACHIEVEMENT_CLAIMED);
                     auto* c = mine.add_claimed();
                     c->set_key(req.id());
                     c->set_value(1);
                     proto::AchievementClaimRes res;
                     res.set_id(req.id());
                     if (auto it = s.claimRewards.find(req.id()); it != s.claimRewards.end())
                         *res.mutable_base() = it->second;
                     return Reply::Code(0, Bytes(res));
                 }});
}

// The single source for both the constructor and Paths, so a route added to one of the three
// groups is registered and listed without further work. Scripting is keyed by path alone, so two
// routes that shared a path would also share their script.
std::vector<Route> AllRoutes() {
    std::vector<Route> all;
    for (auto& [path, answer] : Answers())
        all.push_back({"POST", path, std::move(answer)});
    FriendRoutes(all);
    BoardAndAchievementRoutes(all);
    return all;
}

} // namespace

// Sent to clients as the "profile" block, but the server reads one value back: the country-change
// limit in /user/changeloc. The shortest nickname, 2, is written again in NickNameCode, so change
// the two together.
proto::ProfileConfig ProfileFixture() {
    proto::ProfileConfig c;
    c.set_infocharlimit(120);
    c.set_changeloclimit(2);
    c.set_likelimit(3);
    c.set_changenikenamelimit(2);
    c.set_nicknamecharlimit(16);
    c.set_nicknameminlength(2);
    proto::Redeemer* cost = c.add_likecost();
    cost->set_id("resource_diamond");
    cost->set_quantity(10);
    return c;
}

proto::ProdInfo ProdInfoFixture() {
    proto::ProdInfo p;
    p.set_terms("Terms of service.");
    p.set_privacy("Privacy policy.");
    p.set_producers("Made by the test team.");
    return p;
}

proto::Faq FaqFixture() {
    proto::Faq f;
    proto::FaqGroup* account = f.add_groups();
    account->set_name("Account");
    proto::FaqQa* qa = account->add_qas();
    qa->set_question("How do I rename?");
    qa->set_answer("Open your profile and tap the name.");
    proto::FaqGroup* match = f.add_groups();
    match->set_name("Matches");
    qa = match->add_qas();
    qa->set_question("How long is a match?");
    qa->set_answer("A few minutes.");
    return f;
}

proto::FriendConf FriendFixture() {
    proto::FriendConf f;
    f.set_friendslimit(100);
    f.set_nearbyrange(10);
    return f;
}

proto::LeaderboardConfig LeaderboardFixture() {
    proto::LeaderboardConfig c;
    // Gives the five boards the same switches and sizes, so they differ by title only. Calling
    // mutable_ on each field also marks that board as present in the message.
    auto fill = [](proto::LeaderboardConfigContent* b, const char* title) {
        b->set_title(title);
        b->set_global(true);
        b->set_local(true);
        b->set_friends(true);
        b->set_displaysize(50);
        b->set_size(100);
    };
    fill(c.mutable_rbindividual(), "rb_individual");
    fill(c.mutable_rballiance(), "rb_alliance");
    fill(c.mutable_mvptimes(), "mvp_times");
    fill(c.mutable_userlikes(), "user_likes");
    fill(c.mutable_carratings(), "car_ratings");
    return c;
}

proto::AuthUserLoginResult InstallSocialContent(LoginWorld& world, proto::AuthUserLoginResult reply) {
    const std::pair<const char*, std::string> blobs[] = {{"profile", ProfileFixture().SerializeAsString()},
                                                         {"prod_info", ProdInfoFixture().SerializeAsString()},
                                                         {"faq", FaqFixture().SerializeAsString()},
                                                         {"friend", FriendFixture().SerializeAsString()},
                                                         {"leaderboard", LeaderboardFixture().SerializeAsString()}};
    for (const auto& [name, data] : blobs) {
        // The store and the log-in reply must carry the same hash for a block, for example
        // "h2-faq", so that what the client is told matches what it can fetch.
        const std::string hash = std::string("h2-") + name;
        world.Metadata().SetBlob(name, hash, data);
        // Only entries already in the reply's list are updated. A block whose name is not listed
        // goes into the store but is not added to the reply.
        for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
            if (m.name() == name) {
                m.set_hash(hash);
                m.set_data(data);
            }
    }
    // Must come after the loop, so that the world gets the updated reply. The argument was taken
    // by value, so callers should go on with the returned message and not with the one they passed
    // in.
    world.SetUserReply(reply);
    return reply;
}

const std::vector<std::string>& SocialWorld::Paths() {
    // Built once, on the first call, and safe to reach from several threads because a
    // function-local static is initialised under a guard. The order is the order of registration.
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (const Route& r : AllRoutes())
            p.push_back(r.path);
        return p;
    }();
    return paths;
}

SocialWorld::SocialWorld(TestServer& server, UidLookup uidForToken) : state_(std::make_shared<State>()) {
    state_->uidForToken = std::move(uidForToken);
    for (Route& entry : AllRoutes()) {
        const std::string path = entry.path;
        Answer answer = std::move(entry.answer);
        // The handlers live in the server and may outlast this object. A weak pointer keeps them
        // from holding the state alive; once the world is gone they answer -1.
        std::weak_ptr<State> weak = state_;
        server.RouteFn(entry.method, path, [weak, path, answer](const RecordedRequest& r) {
            // Declared before the lock so that it is destroyed after it. If the world goes away
            // during a request, the mutex is released before the state that contains it can be
            // freed.
            std::shared_ptr<State> s = weak.lock();
            if (!s) return Reply::Code(-1);
            std::lock_guard<std::mutex> lock(s->mu);
            // Recorded before any scripting is looked at, so Requests also lists calls that were
            // failed, garbled, delayed or held.
            s->requests.push_back(r);
            Reply reply;
            // A scripted code wins over garbling, and either one skips the real answer, so such a
            // request changes no player, list or counter. A stored 0 counts as no script, which is
            // how FailPath restores a path.
            if (auto c = s->codes.find(path); c != s->codes.end() && c->second != 0) {
                reply = Reply::Code(c->second);
            } else if (auto g = s->garbled.find(path); g != s->garbled.end() && g->second) {
                // Three bytes with the continuation bit set start a protobuf tag that never ends,
                // so parsing fails for any message type. The code stays 0, which makes the client
                // reach its decoding step.
                reply = Reply::Code(0, std::string("\xFF\xFF\xFF", 3));
            } else {
                reply = answer(*s, s->UserOf(r), r);
            }
            // Delay and hold apply to scripted and real answers alike. Both are only noted in the
            // reply, so this handler does not wait while it holds the lock. The answer has already
            // taken effect by then, and a test can see the change before the client gets the
            // reply.
            if (auto d = s->delays.find(path); d != s->delays.end()) reply.delayMs = d->second;
            if (auto h = s->held.find(path); h != s->held.end() && h->second) reply.stall = true;
            return reply;
        });
    }
}

// The lookup keeps a reference to the log-in world's Auth object, so that world must outlive the
// requests served here. Routes are registered by the delegated constructor before the player is
// added, so clients should start sending only after construction.
SocialWorld::SocialWorld(TestServer& server, LoginWorld& world, const proto::AuthUserLoginResult& reply)
    : SocialWorld(server, [&auth = world.Auth()](const std::string& stk) { return auth.UidForToken(stk); }) {
    AddPlayer(reply.userprofile());
    SetDefaultUser(reply.userprofile().uid());
    SetSetting(reply.userprofile().uid(), reply.usersetting());
}

SocialWorld::~SocialWorld() = default;

void SocialWorld::SetDefaultUser(const std::string& uid) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->defaultUser = uid;
}

// Replaces the whole profile, but the rename and country-change counts are kept apart by uid and
// are not reset.
void SocialWorld::AddPlayer(const proto::UserProfile& profile) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->players[profile.uid()] = profile;
}

// Returns a copy, because a pointer into the map could be read while a route changes the profile
// on a server thread.
std::optional<proto::UserProfile> SocialWorld::Player(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->players.find(uid);
    if (it == state_->players.end()) return std::nullopt;
    return it->second;
}

std::int32_t SocialWorld::LocChanges(const std::string& uid) const {
    std::lock_guard lock(state_->mu);
    // Looks the uid up instead of indexing, so that asking about an unknown user gives 0 without
    // adding an entry. The other getters by uid do the same.
    auto it = state_->locChanges.find(uid);
    return it != state_->locChanges.end() ? it->second : 0;
}

std::int32_t SocialWorld::NickNameChanges(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->renames.find(uid);
    return it != state_->renames.end() ? it->second : 0;
}

void SocialWorld::SetSetting(const std::string& uid, const proto::UserSetting& setting) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->settings[uid] = setting;
}

void SocialWorld::SetPerformanceProfile(std::int32_t level, const proto::PerformanceProfile& profile) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->performance[level] = profile;
}

// The path is stored as given and compared exactly with the registered one, so a misspelt path has
// no effect and raises no error. Paths lists the valid ones. This holds for DelayPath, GarblePath
// and HoldPath too.
void SocialWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->codes[path] = code;
}

void SocialWorld::DelayPath(const std::string& path, int ms) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->delays[path] = ms;
}

void SocialWorld::GarblePath(const std::string& path, bool garble) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->garbled[path] = garble;
}

void SocialWorld::HoldPath(const std::string& path, bool hold) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->held[path] = hold;
}

// Pushes are sent under the same lock, so once this returns no push is still using the previous
// peer. Clear it with null before destroying the peer.
void SocialWorld::SetPushPeer(StreamPeer* peer) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->push = peer;
}

// Sets one side only: the players in the list do not get uid in theirs. Call it for both when the
// test needs a friendship seen from either end.
void SocialWorld::SetFriends(const std::string& uid, const proto::FriendListRes& list) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->friends[uid] = list;
}

void SocialWorld::SetFriendRequests(const std::string& uid, const proto::FriendListRes& list) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->friendRequests[uid] = list;
}

void SocialWorld::SetBlackList(const std::string& uid, const proto::FriendListRes& list) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->blackLists[uid] = list;
}

proto::FriendListRes SocialWorld::Friends(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->friends.find(uid);
    return it != state_->friends.end() ? it->second : proto::FriendListRes();
}

proto::FriendListRes SocialWorld::FriendRequests(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->friendRequests.find(uid);
    return it != state_->friendRequests.end() ? it->second : proto::FriendListRes();
}

proto::FriendListRes SocialWorld::BlackList(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->blackLists.find(uid);
    return it != state_->blackLists.end() ? it->second : proto::FriendListRes();
}

// Only sends the message; it does not add to anyone's request list. A test that wants the list to
// agree also calls SetFriendRequests or sends the request through the route. Without a peer
// nothing happens.
void SocialWorld::PushFriendRequest(const proto::FriendRes& from) {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->push != nullptr) state_->push->Send(PUSH_FRIEND_NEW_REQUEST, Bytes(from));
}

void SocialWorld::PushFriendAccepted(const proto::FriendRes& from) {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->push != nullptr) state_->push->Send(PUSH_FRIEND_ACCEPTED, Bytes(from));
}

void SocialWorld::SetUserBoard(const std::string& type, const std::string& region,
                               const proto::LeaderboardUser& board) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->userBoards[{type, region}] = board;
}

void SocialWorld::SetAllianceBoard(const std::string& type, const std::string& region,
                                   const proto::LeaderboardAlliance& board) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->allianceBoards[{type, region}] = board;
}

void SocialWorld::SetAchievements(const std::string& uid, const proto::UserAchievement& progress) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->achievements[uid] = progress;
}

void SocialWorld::SetAchievementCount(const std::string& uid, std::int32_t count) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->achievementCounts[uid] = count;
}

// Keyed by task and not by user, so every user who claims the task gets the same reward. The
// reward is read at claim time, so set it before the claim arrives.
void SocialWorld::SetClaimReward(const std::string& taskId, const proto::BaseUserProperty& base) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->claimRewards[taskId] = base;
}

proto::UserAchievement SocialWorld::Achievements(const std::string& uid) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->achievements.find(uid);
    return it != state_->achievements.end() ? it->second : proto::UserAchievement();
}

std::vector<RecordedRequest> SocialWorld::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    // An empty path means no filter. In both cases the result is a copy, and later requests do not
    // appear in it.
    if (path.empty()) return state_->requests;
    std::vector<RecordedRequest> out;
    for (const auto& r : state_->requests)
        if (r.path == path) out.push_back(r);
    return out;
}

} // namespace skarn::test
