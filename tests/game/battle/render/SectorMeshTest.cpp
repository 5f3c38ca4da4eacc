// The aim sector's mesh: the rim and its texture coordinates, the dirty rule, cutting at boxes in world
// space, the enclosing triangle and the box list shared with the guide.
#include "game/battle/render/SectorMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Radians per degree, pi / 180. Multiplying by it turns 45 degrees into the 0.785 that std::cos
// expects; dividing by it brings an atan2 result back to degrees.
constexpr float kDeg = 0.017453292f;

// Vertices are read as the mesh stores them, in the object's local space, so a test can move and
// turn the object and still expect the same angles and distances. The centre is vertex 0 and the
// rim follows from index 1; with 4 slices the middle ray is vertex 3.
class SectorMeshTest : public orn::testing::CoreFixture {
protected:
    // An enabled sector object of `s` slices at `at`, turned by `yaw` degrees about the vertical.
    SectorMesh& Make(int s, eng::Vector3 at = {}, float yaw = 0) {
        // The object stays inactive while it is wired, so SectorMesh first becomes active with
        // SectorData and Mesh already set. Activating it earlier would run it against empty
        // references.
        auto* so = eng::SceneObject::Create("sector");
        so->SetActive(false);
        so->transform()->SetPosition(at);
        so->transform()->SetEulerAngles({0, yaw, 0});
        auto* filter = so->AddComponent<eng::MeshFilter>();
        // The fan and data->sectors take the same slice count, because the rim written later has
        // to fit the vertices made here: s slices need s + 1 rim points and the centre, so 4
        // slices give 6.
        filter->SetSharedMesh(SectorMesh::MakeFanMesh(s));
        auto* data = so->AddComponent<OrnSectorMeshData>();
        data->sectors = s;
        auto* sm = so->AddComponent<SectorMesh>();
        sm->SectorData = data;
        sm->Mesh = filter;
        so->SetActive(true);
        return *sm;
    }
    static const std::vector<eng::Vector3>& Verts(SectorMesh& m) { return m.Mesh->mesh()->vertices(); }
    static const std::vector<eng::Vector2>& Uvs(SectorMesh& m) { return m.Mesh->mesh()->uv(); }
    static float UvDistance(eng::Vector2 uv) { return eng::Vector2::Distance(uv, {0.5f, 0.5f}); }
    static float Dist(eng::Vector3 v) { return std::hypot(v.x, v.z); }
    // Degrees from local +x towards +z, so the middle ray of the sector reads 0 and the two ends
    // read plus and minus half the opening.
    static float DegOf(eng::Vector3 v) { return std::atan2(v.z, v.x) / kDeg; }
};

TEST_F(SectorMeshTest, TheRimRunsFromPlusToMinusHalfTheAngleWithCoordinatesOnTheHalfUnitCircle) {
    SectorMesh& m = Make(4);
    m.SetAngle(90);
    m.SetRadius(10);
    m.Update();
    const auto& v = Verts(m);
    const auto& uv = Uvs(m);
    ASSERT_EQ(v.size(), 6u);
    // Four slices of a 90 degree opening are 90 / 4 = 22.5 degrees each, counted down from +45.
    const float want[] = {45, 22.5f, 0, -22.5f, -45};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(DegOf(v[i]), want[i - 1], 1e-3);
        EXPECT_NEAR(Dist(v[i]), 10, 1e-4);
        EXPECT_FLOAT_EQ(v[i].y, 0);
        EXPECT_NEAR(UvDistance(uv[i]), 0.5f, 1e-5);
        EXPECT_NEAR(std::atan2(uv[i].y - 0.5f, uv[i].x - 0.5f) / kDeg, want[i - 1], 1e-3);
    }
    EXPECT_EQ(v[0], eng::Vector3()) << "the centre never moves";
    EXPECT_EQ(uv[0], eng::Vector2(0.5f, 0.5f));
}

// Setting the value already held must not count as a change, which also pins the defaults: radius
// 0.5 and angle 360.
TEST_F(SectorMeshTest, OnlyARealChangeRaisesDirtyAndFromThenOnEveryUpdateRebuilds) {
    SectorMesh& m = Make(4);
    EXPECT_FALSE(m.Dirty());
    m.SetRadius(0.5f); // the value it has
    m.SetAngle(360);
    EXPECT_FALSE(m.Dirty());
    const auto mesh = m.Mesh->mesh();
    // The mesh counts its vertex writes, so a rebuild shows even when it would store the same
    // positions again.
    int writes = mesh->writes().vertices;
    m.Update();
    EXPECT_EQ(mesh->writes().vertices, writes) << "clean and no boxes: nothing rebuilt";
    m.SetRadius(10);
    EXPECT_TRUE(m.Dirty());
    for (int frame = 0; frame < 3; ++frame) {
        writes = mesh->writes().vertices;
        m.Update();
        EXPECT_GT(mesh->writes().vertices, writes) << frame;
        EXPECT_TRUE(m.Dirty()) << "the flag is never lowered";
    }
    // Not-a-number equals not-a-number: a second NaN is no change.
    SectorMesh& n = Make(4);
    n.SetAngle(std::nanf(""));
    EXPECT_TRUE(n.Dirty());
}

// Local +x is the middle ray, and a yaw of -90 turns it to world +z. The boxes are given in world
// space while the vertices are local, so a cut that mixed up the two spaces would miss the box or
// land at a wrong distance.
TEST_F(SectorMeshTest, ABoxCutsTheRaysItMeetsAtTheirEntryDistanceInWorldSpace) {
    // The sector at (5, 0, 3) turned so that its middle ray runs along world +z.
    SectorMesh& m = Make(4, {5, 0, 3}, -90);
    m.SetAngle(90);
    m.SetRadius(10);
    struct Case {
        const char* what;
        std::vector<eng::Bounds> boxes;
        float middle; // distance of the middle rim vertex
        float others;
    };
    // A box one unit deep has its near face half a unit before its centre: 4.5 - 0.5 = 4. The rays
    // at 22.5 degrees pass it, since at depth 4 they are already 4 * tan(22.5) = 1.66 to the side
    // and the box reaches only 0.5. Two boxes are listed in both orders because the nearest one
    // has to win whatever its place in the list.
    const Case cases[] = {
        {"no box", {}, 10, 10},
        {"near face 4 ahead", {eng::Bounds({5, 0, 3 + 4.5f}, {1, 2, 1})}, 4, 10},
        {"nearer first",
         {eng::Bounds({5, 0, 3 + 3.5f}, {1, 2, 1}), eng::Bounds({5, 0, 3 + 6.5f}, {1, 2, 1})},
         3,
         10},
        {"nearer last",
         {eng::Bounds({5, 0, 3 + 6.5f}, {1, 2, 1}), eng::Bounds({5, 0, 3 + 3.5f}, {1, 2, 1})},
         3,
         10},
        {"origin inside", {eng::Bounds({5, 0, 3}, {1, 2, 1})}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *m.CullBounds() = c.boxes;
        m.Update();
        const auto& v = Verts(m);
        const auto& uv = Uvs(m);
        EXPECT_NEAR(Dist(v[3]), c.middle, 1e-4);
        // Texture coordinates shrink with the cut: distance / radius * 0.5, here distance * 0.05,
        // so a cut at 4 sits 0.2 from the texture's centre. The picture is cropped by the box, not
        // squeezed.
        EXPECT_NEAR(UvDistance(uv[3]), c.middle * 0.05f, 1e-5) << "the inner part of the same texture";
        EXPECT_NEAR(DegOf(v[3]), 0, 1e-3) << "a cut vertex stays on its ray";
        for (int i : {1, 2, 4, 5})
            EXPECT_NEAR(Dist(v[i]), c.others, 1e-4) << i;
    }
}

// The corners of the enclosing triangle lie at radius / cos(half angle), here 10 / cos 45 = 14.14,
// which makes its far edge touch the arc at the middle ray. At 180 degrees the half angle is 90
// and its cosine 0, so no finite triangle exists and none is given.
TEST_F(SectorMeshTest, TheEnclosingTriangleReachesPastTheArcAndWideOpeningsHaveNone) {
    SectorMesh& m = Make(4, {2, 0, -1}, 30);
    m.SetAngle(90);
    m.SetRadius(10);
    m.Update();
    const std::vector<eng::Vector3> et = m.WorldETTriangle();
    ASSERT_EQ(et.size(), 3u);
    EXPECT_NEAR(eng::Vector3::Distance(et[0], {2, 0, -1}), 0, 1e-4);
    const std::vector<eng::Vector3> it = m.WorldITTriangle();
    ASSERT_EQ(it.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_NEAR(eng::Vector3::Distance(et[i], et[0]), 10 / std::cos(45 * kDeg), 1e-3) << i;
        // Along the rim ends: the inner triangle's corner lies on the same line at the radius.
        const eng::Vector3 a = (et[i] - et[0]).normalized(), b = (it[i] - it[0]).normalized();
        EXPECT_NEAR(eng::Vector3::Dot(a, b), 1, 1e-5) << i;
        EXPECT_NEAR(eng::Vector3::Distance(it[i], it[0]), 10, 1e-4) << i;
    }
    // The array overload reports through its result whether a triangle exists, where the vector
    // overload returns an empty vector. Both must agree on the corners and on the openings that
    // have none.
    std::array<eng::Vector3, 3> flat{};
    EXPECT_TRUE(m.GetWorldETTriangle(flat));
    EXPECT_NEAR(eng::Vector3::Distance(flat[1], et[1]), 0, 1e-5);
    for (float wide : {180.0f, 270.0f, 360.0f}) {
        m.SetAngle(wide);
        m.Update();
        EXPECT_TRUE(m.WorldETTriangle().empty()) << wide;
        EXPECT_FALSE(m.GetWorldETTriangle(flat)) << wide;
        // The inner triangle only needs the two rim ends, so it exists for wide openings too.
        EXPECT_EQ(m.WorldITTriangle().size(), 3u) << wide;
    }
}

TEST_F(SectorMeshTest, DisablingEmptiesTheSharedListAndEnablingRebuildsTheWholeFan) {
    SectorMesh& m = Make(4);
    m.SetAngle(90);
    m.SetRadius(10);
    auto guideList = std::make_shared<SectorMesh::BoundsList>();
    // With no turn and the object at the origin, the box's near face is at 4.5 - 0.5 = 4 on the
    // middle ray.
    guideList->push_back(eng::Bounds({4.5f, 0, 0}, {1, 2, 1}));
    m.SetCullBounds(guideList);
    m.Update();
    EXPECT_NEAR(Dist(Verts(m)[3]), 4, 1e-4);
    m.sceneObject()->SetActive(false);
    EXPECT_TRUE(guideList->empty()) << "the guide's own list";
    m.sceneObject()->SetActive(true);
    // No Update runs between enabling and this check, so enabling itself has to rebuild the fan;
    // otherwise the rim would still show the cut at 4.
    EXPECT_NEAR(Dist(Verts(m)[3]), 10, 1e-4);
    // An instantiated copy has a list of its own.
    auto* copy = eng::Instantiate(m.sceneObject());
    auto* cm = copy->GetComponent<SectorMesh>();
    ASSERT_NE(cm, nullptr);
    EXPECT_NE(cm->CullBounds(), m.CullBounds());
    EXPECT_EQ(cm->Mesh.Get(), copy->GetComponent<eng::MeshFilter>());
}

} // namespace
} // namespace skarn
