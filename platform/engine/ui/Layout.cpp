#include "platform/engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace eng {

namespace LayoutUtility {

namespace {

const LayoutElement* ElementOf(const RectTransform& rect)
{
    SceneObject* so = rect.sceneObject();
    if (so == nullptr) {
        return nullptr;
    }
    for (const auto& c : so->components()) {
        auto* le = dynamic_cast<LayoutElement*>(c.get());
        if (le != nullptr && le->enabled() && !le->ignoreLayout) {
            return le;
        }
    }
    return nullptr;
}

float TextPreferred(const RectTransform& rect, int axis)
{
    SceneObject* so = rect.sceneObject();
    const Text* t = so ? so->GetComponent<Text>() : nullptr;
    if (t == nullptr || !t->enabled()) {
        return 0.0f;
    }
    return axis == 0 ? t->preferredWidth() : t->preferredHeight();
}

} // namespace

float GetMinSize(const RectTransform& rect, int axis)
{
    const LayoutElement* le = ElementOf(rect);
    float v = le ? (axis == 0 ? le->minWidth : le->minHeight) : -1.0f;
    return v >= 0.0f ? v : 0.0f;
}

float GetPreferredSize(const RectTransform& rect, int axis)
{
    const LayoutElement* le = ElementOf(rect);
    float v = le ? (axis == 0 ? le->preferredWidth : le->preferredHeight) : -1.0f;
    float minV = GetMinSize(rect, axis);
    if (v >= 0.0f) {
        return std::max(v, minV);
    }
    return std::max(TextPreferred(rect, axis), minV);
}

} // namespace LayoutUtility

namespace {

void Fit(SizeFitter& f, int axis)
{
    auto* rt = dynamic_cast<RectTransform*>(f.transform());
    if (rt == nullptr) {
        return;
    }
    SizeFitter::FitMode mode = axis == 0 ? f.horizontalFit : f.verticalFit;
    if (mode == SizeFitter::FitMode::Unconstrained) {
        return;
    }
    float size = mode == SizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                                      : LayoutUtility::GetPreferredSize(*rt, axis);
    if (rt->rect().size()[axis] != size) {
        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                      size);
    }
}

} // namespace

void SizeFitter::SetLayoutHorizontal() { Fit(*this, 0); }
void SizeFitter::SetLayoutVertical() { Fit(*this, 1); }

void SizeFitter::LateUpdate()
{
    SetLayoutHorizontal();
    SetLayoutVertical();
}

void RebuildNow(RectTransform* rect)
{
    if (rect == nullptr || rect->sceneObject() == nullptr) {
        return;
    }
    std::vector<SizeFitter*> fitters = rect->sceneObject()->GetComponentsInChildren<SizeFitter>(false);
    // Deepest first, horizontal pass before vertical.
    std::reverse(fitters.begin(), fitters.end());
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
