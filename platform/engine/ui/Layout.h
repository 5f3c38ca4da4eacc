#pragma once
// Layout sizes: LayoutElement overrides, SizeFitter and an immediate rebuild.
// - Main thread only. No layout groups: an object's preferred size is its LayoutElement's value where set
//   (>= 0), else its Text's preferred size, else 0.
// - SizeFitter sets its own size along each fitted axis (horizontal first, since wrapped text height follows
//   the width), in the late phase of each frame and at RebuildNow.
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/RectTransform.h"

namespace eng {

class LayoutElement : public Behaviour {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
};

class SizeFitter : public Behaviour {
public:
    enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal();
    void SetLayoutVertical();
    void LateUpdate() override;
};

namespace LayoutUtility {
float GetMinSize(const RectTransform& rect, int axis);
float GetPreferredSize(const RectTransform& rect, int axis);
inline float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
inline float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
} // namespace LayoutUtility

// Applies every size fitter at or below `rect` now, deepest first.
void RebuildNow(RectTransform* rect);

} // namespace eng
