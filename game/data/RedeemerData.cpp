#include "game/data/RedeemerData.h"

#include <algorithm>
#include <limits>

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
