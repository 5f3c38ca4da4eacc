/*
 * Plays the server side of a small economy: redeemer balances, car records, and the rules for
 * unlocking and upgrading cars. The sync and car routes run one handler that records the request,
 * may hold it, may answer a scripted failure, picks the user and then reads or changes that user's
 * data. Test code works on the same State through the public methods, with one mutex covering both
 * sides. Install writes the default user's balances and cars into a log-in reply, so seed them
 * before calling it. An unlock or upgrade sends no push by itself; the Push methods do that.
 */
#include "tests/server/economy/EconomyWorld.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/server/metadata/MetadataRoutes.h"
#include "tests/server/stream/StreamPeer.h"
#include "tests/server/world/LoginWorld.h"
#include "tests/support/home/HomeTables.h"

namespace skarn::test {

namespace {

std::string Bytes(const google::protobuf::MessageLite& m) {
    std::string s;
    m.SerializeToString(&s);
    return s;
}

} // namespace

// Shared by the route handlers and the owning object. A handler keeps it alive with a shared_ptr
// while it runs, so a request still waiting when the object is destroyed can finish.
struct EconomyWorld::State {
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    // Counts ReleaseHeld calls. A waiter leaves when the number differs from the one it saw, so it
    // goes free even if its path is put on hold again before it wakes.
    std::uint64_t releases = 0;
    StreamPeer* push = nullptr;
    std::string defaultUser = "u1";
    std::map<std::string, std::string> users;                            // stk -> uid
    std::map<std::string, std::map<std::string, std::int64_t>> holdings; // uid -> id -> quantity
    // Keyed by redeemer id for all users, and read only by the sync reply; spending still uses
    // holdings.
    std::map<std::string, std::int64_t> overrides;
    std::map<std::string, std::int32_t> fail;
    std::set<std::string> hold;
    std::vector<RecordedRequest> requests;
    std::vector<EconomyPush> pushes;
    std::map<std::string, std::map<std::string, proto::CarInfo>> cars; // uid -> car id -> record
    std::map<std::string, CarRule> rules;

    // Spends `costs` from `held` when every one is covered.
    static bool Spend(std::map<std::string, std::int64_t>& held,
                      const std::vector<std::pair<std::string, std::int64_t>>& costs) {
        // Checks every cost before taking any, so a refusal leaves held as it was: with 5000 gold
        // and 300 diamonds, a price of 1000 gold and 400 diamonds fails and the gold stays 5000.
        // An empty price succeeds.
        for (const auto& [id, q] : costs)
            if (auto h = held.find(id); h == held.end() || h->second < q) return false;
        for (const auto& [id, q] : costs)
            held[id] -= q;
        return true;
    }

    // Needs mu held, as Handle does. Costs come out of the same holdings that the sync route
    // reports, so a sync after an unlock or upgrade shows the new balance unless an override is
    // set.
    Reply Cars(const std::string& uid, const RecordedRequest& req) {
        auto& mine = cars[uid];
        if (req.path == "/car/infos") {
            proto::CarInfosReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            proto::CarInfosRes res;
            for (const std::string& id : body.carids()) {
                auto c = mine.find(id);
                if (c == mine.end()) return Reply::Code(ERR_UNKNOWN_CAR);
                *res.add_cars() = c->second;
            }
            return Reply::Code(0, Bytes(res));
        }
        if (req.path == "/tank/unlock") {
            proto::CarUnlockReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            // Tested before the price is taken, so a repeated unlock costs nothing.
            if (mine.count(body.carid()) != 0) return Reply::Code(ERR_HAS_OWNED);
            const CarRule& rule = rules[body.carid()];
            auto& held = holdings[uid];
            if (!Spend(held, rule.unlock)) return Reply::Code(ERR_NOT_ENOUGH);
            for (const std::string& look : {rule.skin, rule.paint})
                if (!look.empty()) held[look] += 1; // the "unlock_tank" trade
            proto::CarInfo car;
            car.set_carid(body.carid());
            car.set_tanklevel(1);
            car.set_skininuse(rule.skin);
            car.set_paintinuse(rule.paint);
            mine[body.carid()] = car;
            proto::CarInfosRes res;
            *res.add_cars() = car;
            return Reply::Code(0, Bytes(res));
        }
        if (req.path == "/tank/upgrade") {
            proto::CarLevelupReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            auto c = mine.find(body.carid());
            if (c == mine.end()) return Reply::Code(ERR_UNKNOWN_CAR);
            // The client must name the level the car is at now. If an upgrade from level 1 is sent
            // twice, the second finds the car at 2 and is refused instead of being charged again.
            if (body.currentlevel() != c->second.tanklevel()) return Reply::Code(ERR_LEVEL_NOT_REACH);
            const CarRule& rule = rules[body.carid()];
            // Steps are keyed by the level they lead to: a car at level 1 pays levels[2]. A
            // missing step, as past the top level, gives the same code as a short balance.
            auto step = rule.levels.find(c->second.tanklevel() + 1);
            if (step == rule.levels.end() || !Spend(holdings[uid], step->second))
                return Reply::Code(ERR_NOT_ENOUGH);
            c->second.set_tanklevel(step->first);
            proto::CarLevelupRes res;
            *res.mutable_car() = c->second;
            return Reply::Code(0, Bytes(res));
        }
        return Reply::Code(0); // "/tank/slot/upgrade"
    }

    Reply Handle(const RecordedRequest& req) {
        std::unique_lock<std::mutex> lk(mu);
        // Recorded before any wait, so a test can see that a held request has arrived and then
        // release it.
        requests.push_back(req);
        if (hold.count(req.path) != 0) {
            const std::uint64_t seen = releases;
            // The wait gives up mu, so other requests and the test's own calls go on. The
            // predicate also absorbs spurious wake-ups.
            cv.wait(lk, [&] { return stopping || releases != seen; });
            if (stopping) return Reply::Code(-1);
        }
        // Looked up after the wait: a failure set while the request was held still applies to it.
        if (auto it = fail.find(req.path); it != fail.end() && it->second != 0)
            return Reply::Code(it->second);
        // A request without stk, or with one that was never bound, acts for the default user.
        std::string uid = defaultUser;
        if (auto q = req.query.find("stk"); q != req.query.end())
            if (auto u = users.find(q->second); u != users.end()) uid = u->second;
        if (req.path != SYNC_PATH) return Cars(uid, req);
        proto::SyncRedeemerListReq body;
        if (!body.ParseFromString(req.body)) return Reply::Code(1);
        proto::SyncRedeemerListRes res;
        const auto& held = holdings[uid];
        for (const std::string& id : body.redeemers()) {
            std::optional<std::int64_t> q;
            // An override wins over the balance. A balance of 0 is still a known id and is
            // reported as 0; only an id found in neither map fails, and it fails the whole list.
            if (auto o = overrides.find(id); o != overrides.end()) {
                q = o->second;
            } else if (auto h = held.find(id); h != held.end()) {
                q = h->second;
            }
            if (!q) return Reply::Code(ERR_UNKNOWN_REDEEMER);
            proto::UserRedeemerInfo* info = res.add_redeemerlist();
            info->set_redeemerid(id);
            info->set_quantity(*q);
        }
        return Reply::Code(0, Bytes(res));
    }
    // Needs mu held. The push is recorded even without a peer, and Send comes first because the
    // payload is then moved into the record.
    void SendLocked(std::int32_t op, std::string payload) {
        if (push != nullptr) push->Send(op, payload);
        pushes.push_back({op, std::move(payload)});
    }
};

std::vector<std::pair<std::string, std::int64_t>> EconomyWorld::DefaultHoldings(const std::string& car) {
    return {{"resource_gold", 5000},
            {"resource_diamond", 300},
            {"resource_xp", 120},
            {"resource_trophy", 40},
            {HomeTables::BlueprintId(car), 30}};
}

std::string EconomyWorld::ResourceBlob() {
    proto::ResourceConf c;
    auto tier = [](auto* list, std::int32_t amount, std::int32_t perDiamond) {
        proto::ResourcePrice* p = list->Add();
        p->set_amount(amount);
        p->set_quantityperdiamond(perDiamond);
    };
    tier(c.mutable_timeprices(), 0, 60);
    tier(c.mutable_timeprices(), 3600, 120);
    tier(c.mutable_goldprices(), 0, 100);
    tier(c.mutable_goldprices(), 1000, 200);
    return Bytes(c);
}

std::string EconomyWorld::IapBlob() {
    proto::Products ps;
    auto add = [&](const char* id, const char* title, const char* channel, const char* cpid) {
        proto::Product* p = ps.add_list();
        p->set_id(id);
        p->set_title(title);
        auto* e = p->add_productidsbychannel();
        e->set_key(channel);
        e->set_value(cpid);
    };
    add("diamond_pack_1", "com.skarn.diamonds.4.99", "engine", "cp.diamonds.small");
    add("diamond_pack_2", "com.skarn.diamonds.19.99", "engine", "cp.diamonds.large");
    return Bytes(ps);
}

EconomyWorld::EconomyWorld(TestServer& server, StreamPeer* push) : state(std::make_shared<State>()) {
    state->push = push;
    for (const auto& [id, q] : DefaultHoldings())
        state->holdings[state->defaultUser][id] = q;
    // Nothing here unregisters the handlers; with a weak reference they answer -1 once this
    // object's state is gone.
    std::weak_ptr<State> weak = state;
    auto route = [weak](const RecordedRequest& req) {
        std::shared_ptr<State> s = weak.lock();
        return s ? s->Handle(req) : Reply::Code(-1);
    };
    server.RouteFn("*", SYNC_PATH, route);
    for (const char* path : CAR_PATHS)
        server.RouteFn("*", path, route);
}

EconomyWorld::~EconomyWorld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        // Set under the lock so that a handler about to wait cannot miss it; held requests wake
        // and answer -1.
        state->stopping = true;
        state->push = nullptr;
    }
    state->cv.notify_all();
}

proto::AuthUserLoginResult EconomyWorld::Install(MetadataRoutes& routes,
                                                 proto::AuthUserLoginResult reply) const {
    std::string redeemer;
    for (const auto& m : reply.metadatainfo().metadatalist())
        if (m.name() == "redeemer") redeemer = m.data();
    const std::pair<const char*, std::string> blobs[] = {
        {"resource", ResourceBlob()},
        {"iap", IapBlob()},
        {"redeemer", HomeTables::MergeRedeemerPayload(redeemer)}};
    for (const auto& [name, data] : blobs) {
        // The hash is made from the name, not the content, as in h3-iap. Blob route and log-in
        // reply have to carry the same one, so both take it from here.
        const std::string hash = std::string("h3-") + name;
        routes.SetBlob(name, hash, data);
        bool listed = false;
        for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
            if (m.name() == name) {
                m.set_hash(hash);
                m.set_data(data);
                listed = true;
            }
        if (!listed) {
            auto* m = reply.mutable_metadatainfo()->add_metadatalist();
            m->set_name(name);
            m->set_hash(hash);
            m->set_data(data);
        }
    }
    std::lock_guard<std::mutex> lk(state->mu);
    std::vector<std::pair<std::string, std::int32_t>> held;
    for (const auto& [id, q] : state->holdings[state->defaultUser])
        // The log-in block is int32 like every Redeemer; a larger test holding is clamped here.
        held.emplace_back(id, static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX)));
    *reply.mutable_redeemer() = HomeTables::Inventory(held);
    // Cars set for the user replace the reply's cars; with none set, the reply's own stay. The
    // empty check matters because Cars creates an empty entry for any user who sends a car
    // request.
    if (auto c = state->cars.find(state->defaultUser); c != state->cars.end() && !c->second.empty()) {
        reply.clear_cars();
        for (const auto& [id, car] : c->second)
            *reply.add_cars() = car;
    }
    return reply;
}

proto::AuthUserLoginResult EconomyWorld::Install(LoginWorld& world, proto::AuthUserLoginResult reply) const {
    reply = Install(world.Metadata(), std::move(reply));
    world.SetUserReply(reply);
    return reply;
}

void EconomyWorld::BindUser(const std::string& stk, const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->users[stk] = uid;
}

// Balances do not follow the switch: they stay with the old uid, and a new one has none until
// SetHolding.
void EconomyWorld::SetDefaultUser(const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->defaultUser = uid;
}

void EconomyWorld::SetHolding(const std::string& uid, const std::string& id, std::int64_t quantity) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->holdings[uid][id] = quantity;
}

// nullopt means the user has no entry for the id; a balance spent down to nothing still returns 0.
std::optional<std::int64_t> EconomyWorld::Holding(const std::string& uid, const std::string& id) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto u = state->holdings.find(uid);
    if (u == state->holdings.end()) return std::nullopt;
    auto h = u->second.find(id);
    if (h == u->second.end()) return std::nullopt;
    return h->second;
}

// nullopt removes the override, and the sync reply goes back to the stored balance.
void EconomyWorld::OverrideQuantity(const std::string& id, std::optional<std::int64_t> quantity) {
    std::lock_guard<std::mutex> lk(state->mu);
    if (quantity) {
        state->overrides[id] = *quantity;
    } else {
        state->overrides.erase(id);
    }
}

void EconomyWorld::SetCar(const std::string& uid, const proto::CarInfo& car) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->cars[uid][car.carid()] = car;
}

std::optional<proto::CarInfo> EconomyWorld::Car(const std::string& uid, const std::string& id) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto u = state->cars.find(uid);
    if (u == state->cars.end()) return std::nullopt;
    auto c = u->second.find(id);
    if (c == u->second.end()) return std::nullopt;
    return c->second;
}

void EconomyWorld::SetCarRule(const std::string& id, CarRule rule) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->rules[id] = std::move(rule);
}

void EconomyWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->fail[path] = code;
}

// Lifting the hold affects later requests only; those already waiting need ReleaseHeld.
void EconomyWorld::HoldPath(const std::string& path, bool hold) {
    std::lock_guard<std::mutex> lk(state->mu);
    if (hold) {
        state->hold.insert(path);
    } else {
        state->hold.erase(path);
    }
}

void EconomyWorld::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->hold.clear();
        ++state->releases;
    }
    state->cv.notify_all();
}

// Sends the balances as given and leaves holdings alone; call SetHolding as well if a later sync
// should agree.
void EconomyWorld::PushRedeemers(const std::vector<std::pair<std::string, std::int32_t>>& balances) {
    proto::SCRedeemerUpdate m;
    for (const auto& [id, q] : balances) {
        proto::Redeemer* r = m.add_redeemers();
        r->set_id(id);
        r->set_quantity(q);
    }
    std::lock_guard<std::mutex> lk(state->mu);
    state->SendLocked(1031, Bytes(m));
}

void EconomyWorld::PushLevelUps(const std::vector<std::int32_t>& levels) {
    proto::SCUserLevelUp m;
    for (std::int32_t l : levels)
        m.add_levelups()->set_level(l);
    std::lock_guard<std::mutex> lk(state->mu);
    state->SendLocked(1032, Bytes(m));
}

std::vector<RecordedRequest> EconomyWorld::Requests() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->requests;
}

std::vector<RecordedRequest> EconomyWorld::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lk(state->mu);
    std::vector<RecordedRequest> out;
    for (const auto& r : state->requests)
        if (r.path == path) out.push_back(r);
    return out;
}

// In send order, including pushes made while no peer was set.
std::vector<EconomyPush> EconomyWorld::Pushes() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->pushes;
}

} // namespace skarn::test
