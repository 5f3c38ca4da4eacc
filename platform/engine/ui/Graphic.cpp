#include "platform/engine/ui/Graphic.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/TextMetric.h"
#include "platform/engine/ui/Texture2D.h"
#include "platform/engine/ui/UIRegistry.h"

namespace eng {

namespace {

// The same bytes as the Color32 conversion (clamp, scale by 255, round to nearest even) without a library
// call per channel; anything outside [0, 1] (or NaN) takes the general conversion.
Color32 ToColor32(Color c) {
    if (!(c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f &&
          c.a >= 0.0f && c.a <= 1.0f)) {
        return static_cast<Color32>(c);
    }
    // Adding 2^23 leaves no fraction bits, so the sum is rounded to an integer as nearbyint rounds.
    constexpr float kShift = 8388608.0f;
    auto byte = [](float v) {
        const float x = v * 255.0f; // its own statement: never fused with the addition
        return static_cast<std::uint8_t>(static_cast<int>((x + kShift) - kShift));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

} // namespace

void VertexHelper::AddQuad(const UIVertex (&v)[4]) {
    int start = currentVertCount();
    for (const UIVertex& x : v) {
        AddVert(x);
    }
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

Graphic::Graphic() = default;

Graphic::Graphic(const Graphic& o)
    : Behaviour(o), raycastTarget(o.raycastTarget), color_(o.color_), tint_(o.tint_) {}

Graphic::~Graphic() {
    if (registered_) {
        if (auto* r = UIRegistry::Find()) {
            r->RemoveGraphic(this);
        }
    }
}

void Graphic::SetColor(Color c) {
    color_ = c;
    colorDirty_ = true;
    QueueDirty();
}

Color Graphic::canvasRendererColor() const {
    return Color(color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha) {
    fadeFrom_ = tint_;
    fadeTo_ = targetColor;
    fadeRgb_ = true;
    fadeAlpha_ = useAlpha;
    fadeUnscaled_ = ignoreTimeScale;
    fadeDuration_ = duration;
    fadeElapsed_ = 0.0f;
    if (!(duration > 0.0f)) {
        tint_ = Color(targetColor.r, targetColor.g, targetColor.b, useAlpha ? targetColor.a : tint_.a);
        fading_ = false;
        return;
    }
    StartFade();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    fadeFrom_ = tint_;
    fadeTo_ = Color(tint_.r, tint_.g, tint_.b, alpha);
    fadeRgb_ = false;
    fadeAlpha_ = true;
    fadeUnscaled_ = ignoreTimeScale;
    fadeDuration_ = duration;
    fadeElapsed_ = 0.0f;
    if (!(duration > 0.0f)) {
        tint_.a = alpha;
        fading_ = false;
        return;
    }
    StartFade();
}

void Graphic::StartFade() {
    fading_ = true;
    // Only enabled graphics are queued; enabling queues a fade that is still running.
    if (!queuedFade_ && registered_) {
        queuedFade_ = true;
        registry_->fading.push_back(this);
    }
}

void Graphic::TickFade() {
    if (!fading_ || !isActiveAndEnabled()) {
        return;
    }
    fadeElapsed_ += static_cast<float>(UIRegistry::FrameDelta(fadeUnscaled_));
    float t = std::min(1.0f, fadeElapsed_ / fadeDuration_);
    // Frame deltas are whole nanoseconds: a fade within 1 us of its end is done.
    if (fadeDuration_ - fadeElapsed_ <= 1e-6f) {
        t = 1.0f;
    }
    Color c = Color::LerpUnclamped(fadeFrom_, fadeTo_, t);
    if (fadeRgb_) {
        tint_.r = c.r;
        tint_.g = c.g;
        tint_.b = c.b;
    }
    if (fadeAlpha_) {
        tint_.a = c.a;
    }
    if (t >= 1.0f) {
        fading_ = false;
    }
}

RectTransform* Graphic::rectTransform() const {
    // The transform is replaced only by AddComponent<RectTransform>; re-cast when it changed.
    // Only a found rect transform is cached, so a later replacement is always seen.
    const Transform* t = transform();
    if (t != rtKey_ || rt_ == nullptr) {
        rtKey_ = t;
        rt_ = dynamic_cast<RectTransform*>(transform());
    }
    return rt_;
}

Canvas* Graphic::canvas() const {
    return Canvas::Of(sceneObject());
}

bool Graphic::Raycast(Vector2, const Camera*) const {
    return true;
}

void Graphic::SetVerticesDirty() {
    dirty_ = true;
    QueueDirty();
}

void Graphic::QueueDirty() {
    if (!queuedDirty_ && registered_) {
        queuedDirty_ = true;
        registry_->dirty.push_back(this);
    }
}

void Graphic::Rebuild() {
    dirty_ = false;
    colorDirty_ = false;
    rectMesh_ = false;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    ++rebuildCount_;
}

bool Graphic::CanRecolor() const {
    if (!rectMesh_) {
        return false;
    }
    // Only the toolkit's own types are known to build with the base rectangle builder; a subclass may
    // derive anything from the colour.
    if (ownType_ < 0) {
        const std::type_info& t = typeid(*this);
        ownType_ = t == typeid(Image) || t == typeid(Text) || t == typeid(RawImage) || t == typeid(Graphic);
    }
    if (ownType_ == 0) {
        return false;
    }
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        return false;
    }
    const Rect r = rt->rect();
    return r.x == meshRect_.x && r.y == meshRect_.y && r.width == meshRect_.width &&
           r.height == meshRect_.height;
}

void Graphic::UpdateMesh() {
    if (!dirty_ && CanRecolor()) {
        // Exactly what a rebuild would make: the same quad in the new colour.
        colorDirty_ = false;
        const Color32 c = ToColor32(color_);
        for (UIVertex& v : mesh_.verts_) {
            v.color = c;
        }
        ++rebuildCount_;
        return;
    }
    Rebuild();
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        return;
    }
    Rect r = rt->rect();
    Color32 c = color_;
    if (&vh == &mesh_ && vh.currentVertCount() == 0) {
        // Built by Rebuild from the base alone so far; a subclass that adds to it is never recoloured.
        rectMesh_ = true;
        meshRect_ = r;
    }
    UIVertex q[4] = {
        {{r.x, r.y, 0}, c, {0, 0}},
        {{r.x, r.y + r.height, 0}, c, {0, 1}},
        {{r.x + r.width, r.y + r.height, 0}, c, {1, 1}},
        {{r.x + r.width, r.y, 0}, c, {1, 0}},
    };
    vh.AddQuad(q);
}

void Graphic::OnEnable() {
    if (!registered_) {
        registry_ = &UIRegistry::Get();
        registry_->AddGraphic(this);
        registered_ = true;
    }
    SetVerticesDirty();
    if (fading_ && !queuedFade_) {
        StartFade();
    }
}

void Graphic::OnDisable() {
    if (registered_) {
        if (auto* r = UIRegistry::Find()) {
            r->RemoveGraphic(this);
        }
        registered_ = false;
        registry_ = nullptr;
    }
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    sprite = std::move(s);
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    if (!sprite || rectTransform() == nullptr) {
        return;
    }
    Rect r = sprite->rect();
    rectTransform()->SetSizeDelta({r.width, r.height});
}

void RawImage::SetNativeSize() {
    if (!texture || rectTransform() == nullptr) {
        return;
    }
    rectTransform()->SetSizeDelta(
        {static_cast<float>(texture->width()), static_cast<float>(texture->height())});
}

void Text::SetText(std::string_view t) {
    if (t == text_) {
        return;
    }
    text_ = t;
    SetVerticesDirty();
}

float Text::preferredWidth() const {
    return TextMetric::Measure(text_, fontSize, supportRichText, false, 0.0f).width;
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    bool wrap = horizontalOverflow == Wrap::Wrap && rt != nullptr;
    float w = rt != nullptr ? rt->rect().width : 0.0f;
    return TextMetric::Measure(text_, fontSize, supportRichText, wrap, w).height;
}

int Text::lineCount() const {
    RectTransform* rt = rectTransform();
    bool wrap = horizontalOverflow == Wrap::Wrap && rt != nullptr;
    float w = rt != nullptr ? rt->rect().width : 0.0f;
    return TextMetric::Measure(text_, fontSize, supportRichText, wrap, w).lines;
}

} // namespace eng
