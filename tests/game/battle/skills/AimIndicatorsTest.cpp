// The aiming guide's indicators over the shipped template: the kind each effect type shows and its sizes,
// the tints, the missile arc, the culling of rays and sectors against the match's static obstacles, and the
// shape record the map picture draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/core/math/MathUtil.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/render/BattleMapPicture.h"
#include "tests/game/battle/skills/AimGuideKit.h"

namespace skarn::test {
namespace {

using Mask = ClientPhxCollisionMask;
// Selects skills on the local tank's guide, sends stick directions and compares the outcome in the
// guide's scene objects, its shape record and the map picture. Activating a skill shows nothing;
// the first direction event picks the indicator, sizes it and cuts it at obstacles, and a guide
// update then applies the tints. Cut lengths are mostly checked as a share of the skill's range,
// so a stop at 4 of 10 reads 0.4 on the material and on the end arrow. Obstacles stay in the world
// until they are removed, so later steps of a test build on the earlier ones.
constexpr float kDeg = 0.017453292f;

class AimIndicatorsTest : public AimGuideFixture {
protected:
    // The indicator parts that show, by name.
    std::set<std::string> ShownParts() {
        // Shown tests activeInHierarchy, so a part that is switched on under a hidden parent is
        // not reported. The result is a set, which lets the cases compare it without regard to
        // order.
        const std::pair<Part, const char*> parts[] = {{Part::GeneralRay, "ray"},
                                                      {Part::GeneralBounceRay, "bounce"},
                                                      {Part::Sector, "sector"},
                                                      {Part::FlameRay, "flame"},
                                                      {Part::SlingCircle, "sling circle"},
                                                      {Part::SlingArrow, "sling arrow"},
                                                      {Part::MissileCircle, "missile circle"},
                                                      {Part::MissileArrow, "missile arrow"}};
        std::set<std::string> out;
        for (auto [p, n] : parts)
            if (Shown(P(p))) out.insert(n);
        return out;
    }
    // A unit stick direction; the stick's y becomes world z. At(30) is about (0.866, 0.5).
    static eng::Vector2 At(float degrees) { return {std::cos(degrees * kDeg), std::sin(degrees * kDeg)}; }
    static float Near(eng::Vector3 a, eng::Vector3 b) { return eng::Vector3::Distance(a, b); }
    // The local x of the end arrow is the drawn share of the range and not a distance: 0.4 means 4
    // units on a ray of range 10.
    eng::Vector3 EndAt() { return P(Part::GeneralRayEnd)->transform()->localPosition(); }
    // Distance of a sector vertex from the sector's origin on the ground plane. Vertex indices run
    // one above those of the shape's rim: vertex 1 matches rim[0] at the fan's edge, and vertex 13
    // matches rim[12] in the middle.
    float RimDistance(std::size_t i) {
        const auto& v = Sector()->Mesh->sharedMesh()->vertices();
        return std::hypot(v[i].x, v[i].z);
    }
};

TEST_F(AimIndicatorsTest, EachEffectTypeShowsItsKindSizedForItsRange) {
    struct Case {
        std::int32_t skill;
        AimKind kind;
        std::set<std::string> shown;
    };
    const Case cases[] = {
        {GUN, AimKind::Ray, {"ray"}},
        {FAN, AimKind::Sector, {"sector"}},
        {FLAME, AimKind::FlameRay, {"flame"}},
        {SNIPER, AimKind::Ray, {"ray"}},
        {SLING, AimKind::Sling, {"sling circle", "sling arrow"}},
        {FLAG, AimKind::Missile, {"missile circle", "missile arrow"}},
        {AIR, AimKind::Missile, {"missile circle", "missile arrow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        // Activates without Aim, because Aim would send a direction at once and the hidden state
        // before it could not be checked.
        guide->ActiveInstructor(c.skill);
        EXPECT_FALSE(Shown(P(Part::Instructor))) << "nothing before the first direction";
        Move({1, 0});
        EXPECT_EQ(guide->Kind(), c.kind);
        EXPECT_TRUE(Shown(P(Part::Instructor)));
        EXPECT_EQ(ShownParts(), c.shown);
        EXPECT_TRUE(guide->Shape().shown);
        guide->DeactiveInstructor();
        EXPECT_FALSE(Shown(P(Part::Instructor)));
        EXPECT_FALSE(guide->Shape().shown);
    }
    auto scale = [&](Part p) { return P(p)->transform()->localScale(); };
    // From this point skills follow each other without a deactivation between them, so the sizes
    // must be set anew on each switch.
    Aim(GUN, {1, 0});
    EXPECT_FLOAT_EQ(scale(Part::GeneralRay).x, 10);
    EXPECT_EQ(scale(Part::GeneralRayEnd), eng::Vector3(1, 1, -0.2f));
    // The bounce ray takes the range as its length too, although a machine gun does not show it.
    EXPECT_FLOAT_EQ(scale(Part::GeneralBounceRay).x, 10);
    Aim(SHORT, {1, 0});
    EXPECT_EQ(scale(Part::GeneralRayEnd), eng::Vector3()) << "a range of 1 hides the end arrow";
    Aim(FAN, {1, 0});
    EXPECT_FLOAT_EQ(Sector()->Angle(), 30);
    EXPECT_FLOAT_EQ(Sector()->Radius(), 8);
    Aim(FLAME, {1, 0});
    EXPECT_FLOAT_EQ(scale(Part::FlameRay).x, 5);
    EXPECT_EQ(scale(Part::FlameRayStart), eng::Vector3(1, 1, 0.2f));
    Aim(FLAG, {1, 0});
    // The circle's size comes from a different parameter for each effect type: explode_radius 2.5
    // for the flag missile and center_radius 1.5 for the air strike.
    EXPECT_FLOAT_EQ(P(Part::MissileCircle)->GetComponent<eng::Projector>()->orthographicSize, 2.5f);
    Aim(AIR, {1, 0});
    EXPECT_FLOAT_EQ(P(Part::MissileCircle)->GetComponent<eng::Projector>()->orthographicSize, 1.5f);
}

TEST_F(AimIndicatorsTest, TintsFollowTheTemplateUnlessSpecialAndCancelledWinsOverBoth) {
    const auto& tints = guide->TemplateTints();
    // Reads the colour from the part's renderer material. The two arrows keep their tint under
    // another property, which their checks name explicitly.
    auto tint = [&](Part p, const char* prop = "_TintColor") { return Mat(P(p))->GetColor(prop); };
    Aim(GUN, {1, 0});
    guide->Update();
    EXPECT_EQ(tint(Part::GeneralRayMain), tints.generalRayMain);
    EXPECT_EQ(tint(Part::GeneralRayEnd), tints.generalRayEnd);
    EXPECT_EQ(tint(Part::GeneralBounceRayMain), tints.generalRayMain) << "the bounce borrows the ray's";
    // Shows that the template's two colours differ, so the equality checks above could not pass
    // with one colour used for both parts.
    EXPECT_NE(tints.generalRayMain, tints.generalRayEnd);
    Aim(SPECIAL, {1, 0});
    guide->Update();
    EXPECT_EQ(tint(Part::GeneralRayMain), HeroSkillInstructorComp::specialColor);
    EXPECT_EQ(tint(Part::GeneralRayEnd), HeroSkillInstructorComp::specialColor);
    // The skill is still the special one, so this checks that the cancelled colour replaces the
    // special colour and not just a template tint.
    bus().EmitEvent(SkillInstructorCancelFlagEvent(SPECIAL, true));
    guide->Update();
    EXPECT_EQ(tint(Part::GeneralRayMain), HeroSkillInstructorComp::canceledColor);
    bus().EmitEvent(SkillInstructorCancelFlagEvent(SPECIAL, false));
    Aim(FAN, {1, 0});
    guide->Update();
    EXPECT_EQ(tint(Part::Sector), tints.sector);
    Aim(FLAME, {1, 0});
    guide->Update();
    EXPECT_EQ(tint(Part::FlameRayMain), tints.flameRayMain);
    EXPECT_EQ(tint(Part::FlameRayStart), tints.flameRayStart);

    // The circles tint copies of the projector materials: the template's stay as they were.
    auto* tpl =
        dynamic_cast<eng::SceneObject*>(const_cast<orn::IAssetHandle*>(guide->SkillInstructorRef())->Asset());
    ASSERT_NE(tpl, nullptr);
    auto projector = [](eng::SceneObject* root, const char* path) {
        return root->transform()->Find(path)->sceneObject()->GetComponent<eng::Projector>();
    };
    // Read before the sling is aimed, to be compared again after the guide has tinted its own
    // circle.
    const eng::Color shared = projector(tpl, "instructor/sling_circle")->material->GetColor("_TintColor");
    EXPECT_EQ(tints.slingCircle, shared);
    Aim(SLING, {0.2f, 0}); // inside the cancel zone
    guide->Update();
    auto* mine = P(Part::SlingCircle)->GetComponent<eng::Projector>();
    // Compares the material objects themselves: the guide's circle must hold a copy, since a tint
    // written to a shared material would change the template and whatever else uses it.
    EXPECT_NE(mine->material, projector(tpl, "instructor/sling_circle")->material);
    EXPECT_EQ(mine->material->GetColor("_TintColor"), HeroSkillInstructorComp::canceledColor);
    EXPECT_EQ(tint(Part::SlingArrow, "_node_8848"), HeroSkillInstructorComp::canceledColor);
    EXPECT_EQ(projector(tpl, "instructor/sling_circle")->material->GetColor("_TintColor"), shared);
    // Only the direction changes while the skill stays active, so leaving the cancel zone must
    // bring the template's tints back without a new activation.
    Move({1, 0});
    guide->Update();
    EXPECT_EQ(mine->material->GetColor("_TintColor"), tints.slingCircle);
    EXPECT_EQ(tint(Part::SlingArrow, "_node_8848"), tints.slingArrow);
    Aim(FLAG, {1, 0});
    guide->Update();
    EXPECT_EQ(P(Part::MissileCircle)->GetComponent<eng::Projector>()->material->GetColor("_TintColor"),
              tints.missileCircle);
    EXPECT_EQ(tint(Part::MissileArrow, "_node_8848"), tints.missileArrow);
    EXPECT_EQ(projector(tpl, "instructor/missile_circle")->material->GetColor("_TintColor"),
              tints.missileCircle);
}

TEST_F(AimIndicatorsTest, TheMissileArcRisesToTheFlyingHeightAndLandsOnTheCircle) {
    // Moves the tank off the origin so that local and world positions differ and a mix-up of the
    // two would show.
    tank->Go()->transform()->SetPosition({1, 0, 2});
    guide->Update();      // the root follows the tank
    // The distance is the stick's length times the full range, 0.5 * 10 = 5. A blend between
    // min_range 2 and range 10 would give 6.
    Aim(FLAG, {0, 0.5f}); // range 10 at half the stick: 5 beyond the fire point
    const eng::Vector3 c = guide->CastPos();
    // The circle's local position includes the fire point's offset from the tank, while the arrow
    // starts at the cast position itself; that is why o is added to the circle's z but not to the
    // arrow's length.
    const float o = guide->GetFireOffsetXZMag({0, 1});
    const eng::Vector3 circle = P(Part::MissileCircle)->transform()->localPosition();
    EXPECT_NEAR(circle.x, 0, 1e-5);
    EXPECT_NEAR(circle.z, 5 + o, 1e-5);
    EXPECT_NEAR(P(Part::MissileArrow)->transform()->localScale().x, 5, 1e-5);
    EXPECT_NEAR(Near(P(Part::MissileArrow)->transform()->position(), c), 0, 1e-5);
    eng::Vector3 target = P(Part::MissileCircle)->transform()->position();
    target.y = 0;
    // The control points of the curve: the cast position, a point flying_height 4 straight above
    // it, and the circle's centre on the ground. A quadratic Bezier curve bends towards its middle
    // point without passing through it.
    const std::vector<eng::Vector3> points = {c, c + eng::Vector3(0, 4, 0), target};
    const auto& v = P(Part::MissileArrow)->GetComponent<eng::MeshFilter>()->sharedMesh()->vertices();
    ASSERT_EQ(v.size(), 32u);
    // The middle control point lies directly above the start, so the horizontal share is s
    // squared: i = 8 gives s = 0.5 and x = 0.25. The 32 vertices form two rows of 16 that agree in
    // x and y and differ in z, which gives the strip its width.
    for (std::size_t i = 0; i < 16; ++i) {
        const float s = static_cast<float>(i) / 16;
        EXPECT_NEAR(v[i].x, s * s, 1e-6) << i;
        EXPECT_NEAR(v[i].y, orn::MathUtil::GetBezierPoint(points, s).y, 1e-5) << i;
        EXPECT_EQ(v[i + 16].x, v[i].x);
        EXPECT_EQ(v[i + 16].y, v[i].y);
        EXPECT_FLOAT_EQ(v[i + 16].z, 0.5f) << "z is kept";
    }
    const eng::Vector2 scale = Mat(P(Part::MissileArrow))->GetTextureScale("_MainTex");
    // The texture repeat is rounded up to a whole number; a distance of 5.1 from target to cast
    // position gives 13.1 and so 14.
    EXPECT_FLOAT_EQ(scale.y, std::ceil(8 + Near(target, c)));
    EXPECT_TRUE(guide->Shape().circle);
    EXPECT_NEAR(Near(guide->Shape().circleCentre, P(Part::MissileCircle)->transform()->position()), 0, 1e-6);
    EXPECT_FLOAT_EQ(guide->Shape().circleRadius, 2.5f);
}

TEST_F(AimIndicatorsTest, ARayStopsAtTheFirstObstacleInRangeAndAWallAtAnyDistance) {
    // Steps add up: each obstacle stays for the steps after it, so ratio is the distance of the
    // nearest one so far divided by the range of 10.
    struct Step {
        const char* what;
        std::function<void()> add;
        float ratio;
    };
    const eng::Vector3 c = Cast();
    const Step steps[] = {
        {"no obstacle", [] {}, 1},
        {"a barrier at 4", [&] { BarrierAhead("b4", 4); }, 0.4f},
        {"a second at 6", [&] { BarrierAhead("b6", 6, Mask::DESTRUCTIBLE_BARRIER); }, 0.4f},
        {"grass at 1 is no obstacle", [&] { BarrierAhead("g1", 1, Mask::GRASS); }, 0.4f},
        {"one at 3 wins", [&] { BarrierAhead("b3", 3); }, 0.3f},
        {"a base at 2", [&] { BarrierAhead("base", 2, Mask::BASE); }, 0.2f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.add();
        Aim(SNIPER, {1, 0});
        EXPECT_NEAR(Ratio(P(Part::GeneralRayMain)), s.ratio, 1e-5);
        EXPECT_NEAR(EndAt().x, s.ratio, 1e-5);
        EXPECT_TRUE(Shown(P(Part::GeneralRayEnd)));
        EXPECT_FALSE(Shown(P(Part::GeneralBounceRay)));
        // The picture's segment from the cast point, as long as the drawn share.
        const AimShape::Segment& seg = guide->Shape().ray;
        EXPECT_TRUE(seg.shown);
        EXPECT_NEAR(Near(seg.from, c), 0, 1e-5);
        EXPECT_NEAR(Near(seg.to, seg.from), 10 * s.ratio, 1e-4);
        // Switches the guide off so that the next step starts from a fresh activation and looks at
        // the obstacles again.
        guide->DeactiveInstructor();
    }
    for (const char* id : {"b4", "b6", "g1", "b3", "base"})
        Unbox(id);

    // A long wall whose centre lies far away stops the ray at 8; a barrier that far is out of range.
    Box("far", Mask::STATIC_BARRIER, {c.x + 8.5f, c.y, c.z + 30}, {1, 2, 70});
    // The box's near face is 8 ahead, inside the range of 10, and its depth of 70 carries it
    // across the ray. Its centre is about 31 away, though, which puts the barrier out of range and
    // leaves the ray whole.
    Aim(SNIPER, {1, 0});
    EXPECT_FLOAT_EQ(Ratio(P(Part::GeneralRayMain)), 1);
    Unbox("far");
    // The same box as a wall: no distance limit applies to its centre, so the ray stops at its
    // face, 8 / 10 = 0.8.
    Box("wall", Mask::STATIC_WALL, {c.x + 8.5f, c.y, c.z + 30}, {1, 2, 70});
    Aim(SNIPER, {1, 0});
    EXPECT_NEAR(Ratio(P(Part::GeneralRayMain)), 0.8f, 1e-5);
    // ... and never cuts a sector.
    Aim(FAN, {1, 0});
    EXPECT_TRUE(Sector()->CullBounds()->empty());
    EXPECT_NEAR(RimDistance(13), 8, 1e-4);
    // The flame ray is culled the same way and leaves the general ray's end alone.
    BarrierAhead("b2", 2);
    // Taken before the flame is aimed, to show that the flame's cut at 2 of its range 5, a share
    // of 0.4, leaves this arrow in place.
    const eng::Vector3 end = EndAt();
    Aim(FLAME, {1, 0});
    EXPECT_NEAR(Ratio(P(Part::FlameRayMain)), 0.4f, 1e-5);
    EXPECT_EQ(EndAt(), end);
}

TEST_F(AimIndicatorsTest, ASniperBounceTurnsAtTheFaceItHitsAndDrawsAtMostTheRestOfTheRange) {
    const eng::Vector3 c = Cast();
    // A long box whose x face lies 6 along an aim of 30 degrees.
    const float face = 6 * std::cos(30 * kDeg);
    // The near face stands 6 * cos(30) = 5.196 ahead in x, so the slanted ray meets it after 6
    // units, 0.6 of the range. The depth of 20 makes sure the ray meets that face and not an end
    // of the box.
    Box("hit", Mask::STATIC_BARRIER, {c.x + face + 0.5f, c.y, c.z}, {1, 2, 20});
    Aim(BOUNCE, At(30));
    EXPECT_NEAR(Ratio(P(Part::GeneralRayMain)), 0.6f, 1e-5);
    ASSERT_TRUE(Shown(P(Part::GeneralBounceRay)));
    EXPECT_FALSE(Shown(P(Part::GeneralRayEnd)));
    // At 6 units along 30 degrees the ray has moved 6 * sin(30) = 3 in z.
    const eng::Vector3 hitAt(c.x + face, c.y, c.z + 3);
    EXPECT_NEAR(Near(P(Part::GeneralBounceRay)->transform()->position(), hitAt), 0, 1e-4);
    // The x part of the direction turns back; the hit box itself is no obstacle for the bounce.
    const eng::Vector3 turned(-std::cos(30 * kDeg), 0, std::sin(30 * kDeg));
    EXPECT_NEAR(Near(P(Part::GeneralBounceRay)->transform()->right(), turned), 0, 1e-4);
    // The first leg used 6 of the 10 units, so 4 are left. The bounce ray is scaled by the full
    // range as well, which makes its share 0.4.
    EXPECT_NEAR(Ratio(P(Part::GeneralBounceRayMain)), 0.4f, 1e-5);
    EXPECT_NEAR(P(Part::GeneralBounceRayEnd)->transform()->localPosition().x, 0.4f, 1e-5);
    const AimShape::Segment& b = guide->Shape().bounce;
    EXPECT_TRUE(b.shown);
    EXPECT_NEAR(Near(b.from, hitAt), 0, 1e-4);
    EXPECT_NEAR(Near(b.to, b.from), 4, 1e-3);

    // A wall 2 along the bounce shortens it.
    Box("wall", Mask::STATIC_WALL, {hitAt.x - 2, c.y, hitAt.z + 1.5f}, {10, 2, 1});
    // The wall's near face is 1 further in z than the hit point, and the bounce gains 0.5 in z per
    // unit, so it stops after 2 units, a share of 0.2. The first leg ends before that z and keeps
    // its 0.6.
    Aim(BOUNCE, At(30));
    EXPECT_NEAR(Ratio(P(Part::GeneralRayMain)), 0.6f, 1e-5);
    EXPECT_NEAR(Ratio(P(Part::GeneralBounceRayMain)), 0.2f, 1e-4);
    EXPECT_NEAR(P(Part::GeneralBounceRayEnd)->transform()->localPosition().x, 0.2f, 1e-4);

    // Other sniper rays stop without a bounce.
    Aim(SNIPER, At(30));
    // The obstacles are the same as before, so the effect type alone decides whether the ray
    // bounces or ends in its arrow.
    EXPECT_FALSE(Shown(P(Part::GeneralBounceRay)));
    EXPECT_TRUE(Shown(P(Part::GeneralRayEnd)));
    EXPECT_NEAR(EndAt().x, 0.6f, 1e-5);
    EXPECT_FALSE(guide->Shape().bounce.shown);
}

TEST_F(AimIndicatorsTest, ARayMeetingACornerBouncesAsOffAFaceAcrossX) {
    const eng::Vector3 c = Cast();
    // A box of size 2 centred at (5, 5) has its near corner at (4, 4), exactly on the 45 degree
    // ray, so neither face is hit first. The expected direction pins the choice: x is reversed and
    // z is kept, as for a face across x.
    Box("corner", Mask::STATIC_BARRIER, {c.x + 5, c.y, c.z + 5}, {2, 2, 2});
    Aim(BOUNCE, At(45));
    ASSERT_TRUE(Shown(P(Part::GeneralBounceRay)));
    const eng::Vector3 dir = P(Part::GeneralBounceRay)->transform()->right();
    EXPECT_NEAR(dir.x, -0.7071f, 1e-3);
    EXPECT_NEAR(dir.z, 0.7071f, 1e-3);
    EXPECT_NEAR(Near(P(Part::GeneralBounceRay)->transform()->position(), {c.x + 4, c.y, c.z + 4}), 0, 1e-3);
}

TEST_F(AimIndicatorsTest, ASectorIsCutByAtMostFiveBarriersInItsTriangle) {
    const eng::Vector3 c = Cast();
    for (int i = 0; i < 6; ++i)
        Box("b" + std::to_string(i), Mask::STATIC_BARRIER, {c.x + 1.5f + static_cast<float>(i), c.y, c.z},
            {0.5f, 2, 0.5f});
    Box("aside", Mask::STATIC_BARRIER, {c.x, c.y, c.z - 5}, {0.5f, 2, 0.5f}); // behind the fan's edge
    // Six boxes lie on the fan's axis with centres 1.5 to 6.5 ahead, all within the range of 8, so
    // the limit of five has to leave one out.
    Aim(FAN, {1, 0});
    const auto& list = *guide->SectorCheckedBounds();
    ASSERT_EQ(list.size(), 5u);
    // Both calls return the same list object, so a change made by the guide reaches the sector
    // mesh without being handed over again.
    EXPECT_EQ(Sector()->CullBounds(), guide->SectorCheckedBounds());
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_FLOAT_EQ(list[i].center.x, c.x + 1.5f + static_cast<float>(i)) << "in the world's order";
    EXPECT_EQ(Count(eng::LogKind::Warning, "too much rect for sector to cull"), 1);
    // The middle ray stops at the first barrier's near face; the fan's edges pass beside them.
    EXPECT_NEAR(RimDistance(13), 1.25f, 1e-4);
    // The fan's edge runs at 15 degrees and is already 0.33 off the axis at the first box's near
    // face, more than the box's half depth of 0.25, so this vertex keeps the full radius.
    EXPECT_NEAR(RimDistance(1), 8, 1e-4);
    // The picture's rim, in world space, cut the same way.
    const auto& rim = guide->Shape().rim;
    // The 25 points follow vertices 1 to 25 of the mesh, moved into world space; rim[12] is
    // therefore the cut middle and rim[0] the uncut edge.
    ASSERT_EQ(rim.size(), 25u);
    const eng::Vector3 origin = P(Part::Sector)->transform()->position();
    EXPECT_NEAR(Near(rim[12], origin + eng::Vector3(1.25f, 0, 0)), 0, 1e-4);
    EXPECT_NEAR(Near(rim[0], origin), 8, 1e-4);
    // Frames later the warning is not repeated; hiding the sector empties the list.
    th().Step(3);
    EXPECT_EQ(Count(eng::LogKind::Warning, "too much rect for sector to cull"), 1);
    guide->DeactiveInstructor();
    // Leaving old bounds in the list would let the next sector be cut by obstacles from the
    // previous aim.
    EXPECT_TRUE(guide->SectorCheckedBounds()->empty());
}

TEST_F(AimIndicatorsTest, AFanOfHalfATurnOrMoreTakesTheBoxesInRangeWithoutATriangle) {
    const eng::Vector3 c = Cast();
    Box("behind", Mask::STATIC_BARRIER, {c.x - 3, c.y, c.z}, {0.5f, 2, 0.5f});
    Box("far", Mask::STATIC_BARRIER, {c.x - 9, c.y, c.z}, {0.5f, 2, 0.5f});
    Box("base", Mask::BASE, {c.x, c.y, c.z + 4}, {1, 2, 1});
    // An opening of 200 degrees cannot be the corner of a triangle, so boxes are chosen by range
    // alone. The one 3 behind is taken although the fan reaches only 100 degrees to each side, and
    // the one at 9 is beyond the range of 6.
    Aim(WIDE, {1, 0});
    EXPECT_TRUE(Sector()->WorldETTriangle().empty());
    const auto& list = *guide->SectorCheckedBounds();
    ASSERT_EQ(list.size(), 2u) << "the barrier behind and the base, not the one out of range";
    EXPECT_FLOAT_EQ(list[0].center.x, c.x - 3);
    EXPECT_FLOAT_EQ(list[1].center.z, c.z + 4);
}

TEST_F(AimIndicatorsTest, TheShaderCullingHandsTheBoxesToTheSectorMaterial) {
    const eng::Vector3 c = Cast();
    const float xs[] = {2, 3.5f, 5};
    for (float x : xs)
        Box("b" + std::to_string(x), Mask::STATIC_BARRIER, {c.x + x, c.y, c.z}, {0.5f, 2, 1});
    Aim(FAN, {1, 0});
    // Calls the shader path directly; the other sector tests check the cut in the mesh's vertices.
    guide->CheckSectorCullByShader();
    const auto m = Mat(P(Part::Sector));
    EXPECT_EQ(m->GetInt("_NumMatrix"), 3);
    const eng::Vector3 at = P(Part::Sector)->transform()->position();
    EXPECT_EQ(m->GetFloatArray("_Ori"), (std::vector<float>{at.x, at.y, at.z}));
    const auto mats = m->GetMatrixArray("_Matrix");
    // The array has a fixed length of five, the most boxes a sector takes, and _NumMatrix tells
    // how many entries count. Only the first three are compared, one for each box.
    ASSERT_EQ(mats.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        // World to the box's unit space: its centre at the origin, a corner at half a unit.
        EXPECT_NEAR(Near(mats[i].MultiplyPoint({c.x + xs[i], 0, c.z}), {}), 0, 1e-5) << i;
        // The matrix divides by the box's size: the corner is 0.25 of 0.5 away in x and 0.5 of 1
        // away in z, so both come out as 0.5.
        EXPECT_NEAR(Near(mats[i].MultiplyPoint({c.x + xs[i] + 0.25f, 0, c.z + 0.5f}), {0.5f, 0, 0.5f}), 0,
                    1e-5);
    }
}

TEST_F(AimIndicatorsTest, APointIsOnALineWithinTheTolerance) {
    struct Case {
        eng::Vector2 p, a, b;
        bool on;
    };
    // The line is taken as endless, so the ends do not limit it. The vertical line through x = 3
    // has no slope and must still work, and a miss of 0.01 beside it is already refused.
    const Case cases[] = {
        {{0, 0}, {-1, -1}, {1, 1}, true},     {{2, 2}, {-1, -1}, {1, 1}, true}, // past the ends
        {{0, 0.1f}, {-1, -1}, {1, 1}, false}, {{3, 0.001f}, {3, -2}, {3, 2}, true},
        {{3.01f, 0}, {3, -2}, {3, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeroSkillInstructorComp::IsPointV2InLine(c.p, c.a, c.b), c.on) << c.p.x << "," << c.p.y;
}

TEST_F(AimIndicatorsTest, TheMapPictureDrawsAnActiveSniperRayUpToWhereItStops) {
    const eng::Vector3 c = Cast();
    BarrierAhead("b4", 4);
    Aim(SNIPER, {1, 0});
    const BattleMapPictureScene s = BattleMapPictureSource::Capture(nullptr);
    ASSERT_EQ(s.aim.size(), 2u);
    // The picture is drawn on the ground plane, so a point's y holds world z. The segment ends 4
    // ahead, at the barrier's near face, and not at the full range of 10.
    EXPECT_NEAR(s.aim[0].x, c.x, 1e-4);
    EXPECT_NEAR(s.aim[0].y, c.z, 1e-4);
    EXPECT_NEAR(s.aim[1].x, c.x + 4, 1e-4);
    EXPECT_NEAR(s.aim[1].y, c.z, 1e-4);
    const BattleMapPicture pic(s);
    const eng::Raster r = pic.Draw();
    // Looks up the pixel that lies x units ahead of the cast point on the aim's own line.
    const auto at = [&](float x) {
        int px = 0, py = 0;
        pic.PixelOf({c.x + x, c.z}, px, py);
        return r.At(px, py);
    };
    EXPECT_EQ(at(3.5f), BattleMapPicture::WHITE) << "before the barrier";
    // At 6 the spot is still within the skill's range, so a picture that ignored the barrier would
    // be white there too.
    EXPECT_NE(at(6), BattleMapPicture::WHITE) << "past the barrier";

    guide->DeactiveInstructor();
    EXPECT_TRUE(BattleMapPictureSource::Capture(nullptr).aim.empty()) << "no aim once the guide is off";
}

} // namespace
} // namespace skarn::test
