/*
 * Turns protobuf messages and JSON table text into shared item records, folds trade results into
 * merged protobuf lists, and compares costs with what the player holds. JSON text goes through
 * ParseJson and ReadTranslator into a translator struct, which then fills the record. The public
 * merges share one Merge function and differ in the side they read, the rule and the optional
 * source filter. Totals are worked out in 64 bits and clamped to int32 at the end. The holdings
 * model is looked up through the app on each call, so no inventory state is kept here.
 */
#include "game/data/RedeemerData.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "protocol/item_store.pb.h"

namespace skarn {

void RedeemerData::SetData(const proto::Redeemer* source) {
    if (source == nullptr) return;
    ID = source->id();
    Quantity = source->quantity();
    Status = static_cast<RedeemerStatus>(source->context());
}

void RedeemerData::SetData(const RedeemerDataTranslator* source) {
    if (source == nullptr) return;
    ID = source->id;
    Quantity = source->q;
    Status = RedeemerStatus::Ok;
}

// The two-argument constructor leaves Status at its default, so the source's status is not carried
// over.
RedeemerDataPtr RedeemerData::Clone(const RedeemerData* source) {
    if (source == nullptr) return nullptr;
    return std::make_shared<RedeemerData>(source->ID, source->Quantity);
}

std::string RedeemerData::Type() const {
    redeemers::Ptr row = Config();
    return row ? row->type : std::string();
}

RedeemerDataList RedeemerDataHelper::ParseRedeemerDataList(const ProtoRedeemerList* list) {
    RedeemerDataList out;
    if (list == nullptr) return out;
    out.reserve(static_cast<std::size_t>(list->size()));
    for (const proto::Redeemer& r : *list)
        out.push_back(std::make_shared<RedeemerData>(&r));
    return out;
}

namespace {

// Held as 64-bit values because std::clamp needs its value and both limits to be of one type.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t SaturateQuantity(std::string_view id, std::int64_t v) {
    return RedeemerDataHelper::SaturateQuantity(id, v);
}

// Fills `out` member by member; a null element, a missing member or one of the wrong type leaves
// the default in place.
void ReadTranslator(const nlohmann::json& j, RedeemerDataTranslator& out) {
    if (j.is_null()) return;
    if (!j.is_object()) {
        orn::Logger::LogWarning("redeemer json type mismatch: {0}", "element");
        return;
    }
    // The id is read before the quantity so that a saturation warning for "q" can name the item.
    if (auto it = j.find("id"); it != j.end()) {
        if (it->is_string()) {
            out.id = it->get<std::string>();
        } else {
            orn::Logger::LogWarning("redeemer json type mismatch: {0}", "id");
        }
    }
    if (auto it = j.find("q"); it != j.end()) {
        // The library stores parsed non-negative integers as unsigned, and is_number_integer is
        // true for them too, so this test has to come first.
        if (it->is_number_unsigned()) {
            const std::uint64_t u = it->get<std::uint64_t>();
            constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
            // Capped before the cast: 2^63 would otherwise turn into the lowest int64 and end at
            // the int32 minimum instead of the maximum.
            out.q = SaturateQuantity(
                out.id, u > static_cast<std::uint64_t>(kInt64Max) ? kInt64Max : static_cast<std::int64_t>(u));
        } else if (it->is_number_integer()) {
            out.q = SaturateQuantity(out.id, it->get<std::int64_t>());
        } else {
            // Floating-point numbers land here as well, so 2.0 leaves the quantity at 0.
            orn::Logger::LogWarning("redeemer json type mismatch: {0}", "q");
        }
    }
}

// The parsed text, or a discarded value (malformed text logged). Empty text is discarded silently.
nlohmann::json ParseJson(std::string_view text) {
    if (text.empty()) return nlohmann::json(nlohmann::json::value_t::discarded);
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) orn::Logger::LogError("parse redeemer json failed:{0}", text.substr(0, 64));
    return j;
}

enum class MergeRule { Sum, Last };

// Running state of one id. `last` points into the input lists, so it is valid only while they are,
// and it is set as soon as the entry is created.
struct Merged {
    const proto::Redeemer* last = nullptr; // gives Id, Type and Context
    std::int64_t quantity = 0;
};

// `side` picks which list of each trade is read. With trades {a:2, b:1} and {a:3}, Sum gives a:5,
// b:1 and Last gives a:3, b:1. If the filter skips every trade, the result is an empty list, not
// null.
std::unique_ptr<ProtoRedeemerList> Merge(const ProtoTradeList* trades,
                                         const ProtoRedeemerList& (proto::RedeemerTradeResult::*side)() const,
                                         MergeRule rule, const std::string_view* excludeSource = nullptr) {
    if (trades == nullptr || trades->empty()) return nullptr;
    // Keys view the inputs' ids, which outlive the merge: nothing is copied until the result is built.
    std::unordered_map<std::string_view, std::size_t> index;
    // The map has no useful order, so it holds positions in this vector, which keeps the ids as
    // first seen.
    std::vector<Merged> merged;
    for (const proto::RedeemerTradeResult& t : *trades) {
        if (excludeSource != nullptr && t.source() == *excludeSource) continue;
        for (const proto::Redeemer& r : (t.*side)()) {
            // merged.size() is the slot the next line adds for a new id; for a known id it is
            // ignored and the stored position is used.
            auto [it, fresh] = index.try_emplace(r.id(), merged.size());
            if (fresh) merged.emplace_back();
            Merged& m = merged[it->second];
            m.last = &r;
            if (r.context() != 0) orn::Logger::LogWarning("can not parse context");
            m.quantity = rule == MergeRule::Sum ? m.quantity + r.quantity() : r.quantity();
        }
    }
    auto out = std::make_unique<ProtoRedeemerList>();
    out->Reserve(static_cast<int>(merged.size()));
    for (const Merged& m : merged) {
        proto::Redeemer* r = out->Add();
        r->set_id(m.last->id());
        // Copied only when present, so an absent type stays absent in the result.
        if (m.last->has_type()) r->set_type(m.last->type());
        r->set_context(m.last->context());
        // Each addend is an int32, so the 64-bit sum cannot overflow for any list protobuf can hold.
        r->set_quantity(SaturateQuantity(m.last->id(), m.quantity));
    }
    return out;
}

} // namespace

std::int32_t RedeemerDataHelper::SaturateQuantity(std::string_view id, std::int64_t v) {
    if (v >= kInt32Min && v <= kInt32Max) return static_cast<std::int32_t>(v);
    orn::Logger::LogWarning("redeemer quantity saturated:{0} {1}", id, v);
    return static_cast<std::int32_t>(std::clamp(v, kInt32Min, kInt32Max));
}

RedeemerDataPtr RedeemerDataHelper::ParseRedeemerData(std::string_view json) {
    const nlohmann::json j = ParseJson(json);
    // One test covers empty text, malformed text, JSON null and arrays. An object with neither
    // member still gives a record, with an empty id and quantity 0.
    if (!j.is_object()) return nullptr;
    RedeemerDataTranslator t;
    ReadTranslator(j, t);
    return std::make_shared<RedeemerData>(&t);
}

RedeemerDataList RedeemerDataHelper::ParseRedeemerDataArray(std::string_view json) {
    RedeemerDataList out;
    const nlohmann::json j = ParseJson(json);
    // Silent here because ParseJson has already logged malformed text; valid JSON of another shape
    // is logged below.
    if (j.is_discarded() || j.is_null()) return out;
    if (!j.is_array()) {
        orn::Logger::LogError("parse redeemer json failed:{0}", json.substr(0, 64));
        return out;
    }
    out.reserve(j.size());
    for (const nlohmann::json& e : j) {
        // A fresh translator for each element, so a missing member cannot pick up the value of the
        // element before.
        RedeemerDataTranslator t;
        ReadTranslator(e, t);
        out.push_back(std::make_shared<RedeemerData>(&t));
    }
    return out;
}

std::unique_ptr<ProtoRedeemerList> RedeemerDataHelper::MergeObtainedRedeemers(const ProtoTradeList* trades) {
    return Merge(trades, &proto::RedeemerTradeResult::redeemresult, MergeRule::Sum);
}

std::unique_ptr<ProtoRedeemerList>
RedeemerDataHelper::MergeObtainedRedeemersWithExclude(const ProtoTradeList* trades,
                                                      std::string_view excludeSource) {
    // The pointer to the parameter is used only during this call. An empty `excludeSource` still
    // filters: it skips trades whose source is empty.
    return Merge(trades, &proto::RedeemerTradeResult::redeemresult, MergeRule::Sum, &excludeSource);
}

std::unique_ptr<ProtoRedeemerList> RedeemerDataHelper::MergeSpentRedeemers(const ProtoTradeList* trades) {
    return Merge(trades, &proto::RedeemerTradeResult::spendresult, MergeRule::Sum);
}

std::unique_ptr<ProtoRedeemerList>
RedeemerDataHelper::MergeAfterChangeRedeemers(const ProtoTradeList* trades) {
    return Merge(trades, &proto::RedeemerTradeResult::afterchange, MergeRule::Last);
}

// Null whenever the app, its game manager or the model does not exist, so callers must test the
// result.
const IRedeemerHoldings* UserInventoryHelper::Holdings() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<IRedeemerHoldings>() : nullptr;
}

std::int32_t UserInventoryHelper::CheckIsRedeemerEnough(const RedeemerData* cost) {
    if (cost == nullptr) return 0;
    std::int64_t held = 0;
    if (const IRedeemerHoldings* h = Holdings()) held = h->HeldQuantity(cost->Type(), cost->ID).value_or(0);
    // Saturate the held value first so that the subtraction cannot overflow 64 bits.
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Four times the int32 range is wide enough to leave the answer unchanged: even at the top
    // limit, subtracting the largest cost leaves three times the int32 maximum, which still
    // saturates.
    held = std::clamp<std::int64_t>(held, lo * 4, hi * 4);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(held - cost->Quantity, lo, hi));
}

// Null entries are skipped, and the first cost whose difference is negative ends the loop.
bool UserInventoryHelper::CheckIsRedeemerEnough(const RedeemerDataList* costs) {
    if (costs == nullptr) return true;
    for (const RedeemerDataPtr& c : *costs)
        if (c && CheckIsRedeemerEnough(c.get()) < 0) return false;
    return true;
}

RedeemerDataPtr UserInventoryHelper::GetRedeemerInventory(const std::string& id) {
    // An empty id skips the table lookup, so only the message below is logged for it.
    redeemers::Ptr row = id.empty() ? nullptr : redeemers::GetById(id);
    if (!row) {
        orn::Logger::LogMsg("Could not find redeemer : {0}", id);
        return nullptr;
    }
    const IRedeemerHoldings* h = Holdings();
    return h ? h->HeldRecord(row->type, id) : nullptr;
}

} // namespace skarn
