#include "game/data/RedeemerData.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "protocol/item_store.pb.h"

namespace skarn {

void RedeemerData::SetData(const proto::Redeemer* source) {
    if (source == nullptr) return;
    ID = source->id();
    Quantity = source->quantity();
    Status = static_cast<RedeemerStatus>(source->context());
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

std::unique_ptr<ProtoRedeemerList>
Merge(const ProtoTradeList* trades, const ProtoRedeemerList& (proto::RedeemerTradeResult::*side)() const) {
    if (trades == nullptr || trades->empty()) return nullptr;
    std::vector<std::string> order;
    std::unordered_map<std::string, std::int64_t> sums;
    for (const proto::RedeemerTradeResult& t : *trades)
        for (const proto::Redeemer& r : (t.*side)()) {
            auto [it, fresh] = sums.try_emplace(r.id(), 0);
            if (fresh) order.push_back(r.id());
            it->second += r.quantity();
        }
    auto out = std::make_unique<ProtoRedeemerList>();
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    for (const std::string& id : order) {
        proto::Redeemer* r = out->Add();
        r->set_id(id);
        // Each addend is an int32, so the 64-bit sum cannot overflow for any realistic list length.
        r->set_quantity(static_cast<std::int32_t>(std::clamp(sums[id], lo, hi)));
    }
    return out;
}

} // namespace

std::unique_ptr<ProtoRedeemerList> RedeemerDataHelper::MergeObtainedRedeemers(const ProtoTradeList* trades) {
    return Merge(trades, &proto::RedeemerTradeResult::redeemresult);
}

std::unique_ptr<ProtoRedeemerList> RedeemerDataHelper::MergeSpentRedeemers(const ProtoTradeList* trades) {
    return Merge(trades, &proto::RedeemerTradeResult::spendresult);
}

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
    held = std::clamp<std::int64_t>(held, lo * 4, hi * 4);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(held - cost->Quantity, lo, hi));
}

} // namespace skarn
