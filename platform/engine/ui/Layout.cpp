/*
 * Resolves the layout size of one object from its components and writes fitted sizes into its
 * rectangle. A fit runs the input pass over the object's layout elements, asks for the minimum or
 * preferred size on that axis, and sets the size only if it differs. Width goes before height in
 * both the late update and the immediate rebuild, so that height queries see the new width.
 */
#include "platform/engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace eng {

namespace LayoutUtility {

namespace {

using Getter = float (ILayoutElement::*)() const;

// The contract's resolution over every enabled layout element on the object.
float Property(const RectTransform& rect, Getter get) {
    SceneObject* so = rect.sceneObject();
    if (so == nullptr) {
        return 0.0f;
    }
    float best = 0.0f;
    int bestPriority = INT_MIN;
    for (const auto& c : so->components()) {
        auto* le = dynamic_cast<ILayoutElement*>(c.get());
        if (le == nullptr) {
            continue;
        }
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b != nullptr && !b->isActiveAndEnabled()) {
            continue;
        }
        if (auto* el = dynamic_cast<LayoutElement*>(c.get()); el != nullptr && el->ignoreLayout) {
            continue;
        }
        const float v = (le->*get)();
        // Unset values drop out before priorities are compared, so an override that leaves this
        // property at -1 does not hide a lower-priority element.
        if (v < 0.0f) {
            continue;
        }
        const int p = le->layoutPriority();
        // With 80 at priority 0 and 50 at priority 1 the result is 50, since priority beats size.
        // Two elements at priority 1 with 50 and 70 give 70.
        if (p > bestPriority) {
            bestPriority = p;
            best = v;
        } else if (p == bestPriority && v > best) {
            best = v;
        }
    }
    return best;
}

} // namespace

float GetMinSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight);
}

float GetPreferredSize(const RectTransform& rect, int axis) {
    // The two properties are resolved separately and may come from different components; a minimum
    // of 120 lifts a preferred 80 to 120.
    return std::max(GetMinSize(rect, axis), Property(rect, axis == 0 ? &ILayoutElement::preferredWidth
                                                                     : &ILayoutElement::preferredHeight));
}

float GetFlexibleSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight);
}

} // namespace LayoutUtility

namespace {

void Fit(SizeFitter& f, int axis) {
    auto* rt = dynamic_cast<RectTransform*>(f.transform());
    if (rt == nullptr) {
        return;
    }
    SizeFitter::FitMode mode = axis == 0 ? f.horizontalFit : f.verticalFit;
    if (mode == SizeFitter::FitMode::Unconstrained) {
        return;
    }
    // Elements may compute their sizes in this pass, so it has to run before the size is read
    // below.
    for (const auto& c : f.sceneObject()->components()) {
        if (auto* le = dynamic_cast<ILayoutElement*>(c.get())) {
            if (axis == 0) {
                le->CalculateLayoutInputHorizontal();
            } else {
                le->CalculateLayoutInputVertical();
            }
        }
    }
    float size = mode == SizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                                      : LayoutUtility::GetPreferredSize(*rt, axis);
    // Compares the resulting size, not the size delta, so a stretched rectangle is refitted after
    // its parent changes and a settled one is left alone.
    if (rt->rect().size()[axis] != size) {
        rt->SetSizeWithCurrentAnchors(
            axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
    }
}

} // namespace

void SizeFitter::SetLayoutHorizontal() {
    Fit(*this, 0);
}
void SizeFitter::SetLayoutVertical() {
    Fit(*this, 1);
}

void SizeFitter::LateUpdate() {
    SetLayoutHorizontal();
    SetLayoutVertical();
}

void RebuildNow(RectTransform* rect) {
    if (rect == nullptr || rect->sceneObject() == nullptr) {
        return;
    }
    std::vector<SizeFitter*> fitters = rect->sceneObject()->GetComponentsInChildren<SizeFitter>(false);
    // Deepest first, horizontal pass before vertical.
    std::reverse(fitters.begin(), fitters.end());
    // The width pass covers the whole list before a height is touched.
    for (SizeFitter* f : fitters) {
        if (f->enabled()) {
            f->SetLayoutHorizontal();
        }
    }
    for (SizeFitter* f : fitters) {
        if (f->enabled()) {
            f->SetLayoutVertical();
        }
    }
}

} // namespace eng
