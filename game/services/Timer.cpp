/*
 * Turns a target time or a fixed number of seconds into localised text. SetCountDownAndStart and
 * SetDuration choose the mode and write at once; after that Update does work only in countdown
 * mode. Each countdown step takes the target minus Now(), skips the frame if that second was
 * already handled, and lets ShowSpan skip the write if the visible numbers are unchanged. At zero
 * the mode is cleared, then the end callback runs.
 */
#include "game/services/Timer.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/services/LocLangService.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

std::int64_t Timer::Now() {
    if (auto* st = ServiceHelper::Get<orn::ServerTimeService>("ServerTimeService")) return st->CurrentTimestamp();
    return orn::SysTimeUtil::GetCurrentTimestamp();
}

// Keeps the two largest units and cuts off the rest. For 93784 seconds the parts are 1 day, 2
// hours, 3 minutes and 4 seconds, so the result is the day format with 1 and 2.
Timer::SpanParts Timer::PartsOf(std::int64_t d) {
    if (d < 0) d = 0;
    const std::int64_t days = d / SecondsInDay;
    const std::int64_t hours = d % SecondsInDay / SecondsInHour;
    const std::int64_t minutes = d % SecondsInHour / SecondsInMin;
    const std::int64_t seconds = d % SecondsInMin;
    if (d >= SecondsInDay) return {"ID_COMMON_TIMER_FORMAT_D_H", days, hours};
    if (d >= SecondsInHour) return {"ID_COMMON_TIMER_FORMAT_H_M", hours, minutes};
    if (d >= SecondsInMin) return {"ID_COMMON_TIMER_FORMAT_M_S", minutes, seconds};
    return {"ID_COMMON_TIMER_FORMAT_S", seconds, 0};
}

std::string Timer::FormatSpan(std::int64_t d) {
    const SpanParts p = PartsOf(d);
    const std::string args[] = {std::to_string(p.a), std::to_string(p.b)};
    const bool secondsOnly = std::string_view(p.id) == "ID_COMMON_TIMER_FORMAT_S";
    // The seconds format takes one number; the unused second part is left out of the arguments.
    return LocLangService::GetLocFormatString(p.id, std::span(args, secondsOnly ? 1 : 2));
}

std::string Timer::formatDuration(std::int64_t d) const {
    std::string text = FormatSpan(d);
    return _prefix.empty() ? text : _prefix + text;
}

void Timer::Show(const std::string& text) {
    if (eng::Text* t = timeText.Get()) t->SetText(text);
    ++textWrites;
}

void Timer::ShowSpan(std::int64_t d) {
    const SpanParts parts = PartsOf(d);
    // From 7384 to 7383 seconds the parts stay 2 hours and 3 minutes, so nothing is formatted. The
    // format ids are compared as pointers, which at worst costs an extra write.
    if (spanShown && parts == shownParts) return;
    Show(formatDuration(d));
    spanShown = true;
    shownParts = parts;
}

void Timer::SetAnimRunning(bool running) {
    eng::Animator* a = pointerAnim.Get();
    if (a != nullptr && a->enabled() != running) a->SetEnabled(running);
}

void Timer::Update() {
    if (curMode == TimerMode::CountDown) UpdateCountDownMode();
}

void Timer::SetCountDownAndStart(std::int64_t timeStamp, const std::string& finishText) {
    endTime = timeStamp;
    duration = 0;
    endText = finishText;
    curMode = TimerMode::CountDown;
    // Without this reset, a new countdown whose remaining time equals the last one handled would
    // be skipped. A target already reached ends inside this call, so the end callback may have
    // destroyed the timer by the time it returns.
    shown = false;
    spanShown = false;
    UpdateCountDownMode();
}

void Timer::SetDuration(std::int64_t sec) {
    endTime = 0;
    duration = sec;
    endText.clear();
    curMode = TimerMode::Duration;
    UpdateDurationMode();
}

void Timer::UpdateCountDownMode() {
    std::int64_t remaining = 0;
    // A difference too large for 64 bits is clamped, not wrapped, so a very distant target does
    // not look like a past one.
    if (__builtin_sub_overflow(endTime, Now(), &remaining)) remaining = endTime > 0 ? INT64_MAX : INT64_MIN;
    if (shown && remaining == lastUpdateTime) return;
    shown = true;
    lastUpdateTime = remaining;
    if (remaining > 0 || endText.empty()) {
        ShowSpan(remaining);
    } else {
        Show(endText);
        spanShown = false;
    }
    if (remaining > 0) {
        SetAnimRunning(true);
        return;
    }
    SetAnimRunning(false);
    // Cleared before the callback, so Update cannot end the countdown twice and a restart made by
    // the callback keeps the mode it sets.
    curMode = TimerMode::None;
    if (!CountDownEndCallback) return;
    if (ending) {
        // Restarted from its own end callback with a target not ahead: ending again would recurse.
        orn::Logger::LogWarning("timer restarted with a target not ahead:{0}", endTime);
        return;
    }
    // Called over a copy: the callback may replace itself, restart the timer or destroy it.
    std::function<void()> cb = CountDownEndCallback;
    eng::Weak<Timer> self(this);
    ending = true;
    try {
        cb();
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "timer end callback failed");
    } catch (...) {
        orn::Logger::LogError("timer end callback failed");
    }
    // The weak reference is empty if the callback destroyed the timer; only a survivor has its
    // flag reset.
    if (Timer* t = self.Get()) t->ending = false;
}

void Timer::UpdateDurationMode() {
    SetAnimRunning(false);
    Show(formatDuration(duration));
    spanShown = false;
}

} // namespace skarn
