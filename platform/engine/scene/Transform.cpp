/*
 * Stores a pose as local position, rotation and scale and derives world values from it on demand.
 * A local setter writes its field and marks the subtree dirty; a later read of the world matrix
 * recomputes it, ancestors first, and clears the mark. World setters convert their argument into
 * the parent's space and end in the local setters. Points are converted by walking the parent
 * chain in double, without the cached matrix. SetParent relinks the child and root lists and, when
 * the world pose is to stay, rewrites the local values.
 */
#include "platform/engine/scene/Transform.h"

#include <algorithm>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

// Copies the local values but not parent_ or children_: the copy starts unlinked, with a dirty
// cache.
Transform::Transform(const Transform& o)
    : Component(o), localPosition_(o.localPosition_), localRotation_(o.localRotation_), localScale_(o.localScale_)
{
    ShapeChanged();
}

Transform::~Transform() { ShapeChanged(); }

// Takes over the pose and leaves the hierarchy links alone.
void Transform::CopyLocalFrom(const Transform& o)
{
    localPosition_ = o.localPosition_;
    localRotation_ = o.localRotation_;
    localScale_ = o.localScale_;
    Invalidate();
}

void Transform::Invalidate() const
{
    // A dirty transform has a dirty subtree, because UpdateWorld cleans the parent before the
    // child. The walk can therefore stop here, and several writes between two recomputations move
    // poseVersion_ once.
    if (dirty_)
        return;
    dirty_ = true;
    ++poseVersion_;
    for (Transform* c : children_)
        c->Invalidate();
}

void Transform::UpdateWorld() const
{
    if (!dirty_)
        return;
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // The parent's matrix stands on the left, so a point goes through the local transform
        // first. The call brings the parent up to date, and through it the whole chain above.
        world_ = parent_->localToWorldMatrix() * local;
        // Composed from quaternions rather than read out of the matrix, so scale does not enter
        // it; normalizing stops rounding from building up along the chain.
        worldRotation_ = Quaternion::Normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(Vector3 p)
{
    localPosition_ = p;
    Invalidate();
}

void Transform::SetLocalRotation(Quaternion q)
{
    // Rot and the inverse rotations rely on unit length.
    localRotation_ = Quaternion::Normalize(q);
    Invalidate();
}

void Transform::SetLocalScale(Vector3 s)
{
    localScale_ = s;
    Invalidate();
}

// A root's world position and rotation are its local ones: reading them needs no world matrix.
Vector3 Transform::position() const { return parent_ ? localToWorldMatrix().GetPosition() : localPosition_; }

Quaternion Transform::rotation() const
{
    if (!parent_) return localRotation_;
    UpdateWorld();
    return worldRotation_;
}

Vector3 Transform::lossyScale() const
{
    // Scale left after taking the world rotation out of the world matrix (exact without skew).
    const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Inverse(rotation()));
    // The linear part of the world matrix is rotation times scale, so the inverse rotation leaves
    // the scale on the diagonal: a root scaled (2, 3, 4) gives (2, 3, 4) however it is turned.
    const Matrix4x4 m = r * localToWorldMatrix();
    return {m(0, 0), m(1, 1), m(2, 2)};
}

// With an unrotated root parent at (10, 0, 0) and scale 2, world (14, 0, 0) is stored as local (2,
// 0, 0).
void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quaternion q)
{
    // World rotation is parent * local, so the parent's inverse goes on the left to solve for
    // local.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q)
{
    SetPosition(p);
    SetRotation(q);
}

// The reference is to the cache itself: a later change followed by a read overwrites what it
// shows.
const Matrix4x4& Transform::localToWorldMatrix() const
{
    UpdateWorld();
    return world_;
}

// Inverted anew on each call; keep the result when converting many vectors.
Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

namespace {
// Level by level in double: a general 4x4 inverse in float loses several digits over deep, scaled trees.
struct D3 {
    double x, y, z;
};
// Rotates v by a unit quaternion without building a matrix: t = 2 * (q.xyz x v), result v + w * t
// + q.xyz x t. Negating x, y and z gives the inverse, which holds for unit length only. A quarter
// turn about z takes (1, 0, 0) to (0, 1, 0).
D3 Rot(const Quaternion& q, D3 v, bool inverse)
{
    const double qx = inverse ? -q.x : q.x, qy = inverse ? -q.y : q.y, qz = inverse ? -q.z : q.z, qw = q.w;
    const double tx = 2 * (qy * v.z - qz * v.y), ty = 2 * (qz * v.x - qx * v.z), tz = 2 * (qx * v.y - qy * v.x);
    return {v.x + qw * tx + (qy * tz - qz * ty), v.y + qw * ty + (qz * tx - qx * tz), v.z + qw * tz + (qx * ty - qy * tx)};
}
} // namespace

Vector3 Transform::TransformPoint(Vector3 p) const
{
    D3 v{p.x, p.y, p.z};
    for (const Transform* t = this; t; t = t->parent_) {
        // Scale, then rotate, then translate, the order TRS has in UpdateWorld. With scale 2 and
        // position (1, 0, 0), an unrotated root takes (3, 0, 0) to (7, 0, 0).
        v = {v.x * t->localScale_.x, v.y * t->localScale_.y, v.z * t->localScale_.z};
        v = Rot(t->localRotation_, v, false);
        v = {v.x + t->localPosition_.x, v.y + t->localPosition_.y, v.z + t->localPosition_.z};
    }
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const
{
    const Transform* chain[64];
    int n = 0;
    for (const Transform* t = this; t && n < 64; t = t->parent_)
        chain[n++] = t;
    D3 v{p.x, p.y, p.z};
    // The chain was gathered from this transform upwards, so it is undone from its far end back
    // down, each level in the reverse order: translation, rotation, scale.
    for (int i = n - 1; i >= 0; --i) {
        const Transform* t = chain[i];
        v = {v.x - t->localPosition_.x, v.y - t->localPosition_.y, v.z - t->localPosition_.z};
        v = Rot(t->localRotation_, v, true);
        // An axis scaled to zero has no inverse; it yields 0 instead of an infinity or NaN.
        v = {t->localScale_.x != 0 ? v.x / t->localScale_.x : 0.0, t->localScale_.y != 0 ? v.y / t->localScale_.y : 0.0,
             t->localScale_.z != 0 ? v.z / t->localScale_.z : 0.0};
    }
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
Vector3 Transform::TransformDirection(Vector3 d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
Vector3 Transform::TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
Vector3 Transform::InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(Vector3 t, Space space)
{
    // TransformDirection leaves scale out, so t keeps its length in world units even under a
    // scaled parent.
    SetPosition(position() + (space == Space::Self ? TransformDirection(t) : t));
}

// A null relativeTo means t is along the world axes.
void Transform::Translate(Vector3 t, const Transform* relativeTo)
{
    SetPosition(position() + (relativeTo ? relativeTo->TransformDirection(t) : t));
}

void Transform::Rotate(Vector3 eulers, Space space)
{
    const Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space)
{
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else
        SetRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees)
{
    const Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Turns the offset from the pivot and adds it back: half a turn about y around the origin
    // takes (1, 0, 0) to (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp)
{
    const Vector3 dir = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f)
        return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root()
{
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* p) const
{
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p)
            return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays)
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    SceneObject* so = sceneObject();
    // Setting the same parent again does nothing, so the sibling order stays too.
    if (p == parent_ || !so)
        return;
    // A cycle would make the walks up the parent chain, such as root() and IsChildOf, run forever.
    if (p && p->IsChildOf(this)) {
        I.log.Error("cannot parent a transform under itself or its own child: " + so->name());
        return;
    }
    if (so->IsDying() || (p && p->sceneObject()->IsDying())) {
        I.log.Error("cannot reparent while destroying: " + so->name());
        return;
    }
    // The world pose must be read before the links change; afterwards it would be computed against
    // the new parent.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();

    Scene* scene = so->scene();
    if (parent_)
        std::erase(parent_->children_, this);
    else if (scene)
        std::erase(scene->roots_, this);
    parent_ = p;
    ShapeChanged();
    ParentChanged();
    Scene* target = p ? p->sceneObject()->scene() : scene;
    // The moved transform becomes the last sibling in its new list.
    if (p)
        p->children_.push_back(this);
    else
        target->roots_.push_back(this);
    if (target != scene) {
        // The whole subtree changes scene with it; an explicit stack replaces recursion.
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->sceneObject()->scene_ = target;
            stack.insert(stack.end(), t->children_.begin(), t->children_.end());
        }
    }
    dirty_ = false; // force the walk below
    Invalidate();
    if (worldPositionStays) {
        if (p) {
            localRotation_ = Quaternion::Normalize(Quaternion::Inverse(p->rotation()) * wr);
            localPosition_ = p->InverseTransformPoint(wp);
            const Vector3 ps = p->lossyScale();
            // World scale divided by the parent's: 6 under a parent of 2 becomes 3. On an axis
            // where the parent's scale is 0 the old local value is kept.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : localScale_.x, ps.y != 0 ? ws.y / ps.y : localScale_.y,
                           ps.z != 0 ? ws.z / ps.z : localScale_.z};
        } else {
            localRotation_ = wr;
            localPosition_ = wp;
            localScale_ = ws;
        }
        Invalidate();
    }
    // Comes last, when links, scene and pose are already in place. A root has no parent to switch
    // it off, hence true.
    I.SetHierarchyActive(so, p ? p->sceneObject()->activeInHierarchy() : true);
}

// Linear search of the sibling list; 0 also when the transform is not in it.
int Transform::GetSiblingIndex() const
{
    const auto& v = parent_ ? parent_->children_ : sceneObject()->scene()->roots_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? 0 : static_cast<int>(it - v.begin());
}

void Transform::SetSiblingIndex(int i)
{
    ENG_MAIN_THREAD();
    auto& v = parent_ ? parent_->children_ : sceneObject()->scene()->roots_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end())
        return;
    // Removed first, so the index counts the remaining siblings: in A, B, C, moving A to 2 leaves
    // B, C and inserts at the end, giving B, C, A.
    v.erase(it);
    const int n = static_cast<int>(v.size());
    i = std::clamp(i, 0, n);
    v.insert(v.begin() + i, this);
}

// Larger than any real sibling count, so the clamp turns it into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Descends one name at a time. An empty path returns this transform, and empty segments are
// skipped, so "/a//b/" finds the same as "a/b".
Transform* Transform::Find(std::string_view path) const
{
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty())
            continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->sceneObject()->name() == seg) {
                // The first child of that name is taken and not revisited: if two are called "a"
                // and just the second has "b", "a/b" finds nothing.
                next = c;
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

void Transform::DetachChildren()
{
    // SetParent takes the child out of children_, so back() is read afresh instead of iterating.
    // Children A, B, C join the roots as C, B, A.
    while (!children_.empty())
        children_.back()->SetParent(nullptr, true);
}

} // namespace eng
