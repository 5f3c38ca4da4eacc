#include "game/services/Timer.h"

#include <cstdint>
#include <exception>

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

std::string Timer::FormatSpan(std::int64_t d) {
    if (d < 0) d = 0;
    const std::int64_t days = d / SecondsInDay;
    const std::int64_t hours = d % SecondsInDay / SecondsInHour;
    const std::int64_t minutes = d % SecondsInHour / SecondsInMin;
    const std::int64_t seconds = d % SecondsInMin;
    auto fmt = [](std::string_view id, std::int64_t a, std::int64_t b) {
        const std::string args[] = {std::to_string(a), std::to_string(b)};
        return LocLangService::GetLocFormatString(id, args);
    };
    if (d >= SecondsInDay) return fmt("ID_COMMON_TIMER_FORMAT_D_H", days, hours);
    if (d >= SecondsInHour) return fmt("ID_COMMON_TIMER_FORMAT_H_M", hours, minutes);
    if (d >= SecondsInMin) return fmt("ID_COMMON_TIMER_FORMAT_M_S", minutes, seconds);
    const std::string args[] = {std::to_string(seconds)};
    return LocLangService::GetLocFormatString("ID_COMMON_TIMER_FORMAT_S", args);
}

std::string Timer::formatDuration(std::int64_t d) const {
    std::string text = FormatSpan(d);
    return _prefix.empty() ? text : _prefix + text;
}

void Timer::Show(const std::string& text) {
    if (eng::Text* t = timeText.Get()) t->SetText(text);
    ++textWrites;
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
    shown = false;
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
    if (__builtin_sub_overflow(endTime, Now(), &remaining)) remaining = endTime > 0 ? INT64_MAX : INT64_MIN;
    if (shown && remaining == lastUpdateTime) return;
    shown = true;
    lastUpdateTime = remaining;
    if (remaining > 0 || endText.empty()) {
        Show(formatDuration(remaining));
    } else {
        Show(endText);
    }
    if (remaining > 0) {
        SetAnimRunning(true);
        return;
    }
    SetAnimRunning(false);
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
    if (Timer* t = self.Get()) t->ending = false;
}

void Timer::UpdateDurationMode() {
    SetAnimRunning(false);
    Show(formatDuration(duration));
}

} // namespace skarn
