/*
 * Builds, combines and takes apart 4x4 transforms. Translation, rotation and scale are written by
 * hand, while projections, inverse, transpose and determinant go through glm. Because vectors are
 * columns, the right-hand factor of a product acts first, and TRS follows that order: scale, then
 * rotate, then translate. rotation and lossyScale read the parts back from the first three
 * columns.
 */
#include "platform/engine/math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include "platform/engine/math/Mathf.h"

namespace eng {

namespace {
// glm also stores columns one after another, so a plain copy keeps each element in place with no
// transpose.
glm::mat4 ToGlm(const Matrix4x4& m)
{
    glm::mat4 g;
    std::memcpy(&g[0][0], &m.m[0][0], sizeof m.m);
    return g;
}
Matrix4x4 FromGlm(const glm::mat4& g)
{
    Matrix4x4 m;
    std::memcpy(&m.m[0][0], &g[0][0], sizeof m.m);
    return m;
}
} // namespace

Matrix4x4 Matrix4x4::identity()
{
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 v)
{
    Matrix4x4 r = identity();
    // m[3] is the fourth column, which holds the translation.
    r.m[3][0] = v.x;
    r.m[3][1] = v.y;
    r.m[3][2] = v.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s)
{
    Matrix4x4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    r.m[3][3] = 1;
    return r;
}

// Expects a unit quaternion; the formula does not divide by its length. A quarter turn about z has
// z = w = 0.7071, giving r(0, 1) = -1 and r(1, 0) = 1, so +x turns to +y.
Matrix4x4 Matrix4x4::Rotate(Quaternion q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = identity();
    r(0, 0) = 1 - 2 * (y * y + z * z);
    r(0, 1) = 2 * (x * y - z * w);
    r(0, 2) = 2 * (x * z + y * w);
    r(1, 0) = 2 * (x * y + z * w);
    r(1, 1) = 1 - 2 * (x * x + z * z);
    r(1, 2) = 2 * (y * z - x * w);
    r(2, 0) = 2 * (x * z - y * w);
    r(2, 1) = 2 * (y * z + x * w);
    r(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

// Gives the same as Translate * Rotate * Scale without two full products: scaling on the right
// multiplies whole columns, and the translation just fills the last one.
Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion rot, Vector3 scale)
{
    Matrix4x4 r = Rotate(rot);
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    r(0, 3) = pos.x;
    r(1, 3) = pos.y;
    r(2, 3) = pos.z;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    // glm expects the vertical field of view in radians.
    return FromGlm(glm::perspectiveRH_NO(fovDegrees * Mathf::Deg2Rad, aspect, zNear, zFar));
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return FromGlm(glm::orthoRH_NO(left, right, bottom, top, zNear, zFar));
}

// Needs a non-zero determinant, so a matrix with a zero scale on some axis has no usable inverse.
Matrix4x4 Matrix4x4::inverse() const { return FromGlm(glm::inverse(ToGlm(*this))); }
Matrix4x4 Matrix4x4::transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }
float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }
bool Matrix4x4::isIdentity() const { return *this == identity(); }

Quaternion Matrix4x4::rotation() const
{
    Vector3 c0(m[0][0], m[0][1], m[0][2]), c1(m[1][0], m[1][1], m[1][2]), c2(m[2][0], m[2][1], m[2][2]);
    // Normalizing the columns removes the scale; the z column then serves as forward and the y
    // column as up.
    c0.Normalize();
    c1.Normalize();
    c2.Normalize();
    return Quaternion::LookRotation(c2, c1);
}

// Column lengths are never negative, so a mirrored axis reports a positive scale.
Vector3 Matrix4x4::lossyScale() const
{
    return {Vector3(m[0][0], m[0][1], m[0][2]).magnitude(), Vector3(m[1][0], m[1][1], m[1][2]).magnitude(),
            Vector3(m[2][0], m[2][1], m[2][2]).magnitude()};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    const Vector4 r = *this * Vector4(p, 1);
    // With w = 0 there is no finite point to divide to, so the components are returned undivided.
    const float w = r.w != 0 ? 1.0f / r.w : 1.0f;
    return {r.x * w, r.y * w, r.z * w};
}

// Ignores the bottom row, so it matches MultiplyPoint only while that row is 0, 0, 0, 1, as in TRS
// results; projections need MultiplyPoint.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const
{
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            // Element (row, c) is row of a times column c of b, so (a * b) * v equals a * (b * v).
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[k][row] * b.m[c][k];
            r.m[c][row] = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v)
{
    Vector4 r;
    for (int row = 0; row < 4; ++row)
        r[row] = a.m[0][row] * v.x + a.m[1][row] * v.y + a.m[2][row] * v.z + a.m[3][row] * v.w;
    return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    // There is no tolerance, so rounding can make a matrix times its inverse differ from identity.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (a.m[c][r] != b.m[c][r])
                return false;
    return true;
}

} // namespace eng
