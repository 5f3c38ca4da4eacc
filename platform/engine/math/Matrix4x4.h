/*
 * The storage index is column first while operator() takes the row first, so m[3][0] and (0, 3)
 * are the same element, the x translation. Indices are not range-checked anywhere and must be 0 to
 * 3.
 */
#pragma once
// 4x4 float matrix, column-major (m[column][row] storage, element (row, col)), column vectors: M * p.
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"

namespace eng {

struct Matrix4x4 {
    // A default-constructed matrix is all zeros, not identity; the builders rely on this and fill
    // in only the elements they need.
    float m[4][4] = {}; // m[col][row]

    float operator()(int row, int col) const { return m[col][row]; }
    float& operator()(int row, int col) { return m[col][row]; }

    static Matrix4x4 identity();
    static Matrix4x4 zero() { return {}; }
    static Matrix4x4 TRS(Vector3 pos, Quaternion rot, Vector3 scale);
    static Matrix4x4 Translate(Vector3 v);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    // Right-handed view-space projections (looking down -z), clip z in [-1, 1].
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    // An orthographic projection leaves w at 1, so the divide in MultiplyPoint changes nothing.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;
    Vector4 GetColumn(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }
    // A row lies across the four stored columns, so it is gathered one element from each.
    Vector4 GetRow(int i) const { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }
    void SetColumn(int i, Vector4 v) { m[i][0] = v.x; m[i][1] = v.y; m[i][2] = v.z; m[i][3] = v.w; }
    // Meaningful for affine matrices, where the last column is the translation.
    Vector3 GetPosition() const { return {m[3][0], m[3][1], m[3][2]}; }
    Quaternion rotation() const;
    Vector3 lossyScale() const;

    Vector3 MultiplyPoint(Vector3 p) const;    // with the projective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const; // affine
    Vector3 MultiplyVector(Vector3 v) const;   // no translation
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b); // exact

} // namespace eng
