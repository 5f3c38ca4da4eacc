#pragma once
// A transform with a rectangle: anchors and pivot in the parent's rectangle, anchored position, size delta.
// - Main thread only. The local position is the truth; anchoredPosition is read from it against the
//   parent rectangle (a parent without a rectangle counts as a zero rectangle at its origin).
// - Changing anchors, pivot or size delta keeps this object's anchored position and the anchored positions of
//   every rect transform below it (their rectangles follow their anchors).
// - Corners are in the order bottom-left, top-left, top-right, bottom-right.
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/scene/Transform.h"

namespace eng {

class Camera;

class RectTransform : public Transform {
public:
    enum class Axis : int { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;
    RectTransform(const RectTransform& o) = default;

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    // Size along `axis` becomes `size`; only sizeDelta changes.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in local space (origin at the pivot).
    Rect rect() const;
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;

private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;
    template <class F> void ChangeLayout(F&& mutate);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

namespace RectTransformUtility {

// Where the screen point's ray meets the rectangle's plane, in its local space. Without a camera it is the
// line through (x, y) along z, at any depth (overlay canvases live in screen pixels). False when the ray
// misses the plane (behind the camera, or edge-on).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& localPoint);
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector3& worldPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam);
// Bounds of every rect transform at or below `child`, in the local space of `root`.
Bounds CalculateRelativeRectTransformBounds(const Transform& root, const Transform& child);

} // namespace RectTransformUtility

} // namespace eng
