#pragma once
// A time span as localised text: a countdown to a server timestamp, refreshed every frame and written when
// its text changes (at most once per second) until it ends (then the finish text, or the zero span, and the
// end callback once), or a fixed duration shown once.
// - Main thread only. The clock is the registered ServerTimeService, else the device's UTC clock.
// - Spans: at least a day "ID_COMMON_TIMER_FORMAT_D_H" (days, hours), an hour "..._H_M", a minute
//   "..._M_S", else "..._S"; the prefix goes in front. A negative span shows as 0.
// - `pointerAnim` (optional) is enabled exactly while a countdown runs.
// - The end callback is contained; it may restart or destroy the timer. A restart from inside it with a
//   target not ahead shows the end again but does not call it again (a warning instead).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/scene/Component.h"

namespace eng {
class Animator;
class Text;
} // namespace eng

namespace skarn {

class Timer : public eng::Behaviour {
public:
    enum class TimerMode : std::int32_t { None = 0, Duration = 1, CountDown = 2 };
    static constexpr std::int64_t SecondsInMin = 60;
    static constexpr std::int64_t SecondsInHour = 3600;
    static constexpr std::int64_t SecondsInDay = 86400;

    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(timeText, pointerAnim); }

    void SetCountDownAndStart(std::int64_t timeStamp, const std::string& finishText = "");
    void SetDuration(std::int64_t sec);
    void SetPrefix(const std::string& prefix) {
        _prefix = prefix;
        spanShown = false;
    }
    void SetCountDownEndCallback(std::function<void()> callback) { CountDownEndCallback = std::move(callback); }

    TimerMode Mode() const { return curMode; }
    // How often the text was written (a countdown writes when its text changes).
    std::int64_t TextWrites() const { return textWrites; }
    // The localised text of a span of `d` seconds, without the prefix.
    static std::string FormatSpan(std::int64_t d);

    eng::Ref<eng::Text> timeText;
    eng::Ref<eng::Animator> pointerAnim;

private:
    // What a span's text is made of: the format id and its numbers.
    struct SpanParts {
        const char* id = nullptr;
        std::int64_t a = 0;
        std::int64_t b = 0;
        bool operator==(const SpanParts&) const = default;
    };
    static SpanParts PartsOf(std::int64_t d);
    void ShowSpan(std::int64_t d);
    void UpdateCountDownMode();
    void UpdateDurationMode();
    void Show(const std::string& text);
    std::string formatDuration(std::int64_t d) const;
    void SetAnimRunning(bool running);
    static std::int64_t Now();

    std::int64_t endTime = 0;
    std::int64_t duration = 0;
    std::string endText;
    std::int64_t lastUpdateTime = 0;
    bool shown = false;  // lastUpdateTime holds the span last written
    // The text shows shownParts with the current prefix: the same parts need no formatting (which allocates).
    bool spanShown = false;
    SpanParts shownParts;
    bool ending = false; // inside the end callback
    TimerMode curMode = TimerMode::Duration;
    std::function<void()> CountDownEndCallback;
    std::string _prefix;
    std::int64_t textWrites = 0;
};

} // namespace skarn
