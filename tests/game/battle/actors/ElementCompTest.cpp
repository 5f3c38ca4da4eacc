// Map element components: placement, static colliders, destructible barriers (blink, destruction), grass
// (fade by allies, blink while shown) and gem respawners.
#include <gtest/gtest.h>

#include "game/battle/actors/DestructibleBarrierComp.h"
#include "game/battle/actors/GemRespawnerComp.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "platform/engine/scene/Layers.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;

// Places map elements on the test battle map, then drives their components by direct calls,
// through the collider world, or by letting frames and seconds pass. The outcome is read from the
// scene, the collider table, the played sounds, the log and the materials. Collider changes show
// only after the world's next update, and fades, cues and removals need frames to run, so the
// order of calls and waits in a test matters. Tiles are 2 units wide and start at x = -30, z =
// -14.
class ElementCompTest : public ElementTest {
protected:
    // Updates the world before looking, because additions and removals are queued until then. The
    // update is a whole collision pass, so handlers of touching colliders may run as a side effect
    // of asking.
    bool HasStatic(const std::string& id) {
        colliders.Update();
        for (const auto& [k, c] : colliders.StaticColliders())
            if (k == id) return true;
        return false;
    }
    // Sets HP alone; the other fields keep their defaults.
    static MapElementChange Change(float hp) {
        MapElementChange c;
        c.HP = hp;
        return c;
    }
    // A collider that is never put in the world: it is handed straight to OnCollideEnter, where
    // its mask stands for the kind of thing that hit.
    static std::shared_ptr<ClientSpherePhxCollider> Other(int mask) {
        auto c = std::make_shared<ClientSpherePhxCollider>("other");
        c->SetMask(mask);
        return c;
    }
};

TEST_F(ElementCompTest, ModelStandsOnTheMiddleOfItsTilesTurnedAndFiled) {
    orn::Actor* a = AddElement(Element("deco", "me_deco", 3, 5, 4, 6, "", 90));
    ASSERT_NE(a->Go(), nullptr);
    eng::Transform* t = a->Go()->transform();
    // Tiles 3 to 4 have centres x = -23 and -21, tiles 5 to 6 have z = -3 and -1; the means give
    // (-22, -2).
    EXPECT_EQ(t->position(), eng::Vector3(-22, 0, -2));
    EXPECT_NEAR(t->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t->parent(), map->MapElementContainer());
    EXPECT_EQ(a->Go()->layer(), eng::LayerMask::NameToLayer("map_element"));

    orn::Actor* wall = AddElement(Element("w", "me_wall", 6, 6, 6, 6));
    const int layer = eng::LayerMask::NameToLayer("map_element");
    // Passing true takes in inactive children too, so the wall's hidden break effect is checked
    // along with its body.
    for (auto* child : wall->Go()->GetComponentsInChildren<eng::Transform>(true))
        EXPECT_EQ(child->sceneObject()->layer(), layer) << child->sceneObject()->name();
}

TEST_F(ElementCompTest, BarriersAndGrassHoldStaticCollidersFromStartToDestroy) {
    // The 1 by 2 tile rectangle comes back as two actors.
    auto tiles = ActorFactory::CreateMapElementActors(Element("s", "me_static", 1, 1, 1, 2));
    ASSERT_TRUE(tiles && tiles->size() == 2);
    // Copied before the loop below moves the actors out of the vector; afterwards the id can't be
    // read from there.
    const std::string first = (*tiles)[0]->ID();
    for (auto& t : *tiles) Add(std::move(t));
    AddElement(Element("w", "me_wall", 6, 6, 6, 6));
    AddElement(Element("g", "me_grass", 8, 8, 8, 8));
    AddElement(Element("b", "me_base", 10, 2, 10, 2, R"({"camp":1})"));
    for (const char* id : {"w", "g", "b"}) EXPECT_TRUE(HasStatic(id)) << id;
    EXPECT_TRUE(HasStatic(first));
    for (const std::string& id : {first, std::string("w"), std::string("g"), std::string("b")}) {
        // Removing the actor must also queue the removal of its collider, which the update inside
        // HasStatic then carries out.
        Scene().RemoveActor(id);
        EXPECT_FALSE(HasStatic(id)) << id;
    }
}

TEST_F(ElementCompTest, BulletsBlinkADestructibleBarrierTanksDoNot) {
    orn::Actor* a = AddElement(Element("w", "me_wall", 6, 6, 6, 6));
    auto* c = a->CompMgr().GetComp<DestructibleBarrierComp>();
    // One control for each of the wall's two body meshes; a hit has to blink both.
    ASSERT_EQ(c->MatFieldControls().size(), 2u);
    auto blinking = [&] {
        return c->MatFieldControls()[0]->Blinking() && c->MatFieldControls()[1]->Blinking();
    };
    // Mask 1 is the tank's, mask 2 the bullet's.
    auto tank = Other(1);
    c->OnCollideEnter(*tank);
    EXPECT_FALSE(c->MatFieldControls()[0]->Blinking());
    auto bullet = Other(2);
    c->OnCollideEnter(*bullet);
    EXPECT_TRUE(blinking());
    // Outlasts the 0.2 s blink curve, so the next blink seen can only come from the next hit.
    Seconds(0.5f);
    EXPECT_FALSE(c->MatFieldControls()[0]->Blinking());
    c->OnMapElementHit();
    EXPECT_TRUE(blinking());
    // Through the collider world: a bullet entering the box.
    Seconds(0.5f);
    auto moving = std::make_shared<ClientSpherePhxCollider>("bullet");
    moving->SetMask(2);
    moving->SetCollisionMask(8);
    // The middle of tile (6, 6), where the wall stands: x = -30 + 12 + 1 = -17, z = -14 + 12 + 1 =
    // -1.
    moving->SetSphere({eng::Vector3(-17, 0.5f, -1), 0.2f});
    colliders.AddDynamicCollider("bullet", moving);
    // One update is enough: it takes in the queued bullet first and tests the pairs afterwards.
    colliders.Update();
    EXPECT_TRUE(blinking());
    colliders.RemoveDynamicCollider("bullet");
}

TEST_F(ElementCompTest, DestructionShowsTheBreakThenRemovesTheActor) {
    orn::Actor* a = AddElement(Element("w", "me_wall", 6, 6, 6, 6));
    auto* c = a->CompMgr().GetComp<DestructibleBarrierComp>();
    auto* hp = c->HangingPoint();
    ASSERT_NE(hp, nullptr);
    EXPECT_FALSE(hp->BreakEft()->sceneObject()->activeSelf());
    EXPECT_TRUE(hp->NormalBody()->sceneObject()->activeSelf());
    EXPECT_TRUE(HasStatic("w"));

    // Zero HP is fatal, and so is the negative value used further down.
    c->OnMapElementChange(Change(0));
    EXPECT_FALSE(HasStatic("w")) << "the collider goes at once";
    EXPECT_TRUE(hp->BreakEft()->sceneObject()->activeSelf());
    EXPECT_FALSE(hp->NormalBody()->sceneObject()->activeSelf());
    // The collider and the bodies switch within the call, but the cue is looked for only after a
    // frame.
    Frames(1);
    EXPECT_EQ(Plays(), (std::vector<std::string>{"crash.ogg"}));
    // Hits in the 3 s still blink: the hanging point stays.
    c->OnMapElementHit();
    EXPECT_TRUE(c->MatFieldControls()[0]->Blinking());
    // A second fatal change starts the routine again: the cue and the break once more.
    Seconds(1.0f);
    c->OnMapElementChange(Change(-5));
    Frames(1);
    EXPECT_EQ(Plays().size(), 2u);
    EXPECT_EQ(c->DestructionCount(), 2);
    eng::Weak<eng::SceneObject> breakObj(hp->BreakEft()->sceneObject());
    // Counted from the first change, 1 s + 2 s and two frames have passed, so the first routine's
    // 3 s are over and it removes the actor. The second routine, begun about 1 s later, is still
    // waiting. From here on a, c and hp must not be used, as their actor is gone.
    Seconds(2.0f);
    EXPECT_EQ(Scene().GetActor("w"), nullptr);
    // The later routine finds no component and does nothing.
    Seconds(1.5f);
    EXPECT_EQ(Scene().GetActor("w"), nullptr);
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

TEST_F(ElementCompTest, ImmortalBarrierStaysAndMissingPartsAreReported) {
    orn::Actor* a = AddElement(Element("i", "me_immortal", 6, 6, 6, 6));
    a->CompMgr().GetComp<DestructibleBarrierComp>()->OnMapElementChange(Change(0));
    // Longer than the 3 s after which a destructible barrier is removed.
    Seconds(3.5f);
    EXPECT_NE(Scene().GetActor("i"), nullptr);
    EXPECT_TRUE(HasStatic("i"));
    EXPECT_TRUE(Plays().empty());

    // The bare model has no break effect: logged, the body is still switched.
    th().ClearLines();
    orn::Actor* bare = AddElement(Element("n", "me_normal", 7, 7, 7, 7));
    // Already logged when the element is added, before any damage.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "no break eft"));
    auto* c = bare->CompMgr().GetComp<DestructibleBarrierComp>();
    c->OnMapElementChange(Change(0));
    EXPECT_FALSE(c->HangingPoint()->NormalBody()->sceneObject()->activeSelf());
    Frames(1);
    EXPECT_TRUE(Plays().empty()) << "no sound parameters: no cue, the destruction goes on";
    Seconds(3.1f);
    EXPECT_EQ(Scene().GetActor("n"), nullptr);
}

TEST_F(ElementCompTest, GrassTurnsHalfTransparentNearALivingAlly) {
    orn::Actor* g = AddElement(Element("g", "me_grass", 4, 4, 4, 4));
    auto* grass = g->CompMgr().GetComp<GrassComp>();
    ASSERT_NE(grass->AlphaControl(), nullptr);
    EXPECT_EQ(grass->Alliances().size(), 3u);
    // Tile (5, 3): x = -30 + 10 + 1, z = -14 + 6 + 1.
    orn::Actor* ally = AddTank(2, {-19, 0, -7});
    AddTank(4, {-21, 0, -5}); // an enemy on (4, 4) changes nothing
    // A single frame starts the fade without having to finish it, hence only the loose bound; the
    // exact 0.45 is checked ten frames later.
    Frames(1);
    EXPECT_LT(grass->AlphaControl()->Transparent(), 1.0f);
    Frames(10);
    EXPECT_FLOAT_EQ(grass->AlphaControl()->Transparent(), 0.45f);
    // The battle transparency is not installed in this test, so the fade writes to material
    // copies; the next test expects none.
    EXPECT_TRUE(grass->Dbm()->UsingCopies());
    EXPECT_FLOAT_EQ(grass->Dbm()->CopyMaterials(0)[0]->GetFloat("_alpha"), 0.45f);

    // Half transparent: a bullet does not blink it.
    auto bullet = std::make_shared<ClientSpherePhxCollider>("b");
    bullet->SetMask(2);
    // The same mask 2 does blink the grass further down, once it is opaque again.
    grass->OnCollideEnter(*bullet);
    EXPECT_FALSE(grass->FieldControl()->Blinking());

    // The dead ally still stands on its tile, so it is its HP, not its distance, that ends the
    // fade. The living enemy doesn't keep the grass transparent either.
    ally->CompMgr().GetComp<PlayerComp>()->SetHP(0, false);
    Frames(10);
    EXPECT_FLOAT_EQ(grass->AlphaControl()->Transparent(), 1.0f);
    EXPECT_FALSE(grass->Dbm()->UsingCopies());
    for (int mask : {1, 2, 128, 256}) {
        auto other = std::make_shared<ClientSpherePhxCollider>("o");
        other->SetMask(mask);
        grass->OnCollideEnter(*other);
        EXPECT_EQ(grass->FieldControl()->Blinking(), mask != 1) << mask;
        // Outlasts the 0.1 s blink, so that one mask's blink can't be taken for the next one's.
        Seconds(0.2f);
    }
    EXPECT_FALSE(grass->Dbm()->UsingCopies()) << "back to the shared material after the blink";
}

TEST_F(ElementCompTest, GrassFadesThroughTheBattleTransparencyWithSharedVariants) {
    GrassComp::InstallTransparentControl(); // as the battle stage does at its start
    orn::Actor* g = AddElement(Element("g", "me_grass", 4, 4, 4, 4));
    orn::Actor* g2 = AddElement(Element("g2", "me_grass", 4, 4, 4, 4));
    auto* grass = g->CompMgr().GetComp<GrassComp>();
    auto* r = g->Go()->GetComponent<eng::MeshRenderer>();
    auto* r2 = g2->Go()->GetComponent<eng::MeshRenderer>();
    // Read before any fade, since the renderer's shared material is replaced by a variant later.
    const auto source = r->sharedMaterials()[0];
    AddTank(2, {-19, 0, -7});
    Frames(12);
    EXPECT_FLOAT_EQ(grass->AlphaControl()->Transparent(), 0.45f);
    EXPECT_FALSE(grass->Dbm()->UsingCopies()); // not the stand-in fader
    const auto variant = r->sharedMaterials()[0];
    EXPECT_NE(variant, source);
    EXPECT_EQ(variant->GetTag("RenderType"), "Transparent");
    EXPECT_EQ(variant->renderQueue(), 2999);
    EXPECT_FLOAT_EQ(variant->GetFloat("_alpha"), 0.45f);
    EXPECT_EQ(r->shadowCastingMode, eng::ShadowCastingMode::Off);
    // Both tufts stand on tile (4, 4), so the one ally fades them alike and they reach the same
    // level.
    EXPECT_EQ(r2->sharedMaterials()[0], variant); // same source and level: one shared variant
    EXPECT_EQ(r->materialCopies(), 0);
    EXPECT_EQ(r2->materialCopies(), 0);
    const auto variants = render.MaterialMgr().VariantCount();
    EXPECT_GT(variants, 0u);
    // A range rather than an exact count, since levels passed on the way to 0.45 may leave
    // variants of their own.
    EXPECT_LE(variants, 8u); // one per fade level, not per tuft
}

TEST_F(ElementCompTest, GrassVisionIsMeasuredFromItsOwnLowerLeftTile) {
    orn::Actor* g = AddElement(Element("g", "me_grass", 4, 4, 6, 5));
    auto* grass = g->CompMgr().GetComp<GrassComp>();
    struct Case {
        int x, y;
        bool vis;
    };
    // Measured from (4, 4), a tile is seen when it is at most one step away on both axes: (5, 3)
    // is off by (1, -1) and counts, (4, 2) is off by -2 and doesn't. (6, 4) lies under the grass
    // itself, yet is two steps from the corner and so not seen.
    for (const Case c : {Case{5, 3, true}, Case{3, 5, true}, Case{6, 4, false}, Case{4, 2, false}, Case{4, 4, true}})
        EXPECT_EQ(grass->IsTileVisToGrass(c.x, c.y), c.vis) << c.x << "," << c.y;
}

TEST_F(ElementCompTest, RespawnerRestartsItsBurstAtTheEndOfTheFrame) {
    orn::Actor* r = AddElement(Element("r", "me_gem", 9, 9, 9, 9));
    auto* burst = r->Go()->GetComponentInChildren<GemRespawnerHangingLogic>(true)->Burst()->sceneObject();
    bool seenOff = false;
    // Samples the burst in the middle of the frame; seenOff stays true once set, so a later frame
    // can't undo it.
    eng::Host::Current().AddPhaseHook(eng::Phase::LateUpdate, [&] { seenOff = seenOff || !burst->activeSelf(); });
    r->CompMgr().GetComp<GemRespawnerComp>()->OnRespawnGem();
    EXPECT_FALSE(burst->activeSelf());
    Frames(1);
    // Still off at LateUpdate and on once the frame is over: the burst is switched back on after
    // that phase, not within OnRespawnGem.
    EXPECT_TRUE(seenOff);
    EXPECT_TRUE(burst->activeSelf());
}

} // namespace
} // namespace skarn
