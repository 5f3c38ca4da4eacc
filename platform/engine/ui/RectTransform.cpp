/*
 * Derives rectangles from anchors, pivot and size delta, and maps screen points and bounds onto
 * them. No rectangle is cached: rect() asks the parent, which asks its own parent in turn. Because
 * only the local position is stored, a change of shape goes through ChangeLayout, which notes the
 * anchored positions first and restores them afterwards. The utility functions work from the
 * resulting plane, corners and local rectangle.
 */
#include "platform/engine/ui/RectTransform.h"

#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

// Lists rect transforms with their present anchored positions, parents before children. The walk
// stops at a plain transform: a rect transform under one has a zero parent rectangle, so changes
// above do not shift its reference point.
void CollectSubtree(RectTransform* rt, std::vector<std::pair<RectTransform*, Vector2>>& out) {
    for (Transform* c : rt->children()) {
        if (auto* crt = dynamic_cast<RectTransform*>(c)) {
            out.emplace_back(crt, crt->anchoredPosition());
            CollectSubtree(crt, out);
        }
    }
}

} // namespace

Rect RectTransform::ParentRect() const {
    const Transform* t = parent();
    if (t == nullptr) {
        return Rect();
    }
    // Most parents are exactly a RectTransform: a type check is far cheaper than the general cast.
    if (typeid(*t) == typeid(RectTransform)) {
        return static_cast<const RectTransform*>(t)->rect();
    }
    // Reached by classes derived from RectTransform, which the exact type check above does not
    // match.
    if (auto* p = dynamic_cast<const RectTransform*>(t)) {
        return p->rect();
    }
    return Rect();
}

// The point in the parent's space from which the anchored position is measured: the pivot's share
// of the way between the anchors. For a parent spanning x -100 to 100, anchors 0 and 1 and pivot
// 0.25 give -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference() const {
    Rect p = ParentRect();
    Vector2 aMin{p.x + anchorMin_.x * p.width, p.y + anchorMin_.y * p.height};
    Vector2 aMax{p.x + anchorMax_.x * p.width, p.y + anchorMax_.y * p.height};
    return {aMin.x + (aMax.x - aMin.x) * pivot_.x, aMin.y + (aMax.y - aMin.y) * pivot_.y};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 lp = localPosition();
    Vector2 ref = AnchorReference();
    return {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Vector3 lp = localPosition();
    Vector2 ref = AnchorReference();
    SetLocalPosition({ref.x + v.x, ref.y + v.y, lp.z});
}

// The positions must be read before `mutate` runs, since they are computed from the very fields it
// changes. Read later, they would already be measured against the new reference points.
template <class F> void RectTransform::ChangeLayout(F&& mutate) {
    Vector2 own = anchoredPosition();
    std::vector<std::pair<RectTransform*, Vector2>> below;
    CollectSubtree(this, below);
    mutate();
    ShapeChanged();
    SetAnchoredPosition(own);
    // Pre-order: each parent's rectangle is final before its children are placed.
    for (auto& [rt, ap] : below) {
        rt->SetAnchoredPosition(ap);
    }
}

namespace {
bool Same(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
} // namespace

void RectTransform::SetAnchorMin(Vector2 v) {
    if (Same(v, anchorMin_)) {
        return;
    }
    ChangeLayout([&] { anchorMin_ = v; });
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (Same(v, anchorMax_)) {
        return;
    }
    ChangeLayout([&] { anchorMax_ = v; });
}

// Sets both anchors in one change, so the subtree is collected and placed once instead of twice.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (Same(min, anchorMin_) && Same(max, anchorMax_)) {
        return;
    }
    ChangeLayout([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}

void RectTransform::SetPivot(Vector2 v) {
    if (Same(v, pivot_)) {
        return;
    }
    ChangeLayout([&] { pivot_ = v; });
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (Same(v, sizeDelta_)) {
        return;
    }
    ChangeLayout([&] { sizeDelta_ = v; });
}

// Solves the width or height formula of rect() for the size delta. With a parent 400 wide, anchors
// 0 and 1 and a wanted size of 300, the delta is 300 - 400 = -100. With equal anchors the delta is
// the size itself.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Rect p = ParentRect();
    float parentSize = i == 0 ? p.width : p.height;
    Vector2 sd = sizeDelta_;
    sd[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(sd);
}

// For a parent 400 wide, anchors 0.25 and 0.75 and a delta of 20, the width is 200 + 20 = 220, and
// pivot 0.5 puts x at -110. The size is not clamped, so a large negative delta gives a negative
// one.
Rect RectTransform::rect() const {
    Rect p = ParentRect();
    float w = (anchorMax_.x - anchorMin_.x) * p.width + sizeDelta_.x;
    float h = (anchorMax_.y - anchorMin_.y) * p.height + sizeDelta_.y;
    return Rect(-pivot_.x * w, -pivot_.y * h, w, h);
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Rect r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.height, 0};
    out[2] = {r.x + r.width, r.y + r.height, 0};
    out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    for (int i = 0; i < 4; ++i) {
        out[i] = TransformPoint(out[i]);
    }
}

namespace RectTransformUtility {

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector3& worldPoint) {
    const Vector3 normal = rect.rotation() * Vector3::back();
    const Vector3 onPlane = rect.position();
    if (cam == nullptr) {
        // Overlay space: the line through the screen point along z meets the plane wherever it lies.
        const float nz = normal.z;
        // The plane is edge-on to the line along z, and the division below would blow up.
        if (std::fabs(nz) < 1e-6f) {
            return false;
        }
        // Solves the plane equation normal · (p - onPlane) = 0 for z. For an unrotated rectangle
        // the x and y terms vanish and z is that of the rectangle.
        const float z =
            onPlane.z -
            (normal.x * (screenPoint.x - onPlane.x) + normal.y * (screenPoint.y - onPlane.y)) / nz;
        worldPoint = {screenPoint.x, screenPoint.y, z};
        return true;
    }
    Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    Plane plane(normal, onPlane);
    float enter = 0;
    if (!plane.Raycast(ray, enter)) {
        return false;
    }
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) {
        return false;
    }
    // Local space has its origin at the pivot, as rect() does, so the result can be compared with
    // it directly.
    Vector3 local = rect.InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
    Vector2 local;
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local) && rect.rect().Contains(local);
}

Bounds CalculateRelativeRectTransformBounds(const Transform& root, const Transform& child) {
    std::vector<RectTransform*> rts;
    if (child.sceneObject() != nullptr) {
        rts = child.sceneObject()->GetComponentsInChildren<RectTransform>(false);
    }
    if (rts.empty()) {
        return Bounds();
    }
    Matrix4x4 toRoot = root.worldToLocalMatrix();
    bool first = true;
    Bounds b;
    for (RectTransform* rt : rts) {
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        for (Vector3 c : corners) {
            Vector3 p = toRoot.MultiplyPoint3x4(c);
            // The first corner seeds the box, so only real corners shape it.
            if (first) {
                b = Bounds(p, Vector3::zero());
                first = false;
            } else {
                b.Encapsulate(p);
            }
        }
    }
    return b;
}

} // namespace RectTransformUtility

} // namespace eng
