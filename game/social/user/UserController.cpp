/*
 * Looks up the level-up, inventory and experience seams and feeds the first two from a server
 * answer. Both update methods deliver level-ups before they touch balances, and they differ in
 * what the inventory receives: the raw trades, or a filtered list of merged balances. A missing
 * sink costs a warning and skips only its own part.
 */
#include "game/social/user/UserController.h"

#include <utility>

#include "framework/core/log/Logger.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserSeams.h"
#include "game/ui/SeamLookup.h"
#include "protocol/item_store.pb.h"

namespace skarn {

namespace seams {
ILevelUpSink* LevelUpSink() {
    return FirstController<ILevelUpSink>();
}
IInventorySink* InventorySink() {
    return FirstController<IInventorySink>();
}
IExpProgressSource* ExpProgressSource() {
    return FirstModel<IExpProgressSource>();
}
} // namespace seams

namespace {

void LevelUps(const proto::BaseUserProperty& base) {
    if (ILevelUpSink* sink = seams::LevelUpSink()) {
        sink->OnUserLevelUp(base.levelups());
    } else {
        orn::Logger::LogWarning("no EconomyController");
    }
}

IInventorySink* Inventory() {
    IInventorySink* sink = seams::InventorySink();
    if (sink == nullptr) orn::Logger::LogWarning("no InventoryController");
    return sink;
}

} // namespace

UserController* UserController::Instance() {
    return seams::FirstController<UserController>();
}

void UserController::OnRefreshBaseProperty(const proto::BaseUserProperty* base) {
    if (UserController* c = Instance()) {
        c->UpdateBaseUserProperty(base);
    } else {
        orn::Logger::LogWarning("no UserController");
    }
}

void UserController::UpdateBaseUserProperty(const proto::BaseUserProperty* base) {
    if (base == nullptr) return;
    LevelUps(*base);
    if (IInventorySink* sink = Inventory()) sink->OnRedeemerUpdate(base->trades());
}

// Level-ups are delivered even when the answer has no trades; only the inventory step is skipped
// then.
void UserController::UpdateUserPropertyExceptGoldAndDiamond(const proto::BaseUserProperty* base) {
    if (base == nullptr) return;
    LevelUps(*base);
    if (base->trades().empty()) return;
    std::unique_ptr<ProtoRedeemerList> merged =
        RedeemerDataHelper::MergeAfterChangeRedeemers(&base->trades());
    RedeemerDataList list;
    // A null merge result leaves the list empty, and the sink is still called with it.
    if (merged != nullptr) {
        // With merged balances for gold, diamonds and one other item, the list ends up with that
        // one item.
        for (const proto::Redeemer& r : *merged)
            if (r.id() != GOLD_ID && r.id() != DIAMOND_ID) list.push_back(std::make_shared<RedeemerData>(&r));
    }
    if (IInventorySink* sink = Inventory()) sink->UpdateInventory(list);
}

void UserController::SetUserLocation(std::string loc) {
    if (UserModel* user = seams::FirstModel<UserModel>()) {
        // SetFlag compares with the stored value itself, so no check is needed here.
        user->SetFlag(std::move(loc));
    } else {
        orn::Logger::LogWarning("no UserModel");
    }
}

} // namespace skarn
