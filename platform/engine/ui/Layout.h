#pragma once
// Layout sizes: the layout-element contract, LayoutElement overrides, SizeFitter and an immediate rebuild.
// - Main thread only. No layout groups. A size of an object comes from its enabled components that implement
//   ILayoutElement: per property, values below 0 are unset; the highest layoutPriority with a set value
//   wins, ties take the largest; nothing set gives 0. Preferred sizes are at least the minimum sizes.
// - Text is a layout element of priority 0 (its preferred size by the fixed metric); LayoutElement has
//   priority 1 and every value unset (-1) until given.
// - SizeFitter sets its own size along each fitted axis (horizontal first, since wrapped text height follows
//   the width), in the late phase of each frame and at RebuildNow.
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/RectTransform.h"

namespace eng {

// The layout-element contract, in its calling order: the two input passes, then the sizes and the priority.
struct ILayoutElement {
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const = 0;
};

class LayoutElement : public Behaviour, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float m_MinWidth = -1.0f;
    float m_MinHeight = -1.0f;
    float m_PreferredWidth = -1.0f;
    float m_PreferredHeight = -1.0f;
    float m_FlexibleWidth = -1.0f;
    float m_FlexibleHeight = -1.0f;
    int m_LayoutPriority = 1;

    float minWidth() const override { return m_MinWidth; }
    float preferredWidth() const override { return m_PreferredWidth; }
    float flexibleWidth() const override { return m_FlexibleWidth; }
    float minHeight() const override { return m_MinHeight; }
    float preferredHeight() const override { return m_PreferredHeight; }
    float flexibleHeight() const override { return m_FlexibleHeight; }
    int layoutPriority() const override { return m_LayoutPriority; }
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
float GetFlexibleSize(const RectTransform& rect, int axis);
inline float GetPreferredWidth(const RectTransform& rect) {
    return GetPreferredSize(rect, 0);
}
inline float GetPreferredHeight(const RectTransform& rect) {
    return GetPreferredSize(rect, 1);
}
} // namespace LayoutUtility

// Applies every size fitter at or below `rect` now, deepest first.
void RebuildNow(RectTransform* rect);

} // namespace eng
