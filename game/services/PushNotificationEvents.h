#pragma once
// Which local reminders exist: three that invite the player back, re-armed at every log-in, and one per
// unlocking chest in the first four slots, re-armed whenever the chest data changes and withdrawn one second
// before it fires while the game runs. Works on the registered PushNotificationService, the chest model
// (IChestUnlockTimes) and ServerTimeService; without the notification service nothing happens.
// - Main thread only.
// - One removal timer per chest slot: re-arming a slot or removing the chest reminders cancels it. Delays
//   longer than an int of milliseconds run as a chain of timers; the SDK's delay is clamped to 32 bits.
// - InitOpenChestNotifications(true) subscribes to "GameGeneralEvents.CHEST_DATA_CHANGED" once, however
//   often it is called; destruction unsubscribes and cancels the timers.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class Event;
}

namespace skarn {

class PushNotificationEvents {
public:
    static constexpr std::array<const char*, 3> RETENTION_IDS = {
        "pns_user_retention_1st", "pns_user_retention_2nd", "pns_user_retention_3rd"};
    static constexpr std::array<std::int32_t, 3> RETENTION_DELAYS = {72000, 158400, 244800};
    static constexpr const char* RETENTION_TEXT = "ID_PUSH_NOTIFICATION_RETENTION";
    static constexpr const char* CHEST_TEXT = "ID_PUSH_NOTIFICATION_OPEN_CHEST";
    static constexpr const char* CHEST_ID_PREFIX = "pns_chest_";
    static constexpr int CHEST_SLOTS = 4;

    PushNotificationEvents();
    ~PushNotificationEvents();
    PushNotificationEvents(const PushNotificationEvents&) = delete;
    PushNotificationEvents& operator=(const PushNotificationEvents&) = delete;

    // Removes the three retention reminders, then adds them again.
    void InitUserRetentionsNotifications();
    // True: schedules the chest reminders and follows chest changes; false: stops following them and
    // removes the four chest reminders.
    void InitOpenChestNotifications(bool enable);
    void OnChestDataChanged(const orn::Event& e);

    // The removal timer armed for a chest slot, in ms in all; none when it is not running.
    std::optional<std::int64_t> ArmedRemovalMs(int slot) const;
    bool FollowsChestChanges() const { return subscribed_.Registered(); }

    static std::string ChestId(int slot) { return CHEST_ID_PREFIX + std::to_string(slot); }

private:
    struct SlotTimer {
        orn::CoroutineMgr::TimeoutHandle handle;
        std::int64_t totalMs = 0;
        bool armed = false;
    };

    void AddOpenChestNotifications();
    void RemoveOpenChestNotifications();
    void ArmRemoval(int slot, std::int64_t ms);
    void RunPiece(int slot, std::int64_t leftMs);
    void CancelRemoval(int slot);
    void Subscribe(bool on);

    std::array<SlotTimer, CHEST_SLOTS> timers_;
    orn::HandlerSet subscribed_{&seams::GameBus};
    // The timers' actions test it: one already due when this object goes does nothing.
    std::shared_ptr<bool> alive_;
};

} // namespace skarn
