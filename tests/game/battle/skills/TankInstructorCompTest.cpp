// The tank ring over the shipped template: its colour by the local player's camp, when it shows, the
// special ring following its own tank's mana, and what stays after destroy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/ClientMatchStageStartCountDown.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/battle/actors/TankInstructorComp.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn::test {
namespace {

// Checks the ring component by adding it to tanks of the standard match and driving it with bus
// events and fake match phases. The template arrives some steps after the component is added, so
// most tests step until Root() is set before they look at the ring. From then on, visibility is
// read from the active flags of the root and its coloured parts. The last two tests cover the
// other order, where events or destruction come before the template.
class TankInstructorCompTest : public SkillFixture {
protected:
    // A tank of the standard match (1 is the local player in camp 1; 2 a mate; 4 an enemy) with its ring.
    TankInstructorComp& Ring(std::int32_t id, eng::Vector3 at = {}) {
        PlayerComp& p = AddTank(id, at);
        // The component manager takes ownership, so the returned reference is good only while the
        // component stays on its tank. Root() is still null at this point.
        auto* ring = p.Owner()->CompMgr().AddComp(std::make_unique<TankInstructorComp>());
        EXPECT_NE(ring, nullptr);
        return *ring;
    }
    // Reads the object's own flag and ignores its parents, so a coloured part can count as shown
    // under a hidden root. Null counts as hidden.
    static bool Shown(const eng::SceneObject* o) { return o != nullptr && o->activeSelf(); }
    // Which rings show, as "white", "blue", "red" and "special" in that order.
    static std::string Colours(const TankInstructorComp& r) {
        // Names are joined by single spaces: a ring with its white and special parts on gives
        // "white special", one with none gives an empty string.
        std::string out;
        for (auto [o, n] : {std::pair{r.White(), "white"}, std::pair{r.Blue(), "blue"},
                            std::pair{r.Red(), "red"}, std::pair{r.Special(), "special"}})
            if (Shown(o)) out += std::string(out.empty() ? "" : " ") + n;
        return out;
    }
    // Carries no state of its own: each ring works out anew from phase, life and tank whether it
    // should show.
    void Visibility() {
        bus().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::UPDATE_TANK_INSTRUCTOR_ACTIVE)));
    }
    // Needs a ring whose tank came from AddTank, since the PlayerComp is dereferenced without a
    // check.
    PlayerComp& Player(TankInstructorComp& r) { return *r.Owner()->CompMgr().GetComp<PlayerComp>(); }
};

// Runs every phase over three tanks of different camps. State carries over from one case to the
// next, so the order of the table is part of the test.
TEST_F(TankInstructorCompTest, ColourByCampAndVisibilityByPhaseLifeAndGrass) {
    struct Tank {
        std::int32_t id;
        const char* colour;
    };
    enum class Phase { Before, CountDown, Playing, Dead, InGrass };
    struct Case {
        Phase phase;
        bool shown;
    };
    const Tank tanks[] = {{1, "white"}, {2, "blue"}, {4, "red"}};
    // Dead comes before InGrass, so the last case also covers a tank that has just respawned and
    // is then hidden.
    const Case cases[] = {{Phase::Before, false},
                          {Phase::CountDown, true},
                          {Phase::Playing, true},
                          {Phase::Dead, false},
                          {Phase::InGrass, false}};
    std::vector<TankInstructorComp*> rings;
    for (const Tank& t : tanks)
        rings.push_back(&Ring(t.id, {static_cast<float>(t.id) * 3, 0, 0}));
    ASSERT_TRUE(th().StepUntil([&] { return rings.back()->Root() != nullptr; }, 10));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_EQ(Colours(*rings[i]), tanks[i].colour) << tanks[i].id;
        EXPECT_FALSE(Shown(rings[i]->Root())) << "hidden until the next visibility update";
    }
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < rings.size(); ++i) {
            TankInstructorComp& r = *rings[i];
            PlayerComp& p = Player(r);
            // Dead and InGrass count as playing too, which means the ring has to be hidden there
            // by the tank's own state and not by the match phase.
            fake->playing = c.phase != Phase::Before && c.phase != Phase::CountDown;
            fake->countDown = c.phase == Phase::CountDown;
            if (c.phase == Phase::Dead) {
                p.Dead(); // tells its ring itself
            } else {
                // Respawn is called only for a tank the Dead case has killed. The active flag is
                // set after it, so that InGrass has the last word on the tank's object.
                if (p.IsDead()) p.Respawn(true, false);
                p.Go()->SetActive(c.phase != Phase::InGrass);
                // The countdown has an event of its own, and this case proves that it shows the
                // ring without a general visibility update.
                if (c.phase == Phase::CountDown)
                    bus().EmitEvent(ClientMatchStageStartCountDown());
                else
                    Visibility();
            }
            EXPECT_EQ(Shown(r.Root()), c.shown) << tanks[i].id << " phase " << static_cast<int>(c.phase);
            // Colours reads each part's own flag, so the answer stays the same while the root is
            // hidden.
            EXPECT_EQ(Colours(r), tanks[i].colour) << "the colours never change";
        }
    }
    // Back in play and visible, the next event shows every ring again.
    fake->playing = true;
    // The InGrass case left the tanks inactive. All are made visible first, and then one event has
    // to bring back every ring.
    for (TankInstructorComp* r : rings) {
        if (Player(*r).IsDead()) Player(*r).Respawn(true, false);
        Player(*r).Go()->SetActive(true);
    }
    Visibility();
    for (TankInstructorComp* r : rings)
        EXPECT_TRUE(Shown(r->Root()));
}

// The ring is a sibling of the tank's object, not its child, so it moves only when Update copies
// the position.
TEST_F(TankInstructorCompTest, TheRingFollowsItsTankOnTheGroundUnderTheTanksParent) {
    TankInstructorComp& r = Ring(1, {4, 3, 2});
    ASSERT_TRUE(th().StepUntil([&] { return r.Root() != nullptr; }, 10));
    EXPECT_EQ(r.Root()->transform()->parent(), r.Go()->transform()->parent());
    r.Go()->transform()->SetPosition({7, 5, -2});
    // Update takes x and z from the tank but keeps its own height: a tank at (7, 5, -2) puts the
    // ring at (7, 0.1, -2).
    r.Update();
    const eng::Vector3 at = r.Root()->transform()->position();
    EXPECT_FLOAT_EQ(at.x, 7);
    EXPECT_FLOAT_EQ(at.y, 0.1f);
    EXPECT_FLOAT_EQ(at.z, -2);
    // An inactive component does not follow.
    r.SetActive(false);
    r.Go()->transform()->SetPosition({1, 1, 1});
    // The tank is now at x 1, but the ring stays at 7 because the component is inactive.
    r.Update();
    EXPECT_FLOAT_EQ(r.Root()->transform()->position().x, 7);
}

// The special part shows once the tank's mana reaches mana_cost, here 3, and goes by that tank's
// mana alone.
TEST_F(TankInstructorCompTest, TheSpecialRingFollowsItsOwnTanksMana) {
    PlayerComp& mine = AddTank(1);
    BattleSpecialSkillParams params;
    params.mana_cost = 3;
    params.mana_max = 9;
    mine.Owner()->CompMgr().AddComp(std::make_unique<SpecialSkillManaComp>(12, params));
    auto* ring = mine.Owner()->CompMgr().AddComp(std::make_unique<TankInstructorComp>());
    TankInstructorComp& plain = Ring(4); // no special weapon
    ASSERT_TRUE(th().StepUntil([&] { return ring->Root() != nullptr && plain.Root() != nullptr; }, 10));
    EXPECT_EQ(Colours(*ring), "white");
    struct Case {
        std::int32_t actor, mana;
        bool special;
    };
    // Mana 2 is below the cost and hides the part, while 3 meets it exactly and shows it. The
    // event for actor 4 carries 0 but leaves this ring as it was; 9 keeps it shown and 0 hides it
    // again. The ring without a mana component stays without the special part throughout.
    for (const Case c :
         {Case{1, 2, false}, Case{1, 3, true}, Case{4, 0, true}, Case{1, 9, true}, Case{1, 0, false}}) {
        bus().EmitEvent(SCSpecialSkillManaUpdateEvent(c.actor, c.mana));
        EXPECT_EQ(Shown(ring->Special()), c.special) << c.actor << " " << c.mana;
        EXPECT_FALSE(Shown(plain.Special()));
    }
    // A mana event for this tank that no mana update caused still reads the component's own mana.
    bus().EmitEvent(SpecialSkillManaChangeEvent(1, 12));
    // The last case left the mana at 0, below the cost of 3, so the part stays hidden.
    EXPECT_FALSE(Shown(ring->Special()));
}

// Covers both ends of the component's life: handlers are there from the moment it is added, before
// the template has loaded, and all of them are gone after OnDestroy.
TEST_F(TankInstructorCompTest, EventsBeforeTheTemplateAndCompletionsAfterDestroyDoNothing) {
    fake->playing = true;
    const std::vector<std::string> names = {
        std::string(StartAnimSwitchCampEvent::NAME), ClientMatchStageStartCountDown::NAME,
        std::string(orn::GameGeneralEvents::UPDATE_TANK_INSTRUCTOR_ACTIVE),
        std::string(SpecialSkillManaChangeEvent::NAME)};
    PlayerComp& p = AddTank(1);
    // Counted after the tank is added, so the difference of one per event belongs to the ring
    // alone.
    std::vector<std::size_t> before;
    for (const auto& n : names)
        before.push_back(bus().HandlerCount(n));
    TankInstructorComp& r = *p.Owner()->CompMgr().AddComp(std::make_unique<TankInstructorComp>());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bus().HandlerCount(names[i]), before[i] + 1) << names[i];
    // Not loaded yet: the events find nothing to show.
    Visibility();
    bus().EmitEvent(SpecialSkillManaChangeEvent(1, 12));
    EXPECT_EQ(r.Root(), nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return r.Root() != nullptr; }, 10));
    // Kept as a pointer to read the count after the destroy, when the ring itself no longer gives
    // out the handle.
    const orn::IAssetHandle* handle = r.TankInstructorRef();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(res().RefCount(std::string(TankInstructorComp::PREFAB)), 1);
    // A weak reference turns null when its object is destroyed, so it can be tested afterwards.
    eng::Weak<eng::SceneObject> root(r.Root());

    // Called directly, so the component stays on the tank and its getters can still be read. The
    // root is checked after one more step.
    r.OnDestroy();
    th().Step();
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(r.Root(), nullptr);
    EXPECT_EQ(r.TankInstructorRef(), nullptr);
    EXPECT_EQ(handle->RefCount(), 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bus().HandlerCount(names[i]), before[i]) << names[i];
    // Nothing is asserted after these events: they must simply find no handler that touches the
    // released ring.
    Visibility();
    bus().EmitEvent(SpecialSkillManaChangeEvent(1, 12));
    bus().EmitEvent(ClientMatchStageStartCountDown());

    // A completion that arrives after destroy instantiates nothing and takes no reference.
    TankInstructorComp& late = Ring(2);
    // No step has run since the ring was added, so its template request is still open when it is
    // destroyed.
    late.OnDestroy();
    th().Step(5);
    EXPECT_EQ(late.Root(), nullptr);
    EXPECT_EQ(late.TankInstructorRef(), nullptr);
    // Zero covers both rings: the first gave its reference back and the late one took none.
    EXPECT_EQ(res().RefCount(std::string(TankInstructorComp::PREFAB)), 0);
}

// Here the component is deleted, not just ended, so the pending completion has no object left to
// write to. The test cannot use the old pointer either and searches every actor in the scene for a
// ring instead.
TEST_F(TankInstructorCompTest, ACompletionAfterTheComponentIsGoneReachesNothing) {
    PlayerComp& p = AddTank(2);
    auto* ring = p.Owner()->CompMgr().AddComp(std::make_unique<TankInstructorComp>());
    ASSERT_NE(ring, nullptr);
    p.Owner()->CompMgr().RemoveComp(ring); // destroyed and deleted before the template answers
    th().Step(5);
    for (const auto& a : scene().Actors())
        EXPECT_EQ(a->CompMgr().GetComp<TankInstructorComp>(), nullptr);
}

} // namespace
} // namespace skarn::test
