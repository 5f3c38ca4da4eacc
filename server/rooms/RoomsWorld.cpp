/*
 * Keeps an in-memory set of rooms and groups that changes from two sides: request handlers on
 * server threads and direct calls from the test. Each route ends in State::Handle, which records
 * the request, passes the scripting gate, works out the caller's uid, then edits a Table and
 * pushes its new record through SendLocked. One mutex guards the whole State, and one condition
 * variable serves both held requests and delayed pushes. Delayed pushes run on threads that use
 * State by raw pointer, so the destructor sets stopping, wakes them and joins them before it lets
 * the state go.
 */
#include "server/rooms/RoomsWorld.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "protocol/match_room.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"
#include "server/world/PathGate.h"

namespace skarn::test {

namespace {

constexpr int kRoomSeats = 6;
constexpr int kGroupSeats = 3;

struct Member {
    std::string uid;
    std::string car;
    bool ready = false;
    // Zero-based seat index. AI members occupy seats in the same numbering as users.
    std::int32_t loc = 0;
    bool ai = false;
};

// One type serves both kinds of table: the room flag selects the seat count in FreeLoc and the
// message that Serialize writes.
struct Table {
    bool room = true;
    std::string id;
    std::string leader;
    std::string matchType;
    bool ai = false;
    bool matching = false;
    bool start = false;
    std::vector<Member> members;

    // AI rows are skipped, so a user whose uid happens to be "ai_2" is not mistaken for one. The
    // pointer goes into the members vector and is invalid once a member is added or erased.
    Member* Find(const std::string& uid) {
        for (auto& m : members)
            if (m.uid == uid && !m.ai) return &m;
        return nullptr;
    }
    bool Has(const std::string& uid) { return Find(uid) != nullptr; }
    // Gives the lowest seat nobody holds, or -1 when the table is full. In a group with seats 0
    // and 2 taken the result is 1; with 0, 1 and 2 taken it is -1.
    std::int32_t FreeLoc() const {
        const int seats = room ? kRoomSeats : kGroupSeats;
        for (std::int32_t loc = 0; loc < seats; ++loc) {
            bool used = false;
            for (const auto& m : members)
                used = used || m.loc == loc;
            if (!used) return loc;
        }
        return -1;
    }
    void Remove(const std::string& uid) {
        std::erase_if(members, [&](const Member& m) { return m.uid == uid && !m.ai; });
        // When the leader goes, the first remaining user in list order takes over, passing over
        // AI: from u1, ai_1, u2 the lead moves from u1 to u2. With no user left the leader stays
        // empty.
        if (leader == uid) {
            leader.clear();
            for (const auto& m : members) {
                if (!m.ai) {
                    leader = m.uid;
                    break;
                }
            }
        }
    }
    std::string Serialize() const {
        std::string out;
        if (room) {
            proto::RoomInfo r;
            r.set_rid(id);
            r.set_leader(leader);
            r.set_ai(ai);
            r.set_start(start);
            for (const auto& m : members) {
                auto* rm = r.add_members();
                rm->set_memid(m.uid);
                rm->set_carid(m.car);
                rm->set_ready(m.ready);
                rm->set_loc(m.loc);
                rm->set_ai(m.ai);
                rm->set_nickname(m.uid);
            }
            r.SerializeToString(&out);
        } else {
            proto::MatchGroup g;
            g.set_gid(id);
            g.set_leader(leader);
            g.set_matching(matching);
            g.set_start(start);
            for (const auto& m : members) {
                auto* gm = g.add_members();
                gm->set_memid(m.uid);
                gm->set_carid(m.car);
                gm->set_ready(m.ready);
                gm->set_loc(m.loc);
                gm->set_nickname(m.uid);
            }
            g.SerializeToString(&out);
        }
        return out;
    }
};

enum class Outcome { Activate, Fail, Hold };

// Gives nullopt for a body that does not parse. The handlers then carry on with empty or default
// values rather than refusing the request.
template <typename T> std::optional<T> Parse(const std::string& body) {
    T msg;
    if (!msg.ParseFromString(body)) return std::nullopt;
    return msg;
}

std::string Bytes(const google::protobuf::MessageLite& m) {
    std::string out;
    m.SerializeToString(&out);
    return out;
}

} // namespace

struct RoomsWorld::State {
    // Guards the other fields of State. The methods below expect it to be held already, except
    // Handle and the timer threads, which lock it themselves.
    std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    // Not owned: the peer has to live until the RoomsWorld destructor has cleared this pointer.
    StreamPeer* push = nullptr;
    std::map<std::string, std::string> users;
    // Has two roles: the caller of a request without a bound "stk", and the user whose membership
    // decides whether table records and invitations are pushed.
    std::string clientUser = "u1";
    int stagePort = 0;
    std::function<void(proto::MatchInfo&)> matchFiller;
    PathGate gate;
    Outcome outcome = Outcome::Activate;
    int delayMs = 0;
    std::int32_t failCode = 0;
    std::optional<std::string> statusPayload;
    std::string friendList;
    std::map<std::string, std::pair<std::int32_t, std::string>> answers;
    std::map<std::string, Table> tables;
    int nextRoom = 1;
    int nextGroup = 1;
    std::vector<RecordedRequest> requests;
    std::vector<RoomsPush> pushes;
    std::vector<std::thread> timers;

    // Under mu.
    void SendLocked(std::int32_t op, std::string payload) {
        // Recorded even when no peer is attached, so Pushes() works for a world built with a null
        // push.
        pushes.push_back({op, payload});
        if (push != nullptr) push->Send(op, payload);
    }
    void PushTable(const Table& t) {
        // Has is not const, so the membership test needs a mutable copy. A table without the
        // client's user produces no push at all.
        Table copy = t;
        if (!copy.Has(clientUser)) return;
        if (t.room) {
            proto::SCRoomUpdate u;
            // Going through Serialize keeps the pushed record the same as the one in
            // "/match/status" and Record().
            proto::RoomInfo r;
            r.ParseFromString(t.Serialize());
            *u.mutable_room() = r;
            SendLocked(1006, Bytes(u));
        } else {
            proto::SCBattleMatchGroupUpdate u;
            proto::MatchGroup g;
            g.ParseFromString(t.Serialize());
            *u.mutable_group() = g;
            SendLocked(1003, Bytes(u));
        }
    }
    // Tables are searched in the string order of their ids, so "r10" comes before "r2" if a user
    // sits in several, which AddMember and AddRoom allow.
    Table* TableOf(const std::string& uid, bool room) {
        for (auto& [id, t] : tables)
            if (t.room == room && t.Has(uid)) return &t;
        return nullptr;
    }
    // A group wins over a room when the user is in both.
    Table* AnyTableOf(const std::string& uid) {
        Table* t = TableOf(uid, false);
        return t ? t : TableOf(uid, true);
    }
    void LeaveAll(const std::string& uid) {
        for (auto it = tables.begin(); it != tables.end();) {
            if (it->second.Has(uid)) {
                it->second.Remove(uid);
                if (it->second.members.empty()) {
                    // erase already gives the next entry, so the loop must skip the increment
                    // below or it would pass over a table.
                    it = tables.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
    // Queues a push on its own thread. Once stopping is set no thread is added, so the
    // destructor's swap of timers catches the complete list.
    void Later(int ms, std::int32_t op, std::string payload) {
        if (stopping) return;
        timers.emplace_back([this, ms, op, payload = std::move(payload)] {
            std::unique_lock<std::mutex> lk(mu);
            // Waiting releases mu, so requests go on during the delay. The predicate keeps the
            // thread waiting when ReleaseHeld notifies the same condition variable, and ends the
            // wait early on shutdown. Even with a delay of 0 the push has to wait until Handle
            // gives up the lock.
            cv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopping; });
            if (stopping) return;
            SendLocked(op, payload);
        });
    }

    Reply Handle(const RecordedRequest& req);
};

RoomsWorld::RoomsWorld(TestServer& server, StreamPeer* push) : state(std::make_shared<State>()) {
    state->push = push;
    // The server may still call these routes after this object is destroyed; they then answer -1.
    // While a call runs, its locked pointer keeps State alive.
    std::weak_ptr<State> weak = state;
    for (const std::string& path : Paths()) {
        const std::string method = path == "/match/status" ? "GET" : "POST";
        server.RouteFn(method, path, [weak](const RecordedRequest& req) {
            auto st = weak.lock();
            if (!st) return Reply::Code(-1);
            return st->Handle(req);
        });
    }
    for (const std::string& path : ExtraPaths()) {
        server.RouteFn("POST", path, [weak](const RecordedRequest& req) {
            auto st = weak.lock();
            if (!st) return Reply::Code(-1);
            return st->Handle(req);
        });
    }
    server.RouteFn("GET", "/friend/list", [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        return st->Handle(req);
    });
}

RoomsWorld::RoomsWorld(TestServer& server, StreamPeerSet& peers) : RoomsWorld(server, &peers.Push()) {
    SetStagePort(peers.Stage().Port());
}

RoomsWorld::~RoomsWorld() {
    std::vector<std::thread> timers;
    {
        std::lock_guard<std::mutex> lk(state->mu);
        // Set under the lock together with the swap, so a handler running at the same moment
        // either has its timer joined here or starts none.
        state->stopping = true;
        state->push = nullptr;
        timers.swap(state->timers);
    }
    state->cv.notify_all();
    // Joined without holding mu, because each timer thread must take mu again before it can
    // finish. Joining inside the block above would deadlock.
    for (auto& t : timers)
        t.join();
}

// Used both to register the routes and to give their default answer in Handle, so a new path with
// a plain code 0 needs only an entry here.
const std::vector<std::string>& RoomsWorld::ExtraPaths() {
    static const std::vector<std::string> paths = {"/chest/open", "/user/profile", "/friend/request/send",
                                                   "/fte/record"};
    return paths;
}

void RoomsWorld::SetAnswer(const std::string& path, std::int32_t code, std::string payload) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->answers[path] = {code, std::move(payload)};
}

// A path added here also needs a branch in Handle. Without one it reaches the leader-only part,
// where a leader gets code 0 and an unchanged record is pushed.
const std::vector<std::string>& RoomsWorld::Paths() {
    static const std::vector<std::string> paths = {
        "/match/status",    "/room/create",      "/room/changecar",   "/room/invite",   "/room/accept",
        "/room/changeready", "/room/changelocation", "/room/setai",   "/room/kick",     "/room/leave",
        "/room/start",      "/match/create",     "/match/changecar",  "/match/ready",   "/match/start",
        "/match/stop",      "/match/invite",     "/match/accept",     "/match/kick",    "/match/leave",
        "/match/quit",      "/match/start_training"};
    return paths;
}

Reply RoomsWorld::State::Handle(const RecordedRequest& req) {
    std::unique_lock<std::mutex> lk(mu);
    // Recorded before the gate, so a request that is held or given a scripted code can already be
    // seen in Requests().
    requests.push_back(req);
    // The gate comes before any change to the world, so a scripted code leaves tables and members
    // as they were. It gets the lock and the stopping test so that a held request can wait and
    // still end on shutdown.
    if (auto code = gate.Pass(req.path, cv, lk, [this] { return stopping; })) return Reply::Code(*code);

    std::string uid = clientUser;
    // An "stk" that was not bound with BindUser is not an error: the request falls back to the
    // default user.
    if (auto q = req.query.find("stk"); q != req.query.end()) {
        if (auto u = users.find(q->second); u != users.end()) uid = u->second;
    }
    const std::string& p = req.path;

    if (p == "/friend/list") return Reply::Code(0, friendList);
    // Checked before the room and match branches, so an answer set for "/room/create" would
    // replace the reply and no room would be made.
    if (auto a = answers.find(p); a != answers.end()) return Reply::Code(a->second.first, a->second.second);
    for (const std::string& extra : ExtraPaths())
        if (p == extra) return Reply::Code(0);
    if (p == "/match/status") {
        if (statusPayload) return Reply::Code(0, *statusPayload);
        proto::MatchStatus s;
        // A user can have both a group and a room here; one in neither gets an empty MatchStatus
        // with code 0.
        if (Table* g = TableOf(uid, false)) (void)s.mutable_group()->ParseFromString(g->Serialize());
        if (Table* r = TableOf(uid, true)) (void)s.mutable_room()->ParseFromString(r->Serialize());
        return Reply::Code(0, Bytes(s));
    }
    if (p == "/room/create") {
        const auto body = Parse<proto::RoomCreateRequest>(req.body);
        // Leaving first keeps the creator out of two tables: a second create by the same user
        // moves them from "r1" to "r2". Other members of the old table get no push from this.
        LeaveAll(uid);
        Table t;
        t.room = true;
        t.id = "r" + std::to_string(nextRoom++);
        t.leader = uid;
        t.members.push_back({uid, body ? body->car() : "", false, 0, false});
        // Stored as a copy, so t stays usable for the reply below.
        tables[t.id] = t;
        PushTable(tables[t.id]);
        proto::RoomCreateResult r;
        r.set_rid(t.id);
        r.set_memid(uid);
        return Reply::Code(0, Bytes(r));
    }
    if (p == "/room/accept" || p == "/match/accept") {
        const bool room = p == "/room/accept";
        std::string id;
        std::string car;
        if (room) {
            if (auto b = Parse<proto::RoomAcceptFriendRequest>(req.body)) id = b->roomid();
        } else if (auto b = Parse<proto::MatchAcceptFriendRequest>(req.body)) {
            id = b->gid();
            car = b->tankid();
        }
        auto it = tables.find(id);
        // The kind must match as well: "g1" sent to "/room/accept" is refused as an unknown id.
        if (it == tables.end() || it->second.room != room) return Reply::Code(ERR_UNKNOWN_ID);
        Table& t = it->second;
        if (!t.Has(uid)) {
            // The seat is found before LeaveAll, so a user refused by a full table keeps the place
            // they had.
            const std::int32_t loc = t.FreeLoc();
            if (loc < 0) return Reply::Code(room ? ERR_ROOM_FULL : ERR_GROUP_FULL);
            // The reference t survives this call: the user is not in that table, so LeaveAll does
            // not erase it, and erasing other map entries leaves it valid.
            LeaveAll(uid);
            t.members.push_back({uid, car, false, loc, false});
        }
        // Also reached by a user who is already a member: accepting twice adds no second row, but
        // pushes the record again.
        PushTable(t);
        if (room) {
            proto::RoomEnterResult r;
            r.set_roomid(t.id);
            return Reply::Code(0, Bytes(r));
        }
        proto::MatchEnterResult r;
        r.set_gid(t.id);
        r.set_matchtype(t.matchType);
        return Reply::Code(0, Bytes(r));
    }
    if (p == "/match/create") {
        const auto body = Parse<proto::MatchCreateGroupRequest>(req.body);
        LeaveAll(uid);
        Table t;
        t.room = false;
        t.id = "g" + std::to_string(nextGroup++);
        t.leader = uid;
        t.matchType = body ? body->matchtype() : "";
        t.members.push_back({uid, body ? body->car() : "", false, 0, false});
        tables[t.id] = t;
        PushTable(tables[t.id]);
        // The reply carries no group id, unlike "/room/create"; the client learns it from the 1003
        // push.
        return Reply::Code(0);
    }
    // "/room/leave" looks only at rooms, while the two match paths take the user's group first and
    // a room if there is none.
    if (p == "/match/leave" || p == "/match/quit" || p == "/room/leave") {
        // A user in no table is answered 0, as a tolerant server does.
        Table* t = p == "/room/leave" ? TableOf(uid, true) : AnyTableOf(uid);
        if (t != nullptr) {
            // Copied because erasing the table also destroys its own id string.
            const std::string id = t->id;
            t->Remove(uid);
            if (t->members.empty()) tables.erase(id);
        }
        return Reply::Code(0);
    }
    if (p == "/room/invite" || p == "/match/invite") {
        // The invited user gets the invitation when it is the connected client.
        Table* t = AnyTableOf(uid);
        std::string who;
        if (p == "/room/invite") {
            if (auto b = Parse<proto::RoomInviteFriendRequest>(req.body)) who = b->friend_();
            // The inviter must sit in a room and the invited user must be the client; otherwise
            // nothing is sent and the answer is still 0.
            if (t != nullptr && t->room && who == clientUser) {
                proto::SCRoomInvite i;
                i.set_rid(t->id);
                i.set_username(uid);
                SendLocked(1008, Bytes(i));
            }
        } else {
            std::string type;
            if (auto b = Parse<proto::MatchInviteFriendRequest>(req.body)) {
                who = b->friend_();
                // The type in the push comes from the request, not from the group's stored
                // matchType.
                type = b->matchtype();
            }
            if (t != nullptr && !t->room && who == clientUser) {
                proto::SCBattleMatchingInvite i;
                i.set_gid(t->id);
                i.set_matchtype(type);
                i.set_username(uid);
                SendLocked(1009, Bytes(i));
            }
        }
        return Reply::Code(0);
    }
    // Must stay above the table lookup, or a user in no group would be refused with 1168.
    if (p == "/match/start_training") return Reply::Code(0);

    // From here on the caller must sit in a table of the path's own kind, so being in a room does
    // not help with "/match/ready".
    const bool roomPath = p.rfind("/room/", 0) == 0;
    Table* t = TableOf(uid, roomPath);
    if (t == nullptr) return Reply::Code(ERR_UNKNOWN_ID);
    // Points into t->members, so it must not be used after a branch that adds or erases members.
    // The three branches that use it leave the list's size alone.
    Member* me = t->Find(uid);
    if (p == "/room/changecar" || p == "/match/changecar") {
        if (roomPath) {
            if (auto b = Parse<proto::RoomPlayerUpdateRequest>(req.body)) me->car = b->carid();
        } else if (auto b = Parse<proto::MatchGroupUpdateRequest>(req.body)) {
            me->car = b->carid();
        }
    } else if (p == "/room/changeready" || p == "/match/ready") {
        if (roomPath) {
            if (auto b = Parse<proto::RoomPlayerUpdateRequest>(req.body)) me->ready = b->ready();
        } else if (auto b = Parse<proto::MatchGroupUpdateRequest>(req.body)) {
            me->ready = b->ready();
        }
    } else if (p == "/room/changelocation") {
        const auto b = Parse<proto::RoomPlayerUpdateRequest>(req.body);
        const std::int32_t loc = b ? b->location() : 0;
        // AI members count too. A taken seat gets the same code as a full room.
        for (const auto& m : t->members)
            if (m.loc == loc) return Reply::Code(ERR_ROOM_FULL);
        me->loc = loc;
    } else {
        // The remaining paths change the table for everybody, so only the leader may use them; the
        // check comes before their bodies are read.
        if (t->leader != uid) return Reply::Code(ERR_NOT_LEADER);
        if (p == "/room/setai") {
            const auto b = Parse<proto::RoomUpdateRequest>(req.body);
            const std::int32_t loc = b ? b->loc() : 0;
            // The old AI at this seat goes first, so enabling seat 3 twice leaves a single "ai_3",
            // and disabling is just this step without the add below.
            std::erase_if(t->members, [loc](const Member& m) { return m.ai && m.loc == loc; });
            if (b && b->enableai()) t->members.push_back({"ai_" + std::to_string(loc), "", true, loc, true});
            // Recomputed from the list, so the flag stays set while another seat still has an AI.
            t->ai = std::any_of(t->members.begin(), t->members.end(), [](const Member& m) { return m.ai; });
        } else if (p == "/room/kick" || p == "/match/kick") {
            std::string who;
            if (roomPath) {
                if (auto b = Parse<proto::RoomKickMemberRequest>(req.body)) who = b->uid();
            } else if (auto b = Parse<proto::MatchGroupKickRequest>(req.body)) {
                who = b->uid();
            }
            if (!t->Has(who)) return Reply::Code(ERR_UNKNOWN_ID);
            t->Remove(who);
            // The kicked client is no longer a member, so the final PushTable sends it nothing.
            // This separate push is how it learns of the kick.
            if (who == clientUser) {
                if (roomPath) {
                    proto::SCRoomKicked k;
                    k.set_roomid(t->id);
                    SendLocked(1007, Bytes(k));
                } else {
                    proto::SCBattleMatchKicked k;
                    k.set_gid(t->id);
                    SendLocked(1010, Bytes(k));
                }
            }
        } else if (p == "/room/start" || p == "/match/start") {
            // Only ordinary users must be ready; the leader and AI are exempt. With leader u1 not
            // ready, u2 ready and an AI, the start goes through.
            for (const auto& m : t->members) {
                if (!m.ai && m.uid != t->leader && !m.ready)
                    return Reply::Code(roomPath ? ERR_ROOM_NOT_READY : ERR_GROUP_NOT_READY);
            }
            if (roomPath) {
                // A room start only sets the flag, which the shared PushTable at the end sends.
                // The scripted match outcome is played for groups alone.
                t->start = true;
            } else {
                t->matching = true;
                // Pushed before the outcome, so the client sees the matching state ahead of 1001
                // or 1004. The branch then returns, which avoids a second identical push at the
                // end.
                PushTable(*t);
                if (outcome == Outcome::Activate) {
                    proto::SCBattleMatchingActivate a;
                    auto* info = a.mutable_matchinfo();
                    // The match id derives from the group id: "g1" gives "mg1".
                    info->set_matchid("m" + t->id);
                    info->set_matchtype(t->matchType);
                    info->set_stageaddr("127.0.0.1:" + std::to_string(stagePort));
                    for (const auto& m : t->members)
                        info->add_campa()->set_memid(m.uid);
                    // Runs last, so it can override the fields set above. It runs with mu held, so
                    // calling a RoomsWorld method that locks from inside it would deadlock.
                    if (matchFiller) matchFiller(*info);
                    // The message is serialised now, so it shows the members at the moment of the
                    // start, not those present when the delay ends.
                    Later(delayMs, 1001, Bytes(a));
                } else if (outcome == Outcome::Fail) {
                    proto::SCBattleMatchingFail f;
                    f.set_errorcode(failCode);
                    SendLocked(1004, Bytes(f));
                }
                return Reply::Code(0);
            }
        } else if (p == "/match/stop") {
            t->matching = false;
            // The record goes out before 1005, and the return keeps it from being pushed again.
            PushTable(*t);
            SendLocked(1005, "");
            return Reply::Code(0);
        }
    }
    // Shared ending of the changes above: the client gets the whole new record, provided it is
    // still a member.
    PushTable(*t);
    return Reply::Code(0);
}

void RoomsWorld::BindUser(const std::string& stk, const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->users[stk] = uid;
}

void RoomsWorld::SetDefaultUser(const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->clientUser = uid;
}

void RoomsWorld::SetStagePort(int port) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->stagePort = port;
}

void RoomsWorld::SetMatchFiller(std::function<void(proto::MatchInfo&)> fill) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->matchFiller = std::move(fill);
}

void RoomsWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Fail(path, code);
}

void RoomsWorld::HoldPath(const std::string& path, bool hold) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Hold(path, hold);
}

void RoomsWorld::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->gate.ReleaseAll();
    }
    // Wakes the held requests so they test the gate again; without it they would sleep on after
    // the release.
    state->cv.notify_all();
}

void RoomsWorld::MatchActivatesAfter(int delayMs) {
    std::lock_guard<std::mutex> lk(state->mu);
    // A start does not use the outcome up: it applies to later starts too, until one of these
    // three setters replaces it.
    state->outcome = Outcome::Activate;
    state->delayMs = delayMs;
}

void RoomsWorld::MatchFailsWith(std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->outcome = Outcome::Fail;
    state->failCode = code;
}

void RoomsWorld::MatchHolds() {
    std::lock_guard<std::mutex> lk(state->mu);
    state->outcome = Outcome::Hold;
}

void RoomsWorld::SetStatusPayload(std::string payload) {
    std::lock_guard<std::mutex> lk(state->mu);
    // An empty payload still counts as scripted, since the optional then holds a value.
    state->statusPayload = std::move(payload);
}

void RoomsWorld::SetFriendList(std::string payload) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->friendList = std::move(payload);
}

std::string RoomsWorld::AddRoom(const std::string& leader) {
    std::lock_guard<std::mutex> lk(state->mu);
    Table t;
    t.room = true;
    // Shares its counter with "/room/create", so ids from the two sources do not collide. The
    // leader is not taken out of other tables here.
    t.id = "r" + std::to_string(state->nextRoom++);
    t.leader = leader;
    t.members.push_back({leader, "", false, 0, false});
    state->tables[t.id] = t;
    state->PushTable(t);
    return t.id;
}

std::string RoomsWorld::AddGroup(const std::string& leader, const std::string& matchType) {
    std::lock_guard<std::mutex> lk(state->mu);
    Table t;
    t.room = false;
    t.id = "g" + std::to_string(state->nextGroup++);
    t.leader = leader;
    t.matchType = matchType;
    t.members.push_back({leader, "", false, 0, false});
    state->tables[t.id] = t;
    state->PushTable(t);
    return t.id;
}

void RoomsWorld::AddMember(const std::string& tid, const std::string& uid, std::int32_t loc) {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->tables.find(tid);
    if (it == state->tables.end()) return;
    // Neither the seat nor the table size is checked, so the caller must pick a free seat. An
    // unknown table id is ignored.
    it->second.members.push_back({uid, "", false, loc, false});
    state->PushTable(it->second);
}

void RoomsWorld::SetReady(const std::string& tid, const std::string& uid, bool ready) {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->tables.find(tid);
    if (it == state->tables.end()) return;
    // An unknown uid changes nothing, yet the record is still pushed.
    if (Member* m = it->second.Find(uid)) m->ready = ready;
    state->PushTable(it->second);
}

void RoomsWorld::RemoveMember(const std::string& tid, const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->tables.find(tid);
    if (it == state->tables.end()) return;
    it->second.Remove(uid);
    // Pushed after the removal, so removing the client's own user sends nothing, not even the kick
    // message that the kick paths send.
    state->PushTable(it->second);
}

void RoomsWorld::SetLeader(const std::string& tid, const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->tables.find(tid);
    if (it == state->tables.end()) return;
    // The uid is not checked against the members.
    it->second.leader = uid;
    state->PushTable(it->second);
}

void RoomsWorld::Push(std::int32_t op, const std::string& payload) {
    std::lock_guard<std::mutex> lk(state->mu);
    // Skips the membership test of PushTable, so the push goes out even when the client is in no
    // table.
    state->SendLocked(op, payload);
}

std::vector<RecordedRequest> RoomsWorld::Requests() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->requests;
}

std::vector<RecordedRequest> RoomsWorld::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lk(state->mu);
    std::vector<RecordedRequest> out;
    // Exact path match, in order of arrival, with held and refused requests included.
    for (const auto& r : state->requests)
        if (r.path == path) out.push_back(r);
    return out;
}

std::vector<RoomsPush> RoomsWorld::Pushes() const {
    std::lock_guard<std::mutex> lk(state->mu);
    // A delayed 1001 appears here only once its delay has passed.
    return state->pushes;
}

std::string RoomsWorld::Record(const std::string& tid) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->tables.find(tid);
    return it == state->tables.end() ? std::string() : it->second.Serialize();
}

} // namespace skarn::test
