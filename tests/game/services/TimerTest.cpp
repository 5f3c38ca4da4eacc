/*
 * Drives a countdown label with a fake device clock and checks the text it shows, how often that
 * text is written, its mode, its animator and its end callback. The fixture writes the built-in
 * format table, registers a server time service tied to the fake clock and builds one active timer
 * from the kit's template. Tests then start a countdown against an absolute server timestamp, move
 * the clock and run frames. The counter of text writes is read before and after a step, since the
 * text alone cannot show a redundant write.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/services/Timer.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/services/ServicesTestSupport.h"
#include "tests/support/uikit/skarn/ServiceKit.h"

namespace skarn::test {
namespace {

class TimerTest : public ServicesTest {
protected:
    TimerTest() {
        WriteData("loc/loginfestring.txt", "key|text.zh-Hans\n"
                                           "ID_COMMON_TIMER_FORMAT_D_H|D_H {0} {1}\n"
                                           "ID_COMMON_TIMER_FORMAT_H_M|H_M {0} {1}\n"
                                           "ID_COMMON_TIMER_FORMAT_M_S|M_S {0} {1}\n"
                                           "ID_COMMON_TIMER_FORMAT_S|S {0}\n");
        auto st = std::make_unique<orn::ServerTimeService>();
        // Server time is the server stamp plus what the device clock has moved since the client
        // stamp. Both stamps are set here together, so a test starts at exactly kServerNow, and
        // Advance(3) makes it kServerNow + 3.
        st->DeviceClock = [this] { return device; };
        st->ServerTimestamp = kServerNow;
        st->ClientTimestamp = device;
        serverTime = gm().AddService(std::move(st));
        eng::SceneObject* so = skarnkit::BuildInactive(skarnkit::TimerTpl());
        so->SetActive(true);
        timer = so->GetComponent<Timer>();
    }
    std::string Text() const { return timer->timeText->text(); }
    bool AnimRunning() const { return timer->pointerAnim->enabled(); }
    // Moves the fake device (and so the server) clock and runs one frame.
    void Advance(std::int64_t seconds) {
        device += seconds;
        th().Step();
    }

    static constexpr std::int64_t kServerNow = 1'700'000'000;
    std::int64_t device = 5'000;
    orn::ServerTimeService* serverTime;
    Timer* timer;
};

TEST_F(TimerTest, SpansPickTheirFormat) {
    struct Case {
        std::int64_t left;
        const char* text;
    };
    // One span per format: 90061 is 1 day, 1 hour, 1 minute and 1 second, 3725 is 1 hour, 2
    // minutes and 5 seconds. Only the two largest units are shown and the rest is cut off, not
    // rounded.
    const Case cases[] = {{90061, "D_H 1 1"}, {3725, "H_M 1 2"}, {125, "M_S 2 5"}, {59, "S 59"}};
    for (const Case& c : cases) {
        timer->SetCountDownAndStart(kServerNow + c.left);
        EXPECT_EQ(Text(), c.text) << c.left;
        EXPECT_TRUE(AnimRunning());
        EXPECT_EQ(timer->Mode(), Timer::TimerMode::CountDown);
    }
}

TEST_F(TimerTest, PastTargetEndsAtOnceAndStaysEnded) {
    int ends = 0;
    timer->SetCountDownEndCallback([&] { ++ends; });
    timer->SetCountDownAndStart(kServerNow - 5, "done");
    EXPECT_EQ(Text(), "done");
    EXPECT_FALSE(AnimRunning());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(timer->Mode(), Timer::TimerMode::None);
    const auto writes = timer->TextWrites();
    Advance(10);
    Advance(10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(timer->TextWrites(), writes);

    // The two advances moved the clock to kServerNow + 20, so this target lies 5 seconds back. The
    // negative span shows as 0.
    timer->SetCountDownAndStart(kServerNow + 20 - 5);
    EXPECT_EQ(Text(), "S 0") << "no finish text: the zero span";
    EXPECT_EQ(ends, 2) << "a restart may end again";
}

TEST_F(TimerTest, CountsDownOncePerSecondWithPrefixAndEndCallback) {
    int ends = 0;
    timer->SetCountDownEndCallback([&] { ++ends; });
    timer->SetCountDownAndStart(kServerNow + 3);
    EXPECT_EQ(Text(), "S 3");
    const auto writes = timer->TextWrites();
    // The device clock stands still here, so all thirty frames fall in the same second.
    th().Step(30);
    EXPECT_EQ(timer->TextWrites(), writes) << "written once per second, not per frame";
    timer->SetPrefix("in ");
    EXPECT_EQ(Text(), "S 3") << "the prefix shows from the next second";
    Advance(1);
    EXPECT_EQ(Text(), "in S 2");
    // Two seconds pass in one frame, so "in S 1" is never shown. That leaves two writes in all,
    // "in S 2" and "in S 0".
    Advance(2);
    EXPECT_EQ(Text(), "in S 0");
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(AnimRunning());
    EXPECT_EQ(timer->TextWrites(), writes + 2);
}

// Each second shows the text of the span left; the text is written only when it changes (an hour-long span
// shows minutes, so most seconds write nothing), across the changes of format and of the prefix.
TEST_F(TimerTest, EverySecondShowsItsSpanAndOnlyAChangedTextIsWritten) {
    // The same sum as the server time service, with 5'000 as the starting value of the fake clock.
    auto now = [this] { return kServerNow + device - 5'000; };
    const std::int64_t target = now() + 3662;
    timer->SetPrefix("in ");
    timer->SetCountDownAndStart(target);
    struct Case {
        std::int64_t advance;
        const char* text;
        bool written;
    };
    // From 3662 seconds the spans left are 3661, 3601, 3600, 3599, 3598, 61, 59 and 58. The step
    // from 3600 to 3599 changes the format from hours to minutes, the one from 61 to 59 from
    // minutes to seconds.
    const Case cases[] = {
        {1, "in H_M 1 1", false},  {60, "in H_M 1 0", true},  {1, "in H_M 1 0", false},
        {1, "in M_S 59 59", true}, {1, "in M_S 59 58", true}, {3537, "in M_S 1 1", true},
        {2, "in S 59", true},      {1, "in S 58", true},
    };
    EXPECT_EQ(Text(), "in H_M 1 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto writes = timer->TextWrites();
        Advance(c.advance);
        // More frames within the same second must not add a write.
        th().Step(3);
        EXPECT_EQ(Text(), "in " + Timer::FormatSpan(target - now()));
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(timer->TextWrites(), writes + (c.written ? 1 : 0));
    }
    // A new prefix shows from the next second although the span's text stays; a restart writes again.
    timer->SetCountDownAndStart(now() + 3662);
    timer->SetPrefix("left ");
    Advance(1);
    EXPECT_EQ(Text(), "left H_M 1 1");
    const auto writes = timer->TextWrites();
    // The text is the same as the one on screen, yet a start writes it regardless, which the count
    // shows.
    timer->SetCountDownAndStart(now() + 3661);
    EXPECT_EQ(Text(), "left H_M 1 1");
    EXPECT_EQ(timer->TextWrites(), writes + 1);
}

TEST_F(TimerTest, DeviceClockWithoutServerTime) {
    // With the service gone the timer measures against the system clock, so the target is built
    // from that and not from kServerNow.
    gm().RemoveService(serverTime);
    const std::int64_t now = orn::SysTimeUtil::GetCurrentTimestamp();
    timer->SetCountDownAndStart(now + 125);
    EXPECT_EQ(Text(), "M_S 2 5");
}

TEST_F(TimerTest, DurationShowsOnceAndStopsTheAnimator) {
    timer->SetCountDownAndStart(kServerNow + 100);
    ASSERT_TRUE(AnimRunning());
    // A duration is a fixed span and not a target, so a moving clock no longer changes the text.
    timer->SetDuration(3725);
    EXPECT_EQ(Text(), "H_M 1 2");
    EXPECT_FALSE(AnimRunning());
    const auto writes = timer->TextWrites();
    Advance(5);
    EXPECT_EQ(timer->TextWrites(), writes);
    EXPECT_EQ(timer->Mode(), Timer::TimerMode::Duration);
}

TEST_F(TimerTest, EndCallbackMayDestroyTheTimer) {
    eng::Weak<Timer> weak(timer);
    int ends = 0;
    int others = 0;
    // The timer is destroyed while its own countdown code is still calling this, so that code may
    // not touch the timer once the callback returns.
    timer->SetCountDownEndCallback([&] {
        ++ends;
        eng::DestroyImmediate(timer->sceneObject());
    });
    eng::SceneObject* other = skarnkit::BuildInactive(skarnkit::TimerTpl());
    other->SetActive(true);
    other->GetComponent<Timer>()->SetCountDownEndCallback([&] { ++others; });
    other->GetComponent<Timer>()->SetCountDownAndStart(kServerNow + 100);
    timer->SetCountDownAndStart(kServerNow + 1);
    Advance(1);
    EXPECT_EQ(weak.Get(), nullptr) << "the timer is gone";
    th().Step(3);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(others, 0) << "nothing else ran";
}

// An end callback that restarts the countdown with a target not ahead (a stale schedule) gets the end shown
// again but is not called again: it would recurse until the stack runs out.
TEST_F(TimerTest, ARestartFromTheEndCallbackWithAPastTargetDoesNotRecurse) {
    for (std::int64_t target : {kServerNow, kServerNow - 100}) {
        SCOPED_TRACE(target);
        int ends = 0;
        timer->SetCountDownEndCallback([&] {
            ++ends;
            timer->SetCountDownAndStart(target);
        });
        timer->SetCountDownAndStart(target);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(timer->Mode(), Timer::TimerMode::None);
        EXPECT_EQ(Text(), "S 0");
        // The callback is still there for a later start from outside.
        timer->SetCountDownAndStart(kServerNow + 1);
        // In the first pass this second ends the countdown. In the second pass the clock already
        // stands at kServerNow + 1, so the start above ended it at once and this frame adds
        // nothing.
        Advance(1);
        EXPECT_EQ(ends, 2);
        // The callback refers to this pass's own counter, so it is taken off before the counter
        // goes out of scope.
        timer->SetCountDownEndCallback(nullptr);
    }
}

// Restarted with a target exactly one second in the past: the zero span shows at once and it ends at once.
TEST_F(TimerTest, ARestartOneSecondInThePastEndsAtOnce) {
    int ends = 0;
    timer->SetCountDownEndCallback([&] { ++ends; });
    timer->SetCountDownAndStart(kServerNow + 5);
    const auto writes = timer->TextWrites();
    timer->SetCountDownAndStart(kServerNow - 1, "done");
    EXPECT_EQ(Text(), "done");
    // A single write means that "done" replaces "S 5" directly, with no zero span written in
    // between.
    EXPECT_EQ(timer->TextWrites(), writes + 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(timer->Mode(), Timer::TimerMode::None);
}

} // namespace
} // namespace skarn::test
