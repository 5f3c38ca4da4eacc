#include "framework/core/math/OBB.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/math/OBB2D.h"
#include "platform/engine/math/Quaternion.h"

namespace {

using eng::Matrix4x4;
using eng::Quaternion;
using eng::Vector3;
using orn::OBB;

OBB Box(Vector3 center, Vector3 half, Quaternion rot = Quaternion::identity()) {
    return OBB(center, half, Matrix4x4::Rotate(rot));
}

// A unit cube whose edge runs along (1, -1, 0), its nearest edge pointing back along the xy diagonal,
// centred at distance d along that diagonal.
OBB EdgeCube(float d) {
    const float h = std::sqrt(0.5f);
    Matrix4x4 m = Matrix4x4::identity();
    m.SetColumn(0, eng::Vector4(h, -h, 0, 0));
    m.SetColumn(1, eng::Vector4(0.5f, 0.5f, h, 0));
    m.SetColumn(2, eng::Vector4(0.5f, 0.5f, -h, 0));
    return OBB(Vector3(d * h, d * h, 0), Vector3(1, 1, 1), m);
}

TEST(OBBTest, BoxAgainstBox) {
    const OBB unit = Box({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        OBB other;
        bool hit;
    };
    const Case cases[] = {
        {"same place", Box({0, 0, 0}, {1, 1, 1}), true},
        {"touching faces", Box({2, 0, 0}, {1, 1, 1}), true},
        {"gap along x", Box({2.01f, 0, 0}, {1, 1, 1}), false},
        {"gap along z", Box({0, 0, -2.5f}, {1, 1, 1}), false},
        // Turned 45 degrees about y: its corner reaches sqrt(2) from its centre.
        {"45 degrees, corner inside", Box({2.3f, 0, 0}, {1, 1, 1}, Quaternion::Euler(0, 45, 0)), true},
        {"45 degrees, corner short", Box({2.5f, 0, 0}, {1, 1, 1}, Quaternion::Euler(0, 45, 0)), false},
        {"thin bar above", OBB({0, 0, 3}, {0.1f, 0.1f, 5}, Matrix4x4::Rotate(Quaternion::Euler(0, 90, 45))),
         false},
        // An edge of a turned cube faces the unit cube's vertical edge across the xy diagonal: between 2.83
        // and 3.83 along the diagonal only the cross product of those two edges separates them.
        {"edge to edge, apart", EdgeCube(3.3f), false},
        {"edge to edge, crossing", EdgeCube(2.7f), true},
        // Almost parallel overlapping boxes: rounding must not separate them.
        {"near-parallel overlap", Box({1.5f, 0.5f, 0}, {1, 1, 1}, Quaternion::Euler(0, 0.0001f, 0)), true},
        {"near-parallel far", Box({10, 0, 0}, {1, 1, 1}, Quaternion::Euler(0, 0.0001f, 0)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OBB::Intersect(unit, c.other), c.hit) << c.name;
        EXPECT_EQ(OBB::Intersect(c.other, unit), c.hit) << c.name << " (swapped)";
    }

    // Parallel boxes overlapping by 0.01 along y, one matrix carrying rounding-level noise (its x axis
    // leans 1e-7 towards z): the cross product of the two x axes is almost zero and, without a tolerance,
    // rounding alone separates them along it.
    Matrix4x4 noisy = Matrix4x4::identity();
    noisy.m[0][2] = 1e-7f;
    const OBB slab(Vector3(0, 0, 0), Vector3(1, 0.5f, 0.5f), Matrix4x4::identity());
    EXPECT_TRUE(OBB::Intersect(slab, OBB(Vector3(0, 0.99f, 0), Vector3(1, 0.5f, 0.5f), noisy)));
    EXPECT_TRUE(OBB::Intersect(OBB(Vector3(0, 0.99f, 0), Vector3(1, 0.5f, 0.5f), noisy), slab));
    EXPECT_FALSE(OBB::Intersect(slab, OBB(Vector3(0, 1.01f, 0), Vector3(1, 0.5f, 0.5f), noisy)));

    // Exactly parallel long boxes side by side (all edge cross products zero).
    const OBB a = Box({0, 0, 0}, {10, 0.5f, 0.5f});
    EXPECT_TRUE(OBB::Intersect(a, Box({0, 0.9f, 0}, {10, 0.5f, 0.5f})));
    EXPECT_FALSE(OBB::Intersect(a, Box({0, 1.1f, 0}, {10, 0.5f, 0.5f})));
    // The matrix may carry scale: axes are normalised, dimension gives the size.
    EXPECT_TRUE(OBB::Intersect(unit, OBB({2.5f, 0, 0}, {2, 1, 1}, Matrix4x4::Scale({3, 3, 3}))));
}

TEST(OBBTest, RayAgainstBox) {
    struct Case {
        const char* name;
        eng::Ray ray;
        OBB box;
        bool hit;
        float dis;
    };
    const Case cases[] = {
        {"straight hit", eng::Ray({-5, 0, 0}, {1, 0, 0}), Box({0, 0, 0}, {1, 1, 1}), true, 4},
        {"hit off centre", eng::Ray({0, 0, -10}, {0, 0, 1}), Box({0, 0, 2}, {1, 1, 1}), true, 11},
        {"turned box", eng::Ray({-5, 0, 0}, {1, 0, 0}),
         Box({0, 0, 0}, {1, 1, 1}, Quaternion::Euler(0, 45, 0)), true, 5 - std::sqrt(2.0f)},
        {"miss beside", eng::Ray({-5, 2, 0}, {1, 0, 0}), Box({0, 0, 0}, {1, 1, 1}), false, 0},
        {"miss behind", eng::Ray({5, 0, 0}, {1, 0, 0}), Box({0, 0, 0}, {1, 1, 1}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float dis = -99;
        EXPECT_EQ(OBB::Intersect(c.ray, c.box, dis), c.hit);
        if (c.hit) EXPECT_NEAR(dis, c.dis, 1e-4f);
        EXPECT_FALSE(std::isnan(dis));
    }

    // Origin inside: a hit, reported as the axis-aligned test does (negative distance).
    float dis = 0;
    EXPECT_TRUE(OBB::Intersect(eng::Ray({0, 0, 0}, {1, 0, 0}), Box({0, 0, 0}, {1, 1, 1}), dis));
    EXPECT_LT(dis, 0.0f);

    // A singular matrix: no hit and no NaN.
    for (const Matrix4x4& m : {Matrix4x4::zero(), Matrix4x4::Scale({1, 0, 1})}) {
        float d = 123;
        EXPECT_FALSE(OBB::Intersect(eng::Ray({-5, 0, 0}, {1, 0, 0}), OBB({0, 0, 0}, {1, 1, 1}, m), d));
        EXPECT_EQ(d, 0.0f);
    }
}

TEST(OBBTest, Interpolate) {
    const OBB a(Vector3(0, 0, 0), Vector3(1, 1, 1), Matrix4x4::identity());
    const OBB b(Vector3(10, 0, 0), Vector3(3, 3, 3), Matrix4x4::Scale({2, 2, 2}));
    struct Case {
        float t;
        float centerX, dim, diag;
    };
    const Case cases[] = {{0, 0, 1, 1}, {0.5f, 5, 2, 1.5f}, {1, 10, 3, 2}, {2, 10, 3, 2}, {-1, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const OBB r = OBB::Interpolate(a, b, c.t);
        EXPECT_FLOAT_EQ(r.center.x, c.centerX);
        EXPECT_FLOAT_EQ(r.dimension.y, c.dim);
        EXPECT_FLOAT_EQ(r.matrix(1, 1), c.diag);
        EXPECT_FLOAT_EQ(r.matrix(3, 3), 1.0f);
    }
    EXPECT_TRUE(OBB::Interpolate(a, b, 2).matrix == b.matrix);
    EXPECT_TRUE(OBB::identity().matrix == Matrix4x4::identity());
    EXPECT_EQ(OBB::identity().dimension, Vector3::zero());
}

TEST(OBB2DTest, ProjectionRadius) {
    const orn::OBB2D axisAligned({0, 0}, {4, 2}, 0);
    EXPECT_FLOAT_EQ(axisAligned.getProjectionRadius({1, 0}), 2);
    EXPECT_FLOAT_EQ(axisAligned.getProjectionRadius({0, 1}), 1);
    const orn::OBB2D turned({1, 1}, {2, 2}, 45);
    EXPECT_NEAR(turned.getProjectionRadius({1, 0}), std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(turned.axes[0].x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(turned.worldCorners[0].x, 1.0f, 1e-5f); // the bottom corner lies straight below the centre
    EXPECT_NEAR(turned.worldCorners[0].y, 1.0f - std::sqrt(2.0f), 1e-5f);
}

} // namespace
