/*
 * Plays the server side of a game economy for tests: balances, cars, timed chests, a store and
 * rewards. The constructor routes the request paths to State::Handle, which records the request,
 * passes it through a gate, finds the user and dispatches to a handler. One mutex guards the whole
 * state; Handle takes it, and the handlers rely on it being held. They check before they spend,
 * then report trades whose closing balances are read from the updated holdings. Install puts the
 * configuration the handlers price from into the log-in reply.
 */
#include "server/economy/EconomyWorld.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/content/HomeTables.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeer.h"
#include "server/world/LoginWorld.h"
#include "server/world/PathGate.h"

namespace skarn::test {

namespace {

std::string Bytes(const google::protobuf::MessageLite& m) {
    std::string s;
    m.SerializeToString(&s);
    return s;
}

} // namespace

struct EconomyWorld::State {
    // Guards all members below. It is not recursive, so code run under it, such as the clock, must
    // not call back into the world.
    mutable std::mutex mu;
    // Notified by ReleaseHeld and the destructor, for requests waiting in the gate.
    std::condition_variable cv;
    bool stopping = false;
    // Borrowed, and may be null; SendLocked then just records the push.
    StreamPeer* push = nullptr;
    // Stands in for requests whose stk is absent or not bound in users.
    std::string defaultUser = "u1";
    // Whose blueprints the store's pack, the boxes and the redeemer rows name.
    std::string blueprintCar = DEFAULT_CAR;
    std::map<std::string, std::string> users;                            // stk -> uid
    std::map<std::string, std::map<std::string, std::int64_t>> holdings; // uid -> id -> quantity
    // Redeemer id -> quantity that sync reports for all users in place of the holding. Trades do
    // not look at it.
    std::map<std::string, std::int64_t> overrides;
    PathGate gate;
    // Filled before the gate, so requests that it fails are recorded too.
    std::vector<RecordedRequest> requests;
    std::vector<EconomyPush> pushes;
    std::map<std::string, std::map<std::string, proto::CarInfo>> cars; // uid -> car id -> record
    // Car id -> costs and looks. Redeem treats an id as a car when it is present here.
    std::map<std::string, CarRule> rules;

    // Spends `costs` from `held` when every one is covered.
    static bool Spend(std::map<std::string, std::int64_t>& held,
                      const std::vector<std::pair<std::string, std::int64_t>>& costs) {
        // Checks all costs before taking anything, so a refusal leaves the balances as they were.
        // An empty list succeeds. An id should appear once, since each entry is compared with the
        // full balance.
        for (const auto& [id, q] : costs)
            if (auto h = held.find(id); h == held.end() || h->second < q) return false;
        for (const auto& [id, q] : costs)
            held[id] -= q;
        return true;
    }

    // Gets the paths that Handle does not match itself. The garage of a uid seen for the first
    // time is created empty.
    Reply Cars(const std::string& uid, const RecordedRequest& req) {
        auto& mine = cars[uid];
        if (req.path == "/car/infos") {
            proto::CarInfosReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            proto::CarInfosRes res;
            for (const std::string& id : body.carids()) {
                auto c = mine.find(id);
                // One unknown id fails the whole request; no partial list is sent.
                if (c == mine.end()) return Reply::Code(ERR_UNKNOWN_CAR);
                *res.add_cars() = c->second;
            }
            return Reply::Code(0, Bytes(res));
        }
        if (req.path == "/tank/unlock") {
            proto::CarUnlockReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            // Ownership is tested before Spend, so repeating an unlock costs nothing.
            if (mine.count(body.carid()) != 0) return Reply::Code(ERR_HAS_OWNED);
            // Indexing adds a default rule for a car that has none, and from then on Redeem also
            // sees that id as a car.
            const CarRule& rule = rules[body.carid()];
            auto& held = holdings[uid];
            if (!Spend(held, rule.unlock)) return Reply::Code(ERR_NOT_ENOUGH);
            proto::CarInfosRes res;
            proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
            t->set_source("unlock_tank");
            for (const auto& [id, q] : rule.unlock) {
                proto::Redeemer* r = t->add_spendresult();
                r->set_id(id);
                // Costs are int64 while the message field is int32, hence the clamp.
                r->set_quantity(static_cast<std::int32_t>(std::clamp<std::int64_t>(q, 0, INT32_MAX)));
            }
            // The default looks are granted as holdings, one of each; an empty name grants
            // nothing.
            for (const std::string& look : {rule.skin, rule.paint}) {
                if (look.empty()) continue;
                held[look] += 1;
                proto::Redeemer* r = t->add_redeemresult();
                r->set_id(look);
                r->set_quantity(1);
            }
            // Stored once the costs are paid. Level 1 is the base from which the upgrade steps
            // count.
            proto::CarInfo car;
            car.set_carid(body.carid());
            car.set_tanklevel(1);
            car.set_skininuse(rule.skin);
            car.set_paintinuse(rule.paint);
            mine[body.carid()] = car;
            *res.add_cars() = car;
            return Reply::Code(0, Bytes(res));
        }
        if (req.path == "/tank/upgrade") {
            proto::CarLevelupReq body;
            if (!body.ParseFromString(req.body)) return Reply::Code(1);
            auto c = mine.find(body.carid());
            if (c == mine.end()) return Reply::Code(ERR_UNKNOWN_CAR);
            // The client names the level it upgrades from, so a repeat of an upgrade already done
            // is refused instead of buying another step.
            if (body.currentlevel() != c->second.tanklevel()) return Reply::Code(ERR_LEVEL_NOT_REACH);
            const CarRule& rule = rules[body.carid()];
            // Costs are keyed by the level reached: a car at level 1 looks up 2. Without such a
            // step the || stops before Spend, and the answer is the same code as for too small a
            // balance.
            auto step = rule.levels.find(c->second.tanklevel() + 1);
            if (step == rule.levels.end() || !Spend(holdings[uid], step->second))
                return Reply::Code(ERR_NOT_ENOUGH);
            c->second.set_tanklevel(step->first);
            proto::CarLevelupRes res;
            *res.mutable_car() = c->second;
            // What the step spent and the balances after it, so the client's follow.
            proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
            t->set_source("upgrade_tank");
            // A set, so an id is listed once in afterchange however many costs name it.
            std::set<std::string> spent;
            for (const auto& [id, q] : step->second) {
                AddRedeemer(t->mutable_spendresult(), id, q);
                spent.insert(id);
            }
            AfterChange(uid, t, spent);
            return Reply::Code(0, Bytes(res));
        }
        return Reply::Code(0); // "/tank/slot/upgrade"
    }

    std::map<std::string, std::vector<WorldChest>> chests; // uid -> slots
    std::map<std::string, std::int32_t> watchAd;           // uid -> advertisement opens used
    // Counts diamond opens whose stated cost was absent or differed from the server's price.
    int mismatches = 0;
    // When set, UnlockChest adds a trade with the gold and diamond balances.
    bool unlockReportsBalances = false;
    // Fixed seed, so the same sequence of requests draws the same contents. All users share it, so
    // one user's open shifts the draws that follow for the others.
    std::mt19937 rng{75};
    // Returns seconds since the epoch; when set it replaces the system clock and runs with mu
    // held.
    std::function<std::int64_t()> clock;

    std::int64_t Now() const {
        if (clock) return clock();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    Reply Handle(const RecordedRequest& req) {
        std::unique_lock<std::mutex> lk(mu);
        requests.push_back(req);
        // The gate receives the lock and cv, plus a test that tells it the world is going away. A
        // code it returns is the final answer, and no handler runs.
        if (auto code = gate.Pass(req.path, cv, lk, [this] { return stopping; })) return Reply::Code(*code);
        // An stk that is absent or not bound falls back to the default user rather than failing.
        std::string uid = defaultUser;
        if (auto q = req.query.find("stk"); q != req.query.end())
            if (auto u = users.find(q->second); u != users.end()) uid = u->second;
        if (req.path == CHEST_USERDATA_PATH) return ChestUserData(uid);
        if (req.path == CHEST_UNLOCK_PATH) return UnlockChest(uid, req.body);
        if (req.path == CHEST_OPEN_PATH) return OpenChest(uid, req.body);
        if (req.path == STORE_BUY_PATH) return StoreBuy(uid, req.body);
        if (req.path == BUY_GOLD_PATH) return BuyGold(uid, req.body);
        if (req.path == HONOR_TRADE_PATH) return HonorTrade(uid, req.body);
        // Cars takes what is left, so a new route needs its own test above or a branch there.
        if (req.path != SYNC_PATH) return Cars(uid, req);
        proto::SyncRedeemerListReq body;
        if (!body.ParseFromString(req.body)) return Reply::Code(1);
        proto::SyncRedeemerListRes res;
        const auto& held = holdings[uid];
        for (const std::string& id : body.redeemers()) {
            std::optional<std::int64_t> q;
            // An override wins, even for an id the user does not hold. An id found in neither map
            // fails the whole sync, whereas a holding of 0 is known and answers 0.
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
    // Shared by the chest list and the unlock answer. A filled slot holds one box, so the quantity
    // is fixed.
    static void FillChest(const WorldChest& c, proto::Chest* out) {
        out->set_chestid(c.chestId);
        out->mutable_box()->set_id(c.box);
        out->mutable_box()->set_quantity(1);
        out->set_duration(c.duration);
        out->set_endat(c.endAt);
        out->set_status(c.status);
        out->set_canwatchad(c.canWatchAd);
    }
    WorldChest* FindChest(const std::string& uid, const std::string& id) {
        // Empty slots have an empty id and are passed over, so a request without an id finds no
        // chest. The pointer refers into the user's slot vector and is good only while mu is held
        // and the vector is not replaced.
        for (WorldChest& c : chests[uid])
            if (!c.chestId.empty() && c.chestId == id) return &c;
        return nullptr;
    }
    Reply ChestUserData(const std::string& uid) {
        proto::ChestUserDataRes res;
        // The balances as of this answer, as a real server's Base carries them.
        proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
        // Indexing adds a zero entry for a resource the user lacks, so a later sync answers 0 for
        // it instead of ERR_UNKNOWN_REDEEMER.
        for (const char* id : {"resource_gold", "resource_diamond"}) {
            proto::Redeemer* r = t->add_afterchange();
            r->set_id(id);
            r->set_quantity(
                static_cast<std::int32_t>(std::clamp<std::int64_t>(holdings[uid][id], INT32_MIN, INT32_MAX)));
        }
        res.set_watchadcount(watchAd[uid]);
        for (const WorldChest& c : chests[uid]) {
            // An empty slot still sends a blank entry, which keeps positions in the list equal to
            // slot numbers.
            proto::Chest* out = res.add_chests();
            if (!c.chestId.empty()) FillChest(c, out);
        }
        return Reply::Code(0, Bytes(res));
    }
    Reply UnlockChest(const std::string& uid, const std::string& bytes) {
        proto::UnlockChestReq body;
        if (!body.ParseFromString(bytes)) return Reply::Code(1);
        WorldChest* c = FindChest(uid, body.chestid());
        // An unlock starts from status 1 and moves the chest to 2, where its timer runs.
        if (c == nullptr || c->status != 1) return Reply::Code(ERR_CHEST_STATE);
        // One timer per user at a time. A chest whose time is up stays in status 2 until it is
        // opened, so it still blocks another unlock.
        for (const WorldChest& o : chests[uid])
            if (!o.chestId.empty() && o.status == 2) return Reply::Code(ERR_CHEST_STATE);
        c->status = 2;
        // With duration 3 and Now() at 1000, a type 2 open succeeds from 1003 on.
        c->endAt = Now() + c->duration;
        proto::UnlockChestRes res;
        proto::BaseUserProperty* base = res.mutable_base();
        if (unlockReportsBalances) {
            proto::RedeemerTradeResult* t = base->add_trades();
            t->set_source("unlock_chest");
            AfterChange(uid, t, {"resource_gold", "resource_diamond"});
        }
        FillChest(*c, res.mutable_chestdata());
        return Reply::Code(0, Bytes(res));
    }
    // One draw over the box's drop groups: each counting group drops with its chance, between its least and
    // most picks, each pick weighted.
    std::vector<std::pair<std::string, std::int64_t>> Draw(const std::string& box) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        // Parsed without exceptions: text that is not JSON gives a discarded value, which fails
        // the array test and yields no contents.
        const nlohmann::json groups = nlohmann::json::parse(HomeTables::BoxEffect(box, blueprintCar), nullptr, false);
        if (!groups.is_array()) return out;
        // A field that is absent or not a number reads as 0, so a group without a chance is
        // skipped below.
        auto num = [](const nlohmann::json& j, const char* k) {
            return j.contains(k) && j[k].is_number() ? j[k].get<double>() : 0.0;
        };
        for (const auto& g : groups) {
            const double chance = num(g, "chance");
            const int lo = static_cast<int>(num(g, "min"));
            const int hi = static_cast<int>(num(g, "max"));
            if (chance == 0 || (lo == 0 && hi == 0) || !g.contains("items")) continue;
            // The roll lies in [0, 1), so chance 1 always drops and 0.25 drops about one time in
            // four.
            if (std::uniform_real_distribution<double>(0, 1)(rng) >= chance) continue;
            std::vector<double> weights;
            for (const auto& i : g["items"])
                weights.push_back(num(i, "weight"));
            if (weights.empty()) continue;
            // std::min and std::max put the bounds in order, since the distribution needs low <=
            // high. Bounds 1 and 3 give one, two or three picks.
            const int picks = std::uniform_int_distribution<int>(std::min(lo, hi), std::max(lo, hi))(rng);
            for (int n = 0; n < picks; ++n) {
                // Weights are relative: 3 and 1 choose the first item about three times in four.
                // Nothing is removed after a pick, so an item can come up again.
                const auto& item =
                    g["items"][std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(rng)];
                const int qlo = static_cast<int>(num(item, "min"));
                const int qhi = static_cast<int>(num(item, "max"));
                const std::int64_t q =
                    std::uniform_int_distribution<int>(std::min(qlo, qhi), std::max(qlo, qhi))(rng);
                const std::string id = item.value("redeemerId", "");
                // Repeats are merged: an item picked as 5 and then 7 becomes one entry of 12,
                // placed where it was first drawn.
                auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == id; });
                if (it == out.end()) {
                    out.emplace_back(id, q);
                } else {
                    it->second += q;
                }
            }
        }
        return out;
    }
    // Opens by advertisement (type 1), finished timer (type 2) or diamonds (type 3). The switch
    // does the checking and the changes come after it, so a refused open keeps the chest, the
    // advertisement count and the balances.
    Reply OpenChest(const std::string& uid, const std::string& bytes) {
        proto::OpenChestReq body;
        if (!body.ParseFromString(bytes)) return Reply::Code(1);
        WorldChest* c = FindChest(uid, body.chestid());
        if (c == nullptr) return Reply::Code(ERR_CHEST_STATE);
        const std::int64_t now = Now();
        auto& held = holdings[uid];
        std::int64_t price = 0;
        switch (body.type()) {
        case 1:
            // The count covers all of the user's chests and is compared before it is raised, so
            // starting from 0 exactly CHEST_FREE_LIMIT opens pass.
            if (!c->canWatchAd || watchAd[uid] >= CHEST_FREE_LIMIT) return Reply::Code(ERR_NOT_ENOUGH);
            break;
        case 2:
            if (c->status != 2 || c->endAt > now) return Reply::Code(ERR_CHEST_STATE);
            break;
        case 3:
            // A running chest pays for the seconds left, one not yet started for its full
            // duration. With 5400 seconds left that is 75 diamonds. Overdue time is cut to 0,
            // which TierPrice still prices at 1.
            price = TimePrice(c->status == 2 ? std::max<std::int64_t>(c->endAt - now, 0) : c->duration);
            // A differing client price is counted, not refused; the server's own price is the one
            // charged.
            if (!body.has_cost() || body.cost() != price) ++mismatches;
            if (held["resource_diamond"] < price) return Reply::Code(ERR_NOT_ENOUGH);
            break;
        default:
            return Reply::Code(1);
        }
        if (body.type() == 1) ++watchAd[uid];
        proto::OpenChestRes res;
        proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
        t->set_source("open_box");
        std::set<std::string> touched;
        // Drawn items are added straight to the holdings, without going through Redeem.
        for (const auto& [id, q] : Draw(c->box)) {
            proto::Redeemer* r = t->add_redeemresult();
            r->set_id(id);
            r->set_quantity(static_cast<std::int32_t>(q));
            held[id] += q;
            touched.insert(id);
        }
        // Reached for type 3 alone: the other types leave price at 0, while TierPrice returns at
        // least 1.
        if (price > 0) {
            proto::Redeemer* r = t->add_spendresult();
            r->set_id("resource_diamond");
            r->set_quantity(static_cast<std::int32_t>(price));
            held["resource_diamond"] -= price;
            touched.insert("resource_diamond");
        }
        // Read after gains and spending, so diamonds that were both drawn and paid show one net
        // balance.
        for (const std::string& id : touched) {
            proto::Redeemer* r = t->add_afterchange();
            r->set_id(id);
            r->set_quantity(
                static_cast<std::int32_t>(std::clamp<std::int64_t>(held[id], INT32_MIN, INT32_MAX)));
        }
        // The reply takes its ids from the chest before the slot is reset. The slot itself stays
        // in the vector as an empty one, so the others keep their positions.
        res.set_chestid(c->chestId);
        res.set_boxid(c->box);
        res.set_watchadcount(watchAd[uid]);
        *c = WorldChest{};
        return Reply::Code(0, Bytes(res));
    }
    // Keyed by goods, so store items that sell the same goods would share one count.
    std::map<std::string, std::map<std::string, std::int32_t>> storeCounts; // uid -> goods id -> purchases

    // Holdings are int64 and the messages int32; values out of range stop at the limits instead of
    // wrapping.
    static std::int32_t Clamp32(std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
    static constexpr const char* HONOR_CONTENTS = "box_gold"; // the honor box draws the gold box's groups
    static void AddRedeemer(google::protobuf::RepeatedPtrField<proto::Redeemer>* list, const std::string& id,
                            std::int64_t q) {
        proto::Redeemer* r = list->Add();
        r->set_id(id);
        r->set_quantity(Clamp32(q));
    }
    // Call once the changes belonging to trade t are done, because it reads the balances as they
    // are now. An id without a balance is listed as 0.
    void AfterChange(const std::string& uid, proto::RedeemerTradeResult* t,
                     const std::set<std::string>& ids) {
        for (const std::string& id : ids)
            AddRedeemer(t->mutable_afterchange(), id, holdings[uid][id]);
    }
    // Redeems `id` x `q` into trade `t`: a box is opened at once (an "open_box" trade of drawn contents), a
    // new car comes with its default looks ("unlock_tank"), an owned car turns into blueprints
    // ("transfer_duplicate_tank").
    void Redeem(const std::string& uid, proto::BaseUserProperty* base, proto::RedeemerTradeResult* t,
                const std::string& id, std::int64_t q, std::set<std::string>& touched) {
        auto& held = holdings[uid];
        // rfind at position 0 tests for the prefix. The box itself is not kept, so it enters
        // neither holdings nor touched, and the open_box trade reports the balances of its
        // contents itself.
        if (id.rfind("box_", 0) == 0) {
            AddRedeemer(t->mutable_redeemresult(), id, q);
            // Adding a trade leaves t valid, since a RepeatedPtrField does not move its elements
            // when it grows.
            proto::RedeemerTradeResult* open = base->add_trades();
            open->set_source("open_box");
            std::set<std::string> got;
            for (const auto& [item, n] : Draw(id)) {
                held[item] += n;
                AddRedeemer(open->mutable_redeemresult(), item, n);
                got.insert(item);
            }
            AfterChange(uid, open, got);
            return;
        }
        if (auto rule = rules.find(id); rule != rules.end()) {
            auto& mine = cars[uid];
            // An owned car leaves no entry in t. The conversion trade carries the blueprints
            // gained and their new balance, so touched is left alone here too.
            if (mine.count(id) != 0) {
                proto::RedeemerTradeResult* conv = base->add_trades();
                conv->set_source("transfer_duplicate_tank");
                const std::string bp = HomeTables::BlueprintId(id);
                held[bp] += DUPLICATE_BLUEPRINTS;
                AddRedeemer(conv->mutable_redeemresult(), bp, DUPLICATE_BLUEPRINTS);
                AfterChange(uid, conv, {bp});
                return;
            }
            // A car is owned or not, so the quantity is 1 whatever q says.
            AddRedeemer(t->mutable_redeemresult(), id, 1);
            proto::CarInfo car;
            car.set_carid(id);
            car.set_tanklevel(1);
            car.set_skininuse(rule->second.skin);
            car.set_paintinuse(rule->second.paint);
            mine[id] = car;
            proto::RedeemerTradeResult* looks = base->add_trades();
            looks->set_source("unlock_tank");
            for (const std::string& look : {rule->second.skin, rule->second.paint}) {
                if (look.empty()) continue;
                held[look] += 1;
                AddRedeemer(looks->mutable_redeemresult(), look, 1);
            }
            return;
        }
        // Anything else is a plain balance. Its id goes into touched, and the caller reports it
        // once after all of its items.
        held[id] += q;
        AddRedeemer(t->mutable_redeemresult(), id, q);
        touched.insert(id);
    }
    // Nothing is charged or counted until the hash, item, receipt, goods, limit and balance checks
    // have passed.
    Reply StoreBuy(const std::string& uid, const std::string& bytes) {
        proto::StoreBuyReq body;
        if (!body.ParseFromString(bytes)) return Reply::Code(1);
        // Ties the purchase to the store data the client was given; another hash is refused before
        // the item is looked up.
        if (body.hash() != STORE_HASH) return Reply::Code(ERR_METADATA_INVALID);
        proto::StoreConf conf;
        conf.ParseFromString(StoreBlob());
        const proto::StoreConfItem* item = nullptr;
        for (const auto& page : conf.pages())
            for (const auto& i : page.items())
                if (i.id() == body.itemid()) item = &i;
        if (item == nullptr) return Reply::Code(ERR_UNKNOWN_ITEM);
        // An IAP item is not paid from the holdings, so a receipt takes the place of costs.
        if (item->pricetype() == "IAP" && body.receipt().empty()) return Reply::Code(ERR_NO_RECEIPT);
        proto::StoreGoodsList goods;
        goods.ParseFromString(StoreGoodsBlob(blueprintCar));
        const proto::StoreGoods* good = nullptr;
        for (const auto& g : goods.list())
            if (g.id() == item->goodsid()) good = &g;
        // The item on the disabled page has no goods id and ends here.
        if (good == nullptr) return Reply::Code(ERR_UNKNOWN_ITEM);
        // A reference into nested maps, which later insertions leave valid, so ++count below
        // raises the stored value.
        std::int32_t& count = storeCounts[uid][good->id()];
        // A limit of 0 means none. item_bp_pack allows 5, so the sixth purchase fails.
        if (item->amountlimit() > 0 && count >= item->amountlimit()) return Reply::Code(ERR_NOT_ENOUGH);
        // A sale price replaces the normal one: item_box_gold costs 150 diamonds, not 500.
        const auto& price =
            item->salepriceredeemer_size() > 0 ? item->salepriceredeemer() : item->priceredeemer();
        // Free and IAP items leave this empty, and Spend then succeeds without taking anything.
        std::vector<std::pair<std::string, std::int64_t>> costs;
        if (item->pricetype() == "redeemer")
            for (const auto& r : price)
                costs.emplace_back(r.id(), r.quantity());
        auto& held = holdings[uid];
        if (!Spend(held, costs)) return Reply::Code(ERR_NOT_ENOUGH);
        proto::StoreBuyRes res;
        proto::BaseUserProperty* base = res.mutable_base();
        proto::RedeemerTradeResult* t = base->add_trades();
        t->set_source("store");
        std::set<std::string> touched;
        for (const auto& [id, q] : costs) {
            AddRedeemer(t->mutable_spendresult(), id, q);
            touched.insert(id);
        }
        // goods_box_gold shows both routes: its box_silver opens in a trade of its own, while its
        // 200 gold joins the store trade.
        for (const auto& r : good->redeemers())
            Redeem(uid, base, t, r.id(), r.quantity(), touched);
        // Runs after the loop, so an id both spent and gained appears once with its final balance.
        AfterChange(uid, t, touched);
        ++count;
        proto::StoreUserLog* log = res.mutable_userlog();
        log->set_itemid(item->id());
        log->set_goodsid(good->id());
        log->set_count(count);
        log->set_ts(Now());
        return Reply::Code(0, Bytes(res));
    }
    Reply BuyGold(const std::string& uid, const std::string& bytes) {
        proto::StoreBuyGoldReq body;
        // A quantity of 0 or less has to stop here: TierPrice would still charge 1 diamond, and a
        // negative one would take gold away.
        if (!body.ParseFromString(bytes) || body.quantity() <= 0) return Reply::Code(1);
        proto::ResourceConf conf;
        conf.ParseFromString(ResourceBlob());
        // 1500 gold costs 500 / 200 + 1000 / 100 = 12.5, rounded up to 13 diamonds.
        const std::int64_t price = TierPrice(conf.goldprices(), body.quantity());
        auto& held = holdings[uid];
        if (held["resource_diamond"] < price) return Reply::Code(ERR_NOT_ENOUGH);
        held["resource_diamond"] -= price;
        held["resource_gold"] += body.quantity();
        // A bare code: the new balances reach the client through a sync or a later answer.
        return Reply::Code(0);
    }
    Reply HonorTrade(const std::string& uid, const std::string& bytes) {
        proto::TradeHonorChestReq body;
        if (!body.ParseFromString(bytes)) return Reply::Code(1);
        if (body.boxid() != HONOR_BOX) return Reply::Code(ERR_UNKNOWN_ITEM);
        auto& held = holdings[uid];
        if (!Spend(held, {{"resource_trophy", HONOR_TROPHIES}})) return Reply::Code(ERR_NOT_ENOUGH);
        proto::TradeHonorChestRes res;
        proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
        t->set_source("honor_chest");
        AddRedeemer(t->mutable_spendresult(), "resource_trophy", HONOR_TROPHIES);
        // Trophies are listed from the start, as they are spent whatever the draw yields.
        std::set<std::string> touched{"resource_trophy"};
        for (const auto& [id, q] : Draw(HONOR_CONTENTS)) {
            held[id] += q;
            AddRedeemer(t->mutable_redeemresult(), id, q);
            touched.insert(id);
        }
        AfterChange(uid, t, touched);
        return Reply::Code(0, Bytes(res));
    }
    // The caller holds mu, which keeps the recorded order equal to the sent order. The send comes
    // first because the move gives payload away.
    void SendLocked(std::int32_t op, std::string payload) {
        if (push != nullptr) push->Send(op, payload);
        pushes.push_back({op, std::move(payload)});
    }
};

// The point entry is needed even at 0, because sync fails on an id that has no entry.
std::vector<std::pair<std::string, std::int64_t>> EconomyWorld::DefaultHoldings(const std::string& car) {
    return {{"resource_gold", 5000},
            {"resource_diamond", 300},
            {"resource_xp", 120},
            // A new player's rank points: the home and the result screen read the record.
            {"resource_rb_point", 0},
            {"resource_trophy", 40},
            {HomeTables::BlueprintId(car), 30}};
}

std::string EconomyWorld::ResourceBlob() {
    proto::ResourceConf c;
    // Generic over the list, because time and gold prices are separate fields with the same entry
    // type.
    auto tier = [](auto* list, std::int32_t amount, std::int32_t perDiamond) {
        proto::ResourcePrice* p = list->Add();
        p->set_amount(amount);
        p->set_quantityperdiamond(perDiamond);
    };
    // Tiers go in ascending by amount, as TierPrice walks them from the back: the first hour is 60
    // seconds to a diamond, later time 120.
    tier(c.mutable_timeprices(), 0, 60);
    tier(c.mutable_timeprices(), 3600, 120);
    tier(c.mutable_goldprices(), 0, 100);
    tier(c.mutable_goldprices(), 1000, 200);
    return Bytes(c);
}

// The product ids must match the priceproduct names that the gem items in StoreBlob carry.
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

// The free limit sent to the client is the same constant that OpenChest enforces.
std::string EconomyWorld::RankBattleBlob() {
    proto::RankBattleConfigRes c;
    c.set_chestfreelimit(CHEST_FREE_LIMIT);
    c.set_chestspd(CHEST_SPD);
    c.set_description("ranked battles");
    const std::pair<const char*, std::int32_t> tiers[] = {{"bronze", 0}, {"silver", 500}, {"gold", 1500}};
    for (const auto& [name, points] : tiers) {
        proto::RankBattleTier* t = c.add_tiers();
        t->set_name(name);
        t->set_img(std::string("tier_") + name);
        t->set_points(points);
        t->set_picframe(std::string("frame_") + name);
    }
    return Bytes(c);
}

// Items point at goods by id and StoreGoodsBlob defines those, so an id added here needs its
// partner there. The car has no effect on this blob, because the blueprint it selects is named by
// the goods.
std::string EconomyWorld::StoreBlob(const std::string& car) {
    (void)car;
    proto::StoreConf c;
    auto redeemer = [](auto* list, const char* id, std::int32_t q) {
        proto::Redeemer* r = list->Add();
        r->set_id(id);
        r->set_quantity(q);
    };
    proto::StoreConfPage* items = c.add_pages();
    items->set_name("Items");
    items->set_layout("regular");
    items->set_linkname("chest");
    items->set_enabled(true);
    proto::StoreConfItem* bp = items->add_items();
    bp->set_id("item_bp_pack");
    bp->set_goodsid("goods_bp_pack");
    bp->set_pricetype("redeemer");
    redeemer(bp->mutable_priceredeemer(), "resource_gold", 500);
    bp->set_amountlimit(5);
    bp->set_showdesc(true);
    proto::StoreConfItem* box = items->add_items();
    box->set_id("item_box");
    box->set_goodsid("goods_box_silver");
    box->set_pricetype("redeemer");
    redeemer(box->mutable_priceredeemer(), "resource_diamond", 100);
    box->set_promotioninhome(true);
    // A free item has no price list, so StoreBuy charges nothing, yet its limit of 1 still
    // applies.
    proto::StoreConfItem* daily = items->add_items();
    daily->set_id("item_daily");
    daily->set_goodsid("goods_daily_gold");
    daily->set_pricetype("free");
    daily->set_timetype("daily");
    for (int d = 0; d < 7; ++d)
        daily->add_dayofweek(d);
    daily->set_amountlimit(1);
    proto::StoreConfItem* carItem = items->add_items();
    carItem->set_id("item_car");
    carItem->set_goodsid("goods_car");
    carItem->set_pricetype("redeemer");
    redeemer(carItem->mutable_priceredeemer(), "resource_gold", 1000);
    proto::StoreConfItem* bundle = items->add_items();
    bundle->set_id("item_box_gold");
    bundle->set_goodsid("goods_box_gold");
    bundle->set_pricetype("redeemer");
    redeemer(bundle->mutable_priceredeemer(), "resource_diamond", 500);
    redeemer(bundle->mutable_salepriceredeemer(), "resource_diamond", 150);
    proto::StoreConfPage* gems = c.add_pages();
    gems->set_name("Gems");
    gems->set_layout("bundle");
    gems->set_linkname("gem");
    gems->set_enabled(true);
    // The goods id is built from the product id: diamond_pack_1 becomes goods_diamond_pack_1,
    // which StoreGoodsBlob has to spell the same way.
    const std::pair<const char*, const char*> packs[] = {{"item_gem_1", "diamond_pack_1"},
                                                         {"item_gem_2", "diamond_pack_2"}};
    for (const auto& [id, product] : packs) {
        proto::StoreConfItem* i = gems->add_items();
        i->set_id(id);
        i->set_goodsid(std::string("goods_") + product);
        i->set_pricetype("IAP");
        i->set_priceproduct(product);
    }
    proto::StoreConfPage* off = c.add_pages();
    off->set_name("Hidden");
    off->set_layout("single");
    off->set_linkname("hidden");
    off->set_enabled(false);
    off->add_items()->set_id("item_hidden");
    return Bytes(c);
}

// The blueprint pack is the one entry that depends on the car; the rest is fixed.
std::string EconomyWorld::StoreGoodsBlob(const std::string& car) {
    proto::StoreGoodsList list;
    auto good = [&](const std::string& id, const std::string& title, const std::string& redeemer,
                    std::int32_t q) {
        proto::StoreGoods* g = list.add_list();
        g->set_id(id);
        g->set_name(id);
        g->set_title(title);
        proto::Redeemer* r = g->add_redeemers();
        r->set_id(redeemer);
        r->set_quantity(q);
    };
    good("goods_bp_pack", "ID_STORE_BP_PACK", HomeTables::BlueprintId(car), 10);
    good("goods_box_silver", "ID_STORE_BOX_SILVER", "box_silver", 1);
    good("goods_daily_gold", "ID_STORE_DAILY_GOLD", "resource_gold", 100);
    good("goods_diamond_pack_1", "ID_STORE_GEMS_1", "resource_diamond", 100);
    good("goods_diamond_pack_2", "ID_STORE_GEMS_2", "resource_diamond", 500);
    good("goods_car", "ID_STORE_CAR", STORE_CAR, 1);
    good("goods_box_gold", "ID_STORE_BOX_GOLD", "box_silver", 1);
    // rbegin() is the entry added last, so this must directly follow goods_box_gold, which becomes
    // a bundle of a box and 200 gold.
    proto::Redeemer* gold = list.mutable_list()->rbegin()->add_redeemers();
    gold->set_id("resource_gold");
    gold->set_quantity(200);
    return Bytes(list);
}

// Four slots, the last two empty. chest_1 takes 3 seconds, which prices at the minimum of 1
// diamond; chest_2 takes an hour, 3600 / 60 = 60 diamonds.
std::vector<WorldChest> EconomyWorld::DefaultChests() {
    return {{"chest_1", "box_silver", 3, 0, 1, true}, {"chest_2", "box_gold", 3600, 0, 1, true}, {}, {}};
}

// Prices an amount in diamonds, with a tier covering the part above its own threshold. The walk
// starts at the highest tier and cuts remaining down to the threshold after each part. For 5400
// seconds: 1800 / 120 = 15, then 3600 / 60 = 60, together 75. The tiers must be sorted ascending.
std::int32_t EconomyWorld::TierPrice(const google::protobuf::RepeatedPtrField<proto::ResourcePrice>& tiers,
                                     std::int64_t amount) {
    double sum = 0;
    std::int64_t remaining = amount;
    for (int i = tiers.size() - 1; i >= 0; --i) {
        const proto::ResourcePrice& p = tiers.Get(i);
        // A tier that starts at or above what remains has no part in it. One with a rate of 0 or
        // less is passed over to avoid dividing by it, and its part falls to a lower tier.
        if (p.amount() >= remaining || p.quantityperdiamond() <= 0) continue;
        sum += static_cast<double>(remaining - p.amount()) / p.quantityperdiamond();
        remaining = p.amount();
    }
    // Rounded once over the sum, not per tier, so fractions from several tiers can add up to a
    // whole diamond.
    const double price = std::ceil(sum);
    // The price is at least 1, for an amount of 0 or less too; the negated test also catches NaN.
    // The upper limit is applied before the cast, since a larger double does not fit an int32.
    if (!(price >= 1)) return 1;
    return price >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(price);
}

// Reads the tiers from the blob that Install hands out, so a client pricing from that blob works
// with the same numbers.
std::int32_t EconomyWorld::TimePrice(std::int64_t seconds) {
    proto::ResourceConf conf;
    conf.ParseFromString(ResourceBlob());
    return TierPrice(conf.timeprices(), seconds);
}

// Makes the same calculation as BuyGold, without buying.
std::int32_t EconomyWorld::GoldPrice(std::int64_t quantity) {
    proto::ResourceConf conf;
    conf.ParseFromString(ResourceBlob());
    return TierPrice(conf.goldprices(), quantity);
}

// Box id and trophy price are the constants HonorTrade uses, so the offer and the trade agree.
std::string EconomyWorld::HonorChestBlob() {
    proto::HonorChestConf c;
    proto::HonorChestTradeItem* i = c.add_items();
    i->set_boxid(HONOR_BOX);
    i->set_requireamount(HONOR_TROPHIES);
    return Bytes(c);
}

// The routes hold a weak pointer, so they may outlive this world and then answer -1. A request in
// progress turns it into a shared pointer, which keeps State alive until its answer is made.
// Holdings and chests are set before routing, so the first request finds them.
EconomyWorld::EconomyWorld(TestServer& server, StreamPeer* push) : state(std::make_shared<State>()) {
    state->push = push;
    for (const auto& [id, q] : DefaultHoldings())
        state->holdings[state->defaultUser][id] = q;
    state->chests[state->defaultUser] = DefaultChests();
    std::weak_ptr<State> weak = state;
    auto route = [weak](const RecordedRequest& req) {
        std::shared_ptr<State> s = weak.lock();
        return s ? s->Handle(req) : Reply::Code(-1);
    };
    for (const char* path : {SYNC_PATH, CHEST_USERDATA_PATH, CHEST_UNLOCK_PATH, CHEST_OPEN_PATH,
                             STORE_BUY_PATH, BUY_GOLD_PATH, HONOR_TRADE_PATH})
        server.RouteFn("*", path, route);
    for (const char* path : CAR_PATHS)
        server.RouteFn("*", path, route);
}

// stopping is set under mu, so a waiting request cannot test it and then miss the wake-up. The
// notify follows the unlock, letting woken requests take mu at once. Requests still running keep
// State alive through their own shared pointer.
EconomyWorld::~EconomyWorld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->stopping = true;
        state->push = nullptr;
    }
    state->cv.notify_all();
}

namespace {

// The redeemer payload with a "tank" row for each car and the honour chest's "box" row after its own.
std::string WithWorldRedeemers(const std::string& payload, const std::vector<std::string>& cars) {
    const auto str = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
    TableBlobWriter w = TableBlobWriter::fromSchema("redeemers");
    // Columns not named here are written as zero or empty by row().
    const auto row = [&](const std::string& id, const char* type) {
        w.row({{"id", str(id)},
               {"type", str(type)},
               {"enabled", TableValue(std::in_place_index<0>, true)},
               {"icon_small", str(id + "_s")},
               {"icon_large", str(id + "_l")}});
    };
    for (const std::string& c : cars)
        row(c, "tank");
    row(EconomyWorld::HONOR_BOX, "box");
    proto::RedeemerResp r;
    r.ParseFromString(payload);
    // Keeps the payload's rows and adds the new ones behind them; other tables pass through
    // unchanged. A payload without this table is not given one.
    for (auto& e : *r.mutable_redeemerlist())
        if (e.name() == "redeemers") e.set_data(UnionTableBlob("redeemers", e.data(), w.bytes()));
    return r.SerializeAsString();
}

} // namespace

// Adds the world's tables, balances and cars to a log-in reply. These are copies made now, so set
// the blueprint car, holdings and cars first; later changes do not reach a reply already made.
proto::AuthUserLoginResult EconomyWorld::Install(MetadataRoutes& routes,
                                                 proto::AuthUserLoginResult reply) const {
    std::string car;
    {
        // Copied out under a short lock, so requests can run while the blobs are built. A second
        // lock further down covers the balances.
        std::lock_guard<std::mutex> lk(state->mu);
        car = state->blueprintCar;
    }
    std::string redeemer;
    for (const auto& m : reply.metadatainfo().metadatalist())
        if (m.name() == "redeemer") redeemer = m.data();
    // Every car the garage lists has its blueprints, and each car and the honour chest is a redeemer too
    // (the store sells a car, the first chest grants one).
    std::vector<std::string> cars = {car};
    // The blueprint car is already first in the list; skipping it here avoids a second row for it.
    for (const char* c : {HomeTables::OWNED_CAR, HomeTables::LOCKED_CARS[0], HomeTables::LOCKED_CARS[1]})
        if (car != c) cars.emplace_back(c);
    const std::pair<const char*, std::string> blobs[] = {
        {"resource", ResourceBlob()},
        {"iap", IapBlob()},
        {"redeemer", WithWorldRedeemers(HomeTables::MergeRedeemerPayload(redeemer, cars), cars)},
        {"rank_battle", RankBattleBlob()},
        {"store", StoreBlob()},
        {"store_goods", StoreGoodsBlob(car)},
        {"honor_chest", HonorChestBlob()}};
    for (const auto& [name, data] : blobs) {
        // The store's hash comes back with a purchase, where StoreBuy compares it with STORE_HASH,
        // so this prefix and that constant have to be kept in step.
        const std::string hash = std::string("h3-") + name;
        routes.SetBlob(name, hash, data);
        // Overwrites an entry of the same name and appends one otherwise, so installing into the
        // same reply again adds no duplicates.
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
    // Held to the end, so balances, log time and cars belong to one moment.
    std::lock_guard<std::mutex> lk(state->mu);
    std::vector<std::pair<std::string, std::int32_t>> held;
    for (const auto& [id, q] : state->holdings[state->defaultUser])
        // The log-in block is int32 like every Redeemer; a larger test holding is clamped here.
        held.emplace_back(id, static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX)));
    *reply.mutable_redeemer() = HomeTables::Inventory(held);
    // Gives the reply one past purchase. StoreBuy keeps its own count in storeCounts and does not
    // read this log.
    proto::StoreUserLog* log = reply.mutable_storeuserlogs()->add_logs();
    log->set_itemid("item_bp_pack");
    log->set_goodsid("goods_bp_pack");
    log->set_count(1);
    log->set_ts(state->Now());
    reply.mutable_usersetting()->set_openchest("y");
    // Cars recorded in the world replace those in the reply; if there are none, the reply's own
    // stay.
    if (auto c = state->cars.find(state->defaultUser); c != state->cars.end() && !c->second.empty()) {
        reply.clear_cars();
        for (const auto& [id, car] : c->second)
            *reply.add_cars() = car;
    }
    return reply;
}

// Also hands the finished reply to the log-in world as its user reply, and returns it to the
// caller.
proto::AuthUserLoginResult EconomyWorld::Install(LoginWorld& world, proto::AuthUserLoginResult reply) const {
    reply = Install(world.Metadata(), std::move(reply));
    world.SetUserReply(reply);
    return reply;
}

// Until an stk is bound, its requests act on the default user. Binding grants nothing: a new uid
// starts without balances or chests.
void EconomyWorld::BindUser(const std::string& stk, const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->users[stk] = uid;
}

// Moves the blueprint balance of all users to the new car's id, so 30 of the old become 30 of the
// new, replacing what was held there. Blobs already installed keep the old name, so call this
// before Install.
void EconomyWorld::SetBlueprintCar(const std::string& car) {
    std::lock_guard<std::mutex> lk(state->mu);
    for (auto& [uid, held] : state->holdings) {
        auto old = held.find(HomeTables::BlueprintId(state->blueprintCar));
        if (old == held.end()) continue;
        // Copied before erase invalidates the iterator. Erasing before storing also makes the call
        // work when the car is unchanged.
        const std::int64_t q = old->second;
        held.erase(old);
        held[HomeTables::BlueprintId(car)] = q;
    }
    state->blueprintCar = car;
}

// Moves nothing: the starting balances and chests stay with the former uid.
void EconomyWorld::SetDefaultUser(const std::string& uid) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->defaultUser = uid;
}

// Sets the balance outright, creating user and id as needed. Any int64 is accepted; trade reports
// clamp it to int32.
void EconomyWorld::SetHolding(const std::string& uid, const std::string& id, std::int64_t quantity) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->holdings[uid][id] = quantity;
}

// Gives items by the rules of a store purchase, so a box opens at once and an owned car becomes
// blueprints. The result goes back to the caller and is not pushed to the client.
proto::BaseUserProperty EconomyWorld::Grant(const std::string& uid, const std::string& source,
                                            const std::vector<std::pair<std::string, std::int64_t>>& items) {
    std::lock_guard<std::mutex> lk(state->mu);
    proto::BaseUserProperty base;
    proto::RedeemerTradeResult* t = base.add_trades();
    t->set_source(source);
    std::set<std::string> touched;
    for (const auto& [id, q] : items)
        state->Redeem(uid, &base, t, id, q, touched);
    state->AfterChange(uid, t, touched);
    return base;
}

// nullopt means there is no entry, as opposed to a balance of 0, and find keeps the query from
// creating one. Overrides are not considered.
std::optional<std::int64_t> EconomyWorld::Holding(const std::string& uid, const std::string& id) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto u = state->holdings.find(uid);
    if (u == state->holdings.end()) return std::nullopt;
    auto h = u->second.find(id);
    if (h == u->second.end()) return std::nullopt;
    return h->second;
}

// Applies to the id for all users; nullopt takes the override away, and sync shows the holding
// again.
void EconomyWorld::OverrideQuantity(const std::string& id, std::optional<std::int64_t> quantity) {
    std::lock_guard<std::mutex> lk(state->mu);
    if (quantity) {
        state->overrides[id] = *quantity;
    } else {
        state->overrides.erase(id);
    }
}

// Replaces all slots, running timers included. The order of the list is the slot order.
void EconomyWorld::SetChests(const std::string& uid, std::vector<WorldChest> chests) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->chests[uid] = std::move(chests);
}

std::vector<WorldChest> EconomyWorld::Chests(const std::string& uid) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->chests.find(uid);
    return it == state->chests.end() ? std::vector<WorldChest>{} : it->second;
}

// Acts on the default user and ignores a slot out of range. A running timer keeps its endAt, which
// was computed at unlock.
void EconomyWorld::SetChestDuration(int slot, std::int64_t seconds) {
    std::lock_guard<std::mutex> lk(state->mu);
    auto& slots = state->chests[state->defaultUser];
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size()) slots[slot].duration = seconds;
}

// A count at or above CHEST_FREE_LIMIT makes the next advertisement open fail.
void EconomyWorld::SetWatchAdCount(const std::string& uid, std::int32_t count) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->watchAd[uid] = count;
}

// The function is called with mu held, so it must not call this world. An empty one brings back
// the system clock.
void EconomyWorld::SetClock(std::function<std::int64_t()> clock) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->clock = std::move(clock);
}

// Restarts the random sequence for all users, so the same requests after the same seed draw the
// same contents.
void EconomyWorld::SetSeed(std::uint32_t seed) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->rng.seed(seed);
}

void EconomyWorld::ReportBalancesOnUnlock(bool report) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->unlockReportsBalances = report;
}

int EconomyWorld::CostMismatches() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->mismatches;
}

// Stores the record as given, without costs or looks, replacing one with the same id.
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

// Also makes the id a car for Redeem, so set the rule before granting or selling one; without it
// the id is booked as a plain balance.
void EconomyWorld::SetCarRule(const std::string& id, CarRule rule) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->rules[id] = std::move(rule);
}

// Handle asks the gate before any handler, so a request failed there changes no balance but is
// still recorded.
void EconomyWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Fail(path, code);
}

void EconomyWorld::HoldPath(const std::string& path, bool hold) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->gate.Hold(path, hold);
}

// Changes the gate under mu and notifies afterwards, so a waiting request sees the change when it
// wakes.
void EconomyWorld::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->gate.ReleaseAll();
    }
    state->cv.notify_all();
}

// Sends the quantities as given and leaves the holdings alone, so a pushed balance can differ from
// what sync answers.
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

// One message carries all levels, in the order given.
void EconomyWorld::PushLevelUps(const std::vector<std::int32_t>& levels) {
    proto::SCUserLevelUp m;
    for (std::int32_t l : levels)
        m.add_levelups()->set_level(l);
    std::lock_guard<std::mutex> lk(state->mu);
    state->SendLocked(1032, Bytes(m));
}

// A copy in order of arrival, so it stays valid while further requests come in.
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

// Includes pushes made with no stream attached.
std::vector<EconomyPush> EconomyWorld::Pushes() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->pushes;
}

} // namespace skarn::test
