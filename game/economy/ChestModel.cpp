/*
 * Keeps the chest slots and moves unlocking chests to ready when their end time passes. Server
 * answers change the slots, and each such change raises the chest event. The model listens to that
 * event itself and arms one timer for the earliest end. When the timer fires, UpdateChestStatus
 * marks what is due and either raises the event again or re-arms directly, so the cycle runs until
 * no chest is unlocking.
 */
#include "game/economy/ChestModel.h"

#include <algorithm>
#include <limits>
#include <set>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/TimeoutDelay.h"
#include "game/services/ServiceHelper.h"
#include "game/ui/SeamLookup.h"
#include "protocol/car_chest.pb.h"

namespace skarn {
namespace {

std::int64_t Now() {
    orn::ServerTimeService* t = ServiceHelper::serverTimeService();
    // With no time service the clock reads 0, so a chest with a positive end time is not turned
    // ready.
    return t ? t->CurrentTimestamp() : 0;
}

} // namespace

void ChestModel::OnStart() {
    chestList_.clear();
    handlers_.Register({{orn::GameGeneralEvents::CHEST_DATA_CHANGED, {this, &ChestModel::SetTimeToUpdateChest}}});
}

void ChestModel::OnDestroy() {
    // Unsubscribing comes before clearing the timer, so no change event can arm a new one
    // afterwards.
    handlers_.Unregister();
    orn::CoroutineMgr::ClearTimeout(timer_);
    timer_ = {};
    orn::Model::OnDestroy();
}

void ChestModel::RaiseChanged() {
    // The timer is re-armed through this event, so without a GameMgr a change leaves the timer as
    // it was.
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::CHEST_DATA_CHANGED)));
}

void ChestModel::SetUserData(const proto::ChestUserDataRes* res) {
    if (res == nullptr) return;
    watchAdCount_ = res->watchadcount();
    // The old ids must be gathered before the list is cleared, as they decide which chests are
    // new.
    std::set<std::string> known;
    for (const auto& c : chestList_)
        if (c) known.insert(c->ChestId);
    chestList_.clear();
    for (const proto::Chest& c : res->chests()) {
        if (c.chestid().empty()) {
            // An empty id stands for an empty slot. It is kept as null so that the following
            // chests hold their positions.
            chestList_.push_back(nullptr);
            continue;
        }
        auto data = std::make_shared<ChestData>(&c);
        // If the slots held a and b and the new list has a and c, only c is marked new. The first
        // list this model receives marks none, because inited_ is still false.
        data->IsNew = inited_ && known.count(data->ChestId) == 0;
        chestList_.push_back(std::move(data));
    }
    inited_ = true;
    RaiseChanged();
}

void ChestModel::UpdateChestEndTime(const proto::UnlockChestRes& res) {
    if (!res.has_chestdata()) {
        orn::Logger::LogError("chestData is null");
        return;
    }
    for (auto& slot : chestList_)
        if (slot && slot->ChestId == res.chestdata().chestid()) {
            // The whole record is replaced, so IsNew returns to false, and anyone still holding
            // the old pointer no longer sees updates.
            slot = std::make_shared<ChestData>(&res.chestdata());
            break;
        }
    RaiseChanged();
}

void ChestModel::DeleteChest(const std::string& chestId) {
    for (auto& slot : chestList_)
        if (slot && slot->ChestId == chestId) {
            // Set to null instead of erased, so the other slots keep their indexes and SlotCount
            // stays the same.
            slot = nullptr;
            break;
        }
    RaiseChanged();
}

void ChestModel::UseWatchAdChance(std::int32_t count) {
    // Summed in 64 bits and then clamped: a count of 2147483647 plus 1 stays at 2147483647 instead
    // of overflowing.
    const std::int64_t sum = static_cast<std::int64_t>(watchAdCount_) + count;
    watchAdCount_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void ChestModel::SetChestConfig(std::int32_t freeLimit, std::int32_t secPerHC) {
    watchAdLimit_ = freeLimit;
    secPerHC_ = secPerHC;
}

bool ChestModel::IsSoltFull() const {
    // A list shorter than four entries counts as not full, and this test also keeps the iterator
    // range below within the list. Entries past the fourth are not looked at.
    if (chestList_.size() < static_cast<std::size_t>(MAX_CHEST_SLOT_COUNT)) return false;
    return std::all_of(chestList_.begin(), chestList_.begin() + MAX_CHEST_SLOT_COUNT,
                       [](const auto& c) { return c != nullptr; });
}

bool ChestModel::IsAnyChestOpening() const {
    return std::any_of(chestList_.begin(), chestList_.end(),
                       [](const auto& c) { return c && c->Status == ChestData::Unlocking; });
}

std::optional<std::int64_t> ChestModel::EndAt(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= chestList_.size() || !chestList_[i]) return std::nullopt;
    // Only an unlocking chest has an end to wait for: a locked one's is left at 0 by the server.
    if (chestList_[i]->Status != ChestData::Unlocking) return std::nullopt;
    return chestList_[i]->EndAt;
}

void ChestModel::SetTimeToUpdateChest(const orn::Event&) {
    SetTimeToUpdateChest();
}

void ChestModel::SetTimeToUpdateChest() {
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    bool any = false;
    for (const auto& c : chestList_)
        if (c && c->Status == ChestData::Unlocking) {
            // One timer serves all slots: with ends at 500 and 900 it is armed for 500, and the
            // later chest gets its turn when the timer is armed again.
            earliest = std::min(earliest, c->EndAt);
            any = true;
        }
    // A timer armed earlier stays armed: it fires once and finds nothing to do.
    if (!any) return;
    timerDelayMs_ = TimeoutDelayMs(earliest, Now());
    // The previous timer is cancelled before the handle is overwritten, since afterwards it could
    // no longer be reached.
    orn::CoroutineMgr::ClearTimeout(timer_);
    timer_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] { UpdateChestStatus(); }),
                                           timerDelayMs_);
}

void ChestModel::UpdateChestStatus() {
    // A slot's count-down may ask before the armed time-out fires.
    orn::CoroutineMgr::ClearTimeout(timer_);
    timer_ = {};
    const std::int64_t now = Now();
    bool changed = false;
    for (const auto& c : chestList_)
        if (c && c->Status == ChestData::Unlocking && c->EndAt <= now) {
            c->UpdateChestStatus(ChestData::ReadyToOpen);
            changed = true;
        }
    // Raising the event also re-arms the timer for the chests still unlocking, through the model's
    // own subscription. When nothing was due no event goes out, so the timer must be re-armed
    // directly, for example after a delay that was clamped short of the real end.
    if (changed) {
        RaiseChanged();
    } else {
        SetTimeToUpdateChest();
    }
}

} // namespace skarn
