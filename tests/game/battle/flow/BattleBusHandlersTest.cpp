// The game-bus handlers of the cameras and the match flow on the kit's loaded stage: each part hears its
// events once while started, a second start adds nothing, a stop takes them all away, a restart brings them
// back once, and a part freed while started leaves none behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/AlternativeCameras.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/BattleReplayCameraAI.h"
#include "game/battle/cameras/StartCameras.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/stage/BattleProcessController.h"
#include "tests/game/battle/flow/CameraKit.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// A part made for one case: how it starts and stops, and what keeps it alive.
struct Part {
    std::function<void()> start;
    std::function<void()> stop;
    std::shared_ptr<void> keep;
};

template <class T> Part Started(std::shared_ptr<T> p) {
    T* raw = p.get();
    return {[raw] { raw->OnStart(); }, [raw] { raw->OnDestroy(); }, std::move(p)};
}

class BattleBusHandlersTest : public CameraKit {
protected:
    std::vector<std::size_t> Counts(const std::vector<std::string_view>& names) {
        std::vector<std::size_t> out;
        for (std::string_view n : names)
            out.push_back(gm().EventMgr().HandlerCount(n));
        return out;
    }
    static std::vector<std::size_t> Plus(std::vector<std::size_t> v, std::size_t n) {
        for (std::size_t& x : v)
            x += n;
        return v;
    }
};

TEST_F(BattleBusHandlersTest, EachPartHearsItsEventsOnceWhileStartedAndNoneOnceStoppedOrFreed) {
    struct Case {
        const char* what;
        std::vector<std::string_view> events;
        std::function<Part()> make;
    };
    const std::vector<Case> cases = {
        {"squint camera",
         {SquintCamChangeTargetEvent::NAME, SquintCamChangeOffsetEvent::NAME, GGE::BATTLE_NORMAL_VIEW,
          GGE::BATTLE_KILLER_VIEW},
         [] { return Started(std::make_shared<BattleSquintCameraAI>(nullptr)); }},
        {"main camera",
         {SquintCamChangeTargetEvent::NAME, SquintCamChangeOffsetEvent::NAME, GGE::BATTLE_NORMAL_VIEW,
          GGE::BATTLE_KILLER_VIEW, BaseDestroyEvent::NAME, SquintCamChangeFovEvent::NAME,
          SquintCamChangePosEvent::NAME, SquintCamTweenEvent::NAME},
         [] { return Started(std::make_shared<BattleConstraintedSquintCameraAI>(nullptr)); }},
        {"replay camera",
         {ReplayFocusActorEvent::NAME, ReplayCamGoalViewEvent::NAME, ReplayCamChangeNearFocusEvent::NAME},
         [] { return Started(std::make_shared<BattleReplayCameraAI>()); }},
        {"start camera",
         {StartAnimSwitchCampEvent::NAME},
         [] {
             return Started(
                 std::make_shared<BattleTwoSideFixedAngleStartAnimCameraAI>(StartCamConfig::DefaultValue()));
         }},
        {"process controller",
         {GGE::MATCH_ACTIVATED, GGE::MATCH_LOGIN, GGE::MATCH_RESOLVED, GGE::MATCH_STAT_RT,
          GGE::MATCH_RT_AND_RD, MatchInfoFetchedEvent::NAME, GGE::MATCH_LOADING_PERCENT, GGE::ENTER_TUTORIAL},
         [] { return Started(std::make_shared<BattleProcessController>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::size_t> before = Counts(c.events);
        Part p = c.make();
        p.start();
        p.start(); // a second start while started
        EXPECT_EQ(Counts(c.events), Plus(before, 1));
        p.stop();
        EXPECT_EQ(Counts(c.events), before);
        p.stop(); // a second stop
        EXPECT_EQ(Counts(c.events), before);
        p.start();
        EXPECT_EQ(Counts(c.events), Plus(before, 1));
        p.keep.reset(); // freed while started
        EXPECT_EQ(Counts(c.events), before);
    }
}

} // namespace
} // namespace skarn::test
