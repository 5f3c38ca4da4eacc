/*
 * Schedules local notifications: a fixed set of retention reminders and one reminder for each
 * chest slot with an end time ahead. Chest reminders are rebuilt for all slots when enabled and on
 * each CHEST_DATA_CHANGED event, from the chest's end and the server clock. Each is paired with an
 * in-game timer in timers_ that removes it shortly before it is due. Disabling cancels the timers
 * and removes the chest reminders, while destruction cancels the timers and leaves the reminders
 * scheduled.
 */
#include "game/services/PushNotificationEvents.h"

#include <algorithm>
#include <limits>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/services/LocLangService.h"
#include "game/services/PushNotificationService.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

namespace {

// The timer is given its delay as an int, so longer waits run in pieces of at most this length,
// about 24.8 days.
constexpr std::int64_t MAX_TIMER_MS = std::numeric_limits<std::int32_t>::max();
// An end further than this from now is a marker ("never") or garbage, not a chest being opened.
constexpr std::int64_t MAX_CHEST_AHEAD_S = 10LL * 365 * 86400;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

PushNotificationService* Notifications() {
    return ServiceHelper::Get<PushNotificationService>("PushNotificationService");
}

// The text in the current language, taken when the reminder is scheduled.
std::string LocText(std::string_view id) {
    return LocLangService::GetLocString(id);
}

// The delays passed in lie between 2 and 315,360,000 seconds, so the clamp changes nothing unless
// the chest window is widened a lot.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

PushNotificationEvents::PushNotificationEvents() : alive_(std::make_shared<bool>(true)) {}

// The timer callbacks share alive_: once it is false, one that still fires returns before it
// touches this object.
PushNotificationEvents::~PushNotificationEvents() {
    *alive_ = false;
    Subscribe(false);
    for (int i = 0; i < CHEST_SLOTS; ++i)
        CancelRemoval(i);
}

void PushNotificationEvents::InitUserRetentionsNotifications() {
    PushNotificationService* svc = Notifications();
    if (svc == nullptr) return;
    orn::Logger::LogMsg("remove local notification");
    // Clearing the old reminders first makes a repeated call start the delays anew from now.
    for (const char* id : RETENTION_IDS)
        svc->RemoveLocalNotification(id);
    orn::Logger::LogMsg("add local notification");
    const std::string text = LocText(RETENTION_TEXT);
    // Ids and delays are paired by index, so both arrays must keep the same order and length.
    for (std::size_t i = 0; i < RETENTION_IDS.size(); ++i)
        svc->AddLocalNotification(RETENTION_IDS[i], text, RETENTION_DELAYS[i]);
}

void PushNotificationEvents::InitOpenChestNotifications(bool enable) {
    if (enable) {
        AddOpenChestNotifications();
        Subscribe(true);
    } else {
        // Unsubscribed first, so that no chest event can add reminders back once they are removed.
        Subscribe(false);
        RemoveOpenChestNotifications();
    }
}

void PushNotificationEvents::OnChestDataChanged(const orn::Event&) {
    AddOpenChestNotifications();
}

void PushNotificationEvents::Subscribe(bool on) {
    if (on)
        subscribed_.Register(
            {{orn::GameGeneralEvents::CHEST_DATA_CHANGED, {this, &PushNotificationEvents::OnChestDataChanged}}});
    else
        subscribed_.Unregister();
}

void PushNotificationEvents::AddOpenChestNotifications() {
    PushNotificationService* svc = Notifications();
    if (svc == nullptr) return;
    orn::GameMgr* gm = Gm();
    const IChestUnlockTimes* chests = gm ? gm->GetModel<IChestUnlockTimes>() : nullptr;
    const auto* time = ServiceHelper::Get<orn::ServerTimeService>("ServerTimeService");
    for (int i = 0; i < CHEST_SLOTS; ++i) {
        const std::string id = ChestId(i);
        CancelRemoval(i);
        // Timer and reminder go before the checks below, so a slot whose chest has gone or has no
        // end is left without either.
        svc->RemoveLocalNotification(id);
        if (chests == nullptr || time == nullptr || i >= chests->SlotCount()) continue;
        const std::optional<std::int64_t> end = chests->EndAt(i);
        if (!end) continue;
        const std::int64_t delay = ChestSecondsLeft(*end, time->CurrentTimestamp());
        // An end that has merely passed gets through here and is dropped by the next check without
        // a warning.
        if (delay > MAX_CHEST_AHEAD_S || delay < -MAX_CHEST_AHEAD_S) {
            orn::Logger::LogWarning("chest end time out of range:{0},{1}", i, *end);
            continue;
        }
        // Below 2 seconds no time is left for the removal timer: a delay of 1 would give 1 * 1000
        // - 1000 = 0 ms, while 2 gives 1000 ms.
        if (delay < 2) continue;
        svc->AddLocalNotification(id, LocText(CHEST_TEXT), Clamp32(delay));
        // Withdrawn a second before the device would show it, while the game keeps running (within the
        // window, the milliseconds fit).
        ArmRemoval(i, delay * 1000 - 1000);
    }
}

void PushNotificationEvents::RemoveOpenChestNotifications() {
    PushNotificationService* svc = Notifications();
    for (int i = 0; i < CHEST_SLOTS; ++i) {
        // Done even without a notification service, so no timer outlives the disabling.
        CancelRemoval(i);
        if (svc != nullptr) svc->RemoveLocalNotification(ChestId(i));
    }
}

// Gives the full wait as it was armed, not the time still left; nullopt for a slot out of range or
// not armed.
std::optional<std::int64_t> PushNotificationEvents::ArmedRemovalMs(int slot) const {
    if (slot < 0 || slot >= CHEST_SLOTS || !timers_[slot].armed) return std::nullopt;
    return timers_[slot].totalMs;
}

void PushNotificationEvents::ArmRemoval(int slot, std::int64_t ms) {
    // CancelRemoval resets the slot, so the new state is written after it, and before RunPiece,
    // which clears `armed` again if it gets no timer.
    CancelRemoval(slot);
    timers_[slot].totalMs = ms;
    timers_[slot].armed = true;
    RunPiece(slot, ms);
}

// Waits one piece and passes the rest to the next call. For 2,592,000,000 ms (30 days) the first
// piece is 2,147,483,647 and the second 444,516,353. The slot's handle is replaced with each
// piece, so CancelRemoval stops whichever is running.
void PushNotificationEvents::RunPiece(int slot, std::int64_t leftMs) {
    const std::int64_t piece = std::min(leftMs, MAX_TIMER_MS);
    const std::int64_t rest = leftMs - piece;
    timers_[slot].handle = orn::CoroutineMgr::SetTimeout(
        [this, alive = alive_, slot, rest] {
            // The closure holds its own share of the flag, so this test works even after the
            // object is gone; `this` may be used only below it.
            if (!*alive) return;
            if (rest > 0) {
                RunPiece(slot, rest);
                return;
            }
            timers_[slot].armed = false;
            timers_[slot].handle = {};
            if (PushNotificationService* svc = Notifications()) svc->RemoveLocalNotification(ChestId(slot));
        },
        static_cast<int>(piece));
    // No timer host: nothing will run.
    if (!timers_[slot].handle) timers_[slot].armed = false;
}

// Also fine on an idle slot, so callers need not check whether a timer is armed.
void PushNotificationEvents::CancelRemoval(int slot) {
    SlotTimer& t = timers_[slot];
    if (t.handle) orn::CoroutineMgr::ClearTimeout(t.handle);
    t.handle = {};
    t.armed = false;
    t.totalMs = 0;
}

} // namespace skarn
