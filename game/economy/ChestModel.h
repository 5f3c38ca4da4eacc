#pragma once
// The player's chest slots as the server last sent them, and the one local timer that turns unlocking
// chests ready when their end time passes. ID "ChestModel"; main thread only.
// - Every change raises "GameGeneralEvents.CHEST_DATA_CHANGED" (no body) on the game bus; the model itself
//   re-arms its timer on that event (subscribed while started).
// - The timer's delay is computed in 64 bits and clamped to [0, INT32_MAX] ms; a firing that finds nothing
//   due re-arms for what remains.
// - Operations the match result scripts are virtual.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/economy/ChestData.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class Event;
}
namespace proto {
class ChestUserDataRes;
class UnlockChestRes;
} // namespace proto

namespace skarn {

class ChestModel : public orn::Model, public IChestUnlockTimes, public IChestConfigSink {
public:
    enum class ChestOpenType : std::int32_t { WatchAd = 1, TimeUp = 2, Pay = 3 };
    static constexpr int MAX_CHEST_SLOT_COUNT = 4;

    std::string ID() const override { return "ChestModel"; }
    void OnStart() override;
    void OnDestroy() override;

    // Replaces the slots; the first list after start marks nothing new. Null: nothing.
    void SetUserData(const proto::ChestUserDataRes* res);
    void UpdateChestEndTime(const proto::UnlockChestRes& res);
    void DeleteChest(const std::string& chestId);
    void UseWatchAdChance(std::int32_t count);
    void SetChestConfig(std::int32_t freeLimit, std::int32_t secPerHC) override;

    virtual bool IsSoltFull() const;
    bool IsAnyChestOpening() const;
    std::int64_t WatchAdChanceLeft() const {
        return static_cast<std::int64_t>(watchAdLimit_) - watchAdCount_;
    }
    const std::vector<std::shared_ptr<ChestData>>& ChestList() const { return chestList_; }
    virtual std::int32_t SecPerHC() const { return secPerHC_; }
    std::int32_t WatchAdCount() const { return watchAdCount_; }
    std::int32_t WatchAdLimit() const { return watchAdLimit_; }

    int SlotCount() const override { return static_cast<int>(chestList_.size()); }
    std::optional<std::int64_t> EndAt(int i) const override;

    void SetTimeToUpdateChest(const orn::Event& e);
    void SetTimeToUpdateChest();
    void UpdateChestStatus();

    // The armed unlock timer and its delay when last armed (for tests).
    const orn::CoroutineMgr::TimeoutHandle& Timer() const { return timer_; }
    std::int32_t TimerDelayMs() const { return timerDelayMs_; }

private:
    void RaiseChanged();

    std::vector<std::shared_ptr<ChestData>> chestList_;
    std::int32_t watchAdCount_ = 0;
    std::int32_t watchAdLimit_ = 0;
    std::int32_t secPerHC_ = 0;
    bool inited_ = false;
    orn::HandlerSet handlers_{&seams::GameBus};
    orn::CoroutineMgr::TimeoutHandle timer_;
    std::int32_t timerDelayMs_ = 0;
};

} // namespace skarn
