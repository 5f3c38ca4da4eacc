// The touch driver: one touch reaches the input snapshot and the pointer events in the same frame, with
// the finger's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/host/Host.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::Vector2;

// Drops the fraction, so expected and logged positions compare as whole pixels.
std::string P(Vector2 v) {
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
}

// Logs, per frame, the pointer events of its object and (in Update) the frame's touches.
class Probe : public eng::Behaviour,
              public eng::IPointerDownHandler,
              public eng::IPointerUpHandler,
              public eng::IDragHandler {
public:
    std::vector<std::string>* log = nullptr;
    // Prefixes entries with the frame number, so a test can tell that the event and the touch
    // arrived in the same frame.
    std::string Frame() const { return "f" + std::to_string(eng::Host::Current().FrameCount()) + " "; }
    void OnPointerDown(eng::PointerEvent& e) override {
        log->push_back(Frame() + "down#" + std::to_string(e.pointerId) + " " + P(e.position));
    }
    void OnDrag(eng::PointerEvent& e) override {
        log->push_back(Frame() + "drag#" + std::to_string(e.pointerId) + " " + P(e.position));
    }
    void OnPointerUp(eng::PointerEvent& e) override {
        log->push_back(Frame() + "up#" + std::to_string(e.pointerId));
    }
    void Update() override {
        // Writes the phase as its number. The tests below expect p0 for a press, p1 for a move, p2
        // for a resting finger and p3 for a release.
        for (int i = 0; i < eng::Input::touchCount(); ++i) {
            const eng::Touch t = eng::Input::GetTouch(i);
            log->push_back(Frame() + "touch#" + std::to_string(t.fingerId) + " p" +
                           std::to_string(static_cast<int>(t.phase)) + " " + P(t.position) + " d" +
                           P(t.deltaPosition));
        }
    }
};

class TouchDriverTest : public uitest::UiTest {
protected:
    // Runs one frame and clears the log, so whatever start-up logs stays out of the tests. The
    // probe needs its log pointer before that first frame.
    TouchDriverTest() {
        MakeEventSystem();
        eng::Canvas* c = MakeCanvas("C");
        eng::Button* b = MakeButton("B", c->sceneObject(), {0, 0});
        probe = b->sceneObject()->AddComponent<Probe>();
        probe->log = &log;
        th.Step();
        log.clear();
    }
    // Runs one frame and returns just its entries. The swap leaves the log empty for the next
    // call.
    std::vector<std::string> Frame() {
        th.Step();
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    eng::TouchDriver& drv() { return eng::TouchDriver::Of(eng::Host::Current()); }
    // Gives the prefix of a frame relative to the current count: F(1) before calling Frame(), F(0)
    // after it.
    std::string F(int delta) const {
        return "f" + std::to_string(eng::Host::Current().FrameCount() + delta) + " ";
    }
    Probe* probe = nullptr;
    std::vector<std::string> log;
};

TEST_F(TouchDriverTest, PressDragReleaseReachTheSnapshotAndThePointerInTheSameFrame) {
    const Vector2 at = Screen({0, 0});
    const Vector2 to = at + Vector2{30, 0};
    ASSERT_TRUE(drv().Press(4, at));
    EXPECT_FALSE(drv().Press(4, at)) << "a finger already down";
    std::string f = F(1);
    // The pointer event comes first because it is handled before the probe's Update reads the
    // touches.
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{f + "down#4 " + P(at), f + "touch#4 p0 " + P(at) + " d0,0"}));
    f = F(1);
    EXPECT_EQ(Frame(), (std::vector<std::string>{f + "touch#4 p2 " + P(at) + " d0,0"}))
        << "a held finger rests";
    ASSERT_TRUE(drv().Drag(4, to));
    f = F(1);
    const auto drag = Frame();
    ASSERT_EQ(drag.size(), 2u);
    EXPECT_EQ(drag[0], f + "drag#4 " + P(to));
    // The delta is the distance from the last frame's position: 30 to the right, 0 up.
    EXPECT_EQ(drag[1], f + "touch#4 p1 " + P(to) + " d30,0");
    ASSERT_TRUE(drv().Release(4));
    // A released finger refuses a drag at once, even before the frame that reports its end.
    EXPECT_FALSE(drv().Drag(4, at));
    f = F(1);
    // The end is reported at the last dragged position with no movement.
    EXPECT_EQ(Frame(), (std::vector<std::string>{f + "up#4", f + "touch#4 p3 " + P(to) + " d0,0"}));
    EXPECT_EQ(Frame(), std::vector<std::string>{}) << "gone after its end";
    EXPECT_FALSE(drv().Release(4));
}

TEST_F(TouchDriverTest, TwoFingersKeepTheirOwnIdsAndAPressThenDragBeforeAFrameStaysAPress) {
    const Vector2 at = Screen({0, 0});
    drv().Press(1, at);
    // Both calls fall before a frame, so they merge into one touch: still p0, already at the moved
    // position, with a delta of 0.
    drv().Drag(1, at + Vector2{5, 0});
    drv().Press(2, at + Vector2{400, 0});
    const auto got = Frame();
    std::vector<std::string> touches;
    // Keeps the touch entries and cuts off the frame prefix, leaving the two fingers' states in
    // order.
    for (const auto& l : got)
        if (l.find("touch#") != std::string::npos) touches.push_back(l.substr(l.find("touch#")));
    EXPECT_EQ(touches, (std::vector<std::string>{"touch#1 p0 " + P(at + Vector2{5, 0}) + " d0,0",
                                                 "touch#2 p0 " + P(at + Vector2{400, 0}) + " d0,0"}));
    // The pointer event keeps the original press position, while the touch above shows the
    // position 5 to the right.
    EXPECT_NE(std::find(got.begin(), got.end(), F(0) + "down#1 " + P(at)), got.end());
    drv().Release(1);
    drv().Release(2);
    Frame();
    // The frame after the releases reports the ends, and then no touch may remain in the scripted
    // input.
    EXPECT_EQ(eng::Input::Script().touches.size(), 0u);
}

} // namespace
