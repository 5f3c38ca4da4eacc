#include "platform/engine/ui/Graphic.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/TextMetric.h"
#include "platform/engine/ui/Texture2D.h"
#include "platform/engine/ui/UIRegistry.h"

namespace eng {

namespace {

// The same bytes as the Color32 conversion (clamp, scale by 255, round to nearest even) without a library
// call per channel; anything outside [0, 1] (or NaN) takes the general conversion. Adding 2^23 leaves no
// fraction bits, so the sum is rounded to an integer as nearbyint rounds (the product is its own step,
// never fused with the addition).
Color32 ToColor32(Color c) {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(&c.r);
    const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(v, _mm_setzero_ps()), _mm_cmple_ps(v, _mm_set1_ps(1.0f)));
    if (_mm_movemask_ps(inRange) != 0xF) {
        return static_cast<Color32>(c);
    }
    const __m128 shift = _mm_set1_ps(8388608.0f);
    const __m128 x = _mm_mul_ps(v, _mm_set1_ps(255.0f));
    const __m128i n = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(x, shift), shift));
    const __m128i w = _mm_packs_epi32(n, n);
    const std::uint32_t packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
    Color32 out;
    std::memcpy(&out, &packed, sizeof out);
    return out;
#else
    if (!(c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f &&
          c.a >= 0.0f && c.a <= 1.0f)) {
        return static_cast<Color32>(c);
    }
    constexpr float kShift = 8388608.0f;
    auto byte = [](float v) {
        const float x = v * 255.0f;
        return static_cast<std::uint8_t>(static_cast<int>((x + kShift) - kShift));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
#endif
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
    // Written again before the render its change waits for: only the value moves.
    if (colorStamp_ != 0 && colorStamp_ == registry_->renders) {
        color_ = c;
        return;
    }
    ChangeColor(c);
}

void Graphic::ChangeColor(Color c) {
    Settle();
    if (CanStampColor()) {
        UIRegistry& r = *registry_;
        r.stamped.push_back(this);
        colorStamp_ = r.renders;
        shown_ = color_;
        color_ = c;
        colorDirty_ = true;
        return;
    }
    color_ = c;
    colorDirty_ = true;
    QueueDirty();
}

bool Graphic::CanStampColor() const {
    // The mesh shows color_ now (nothing waits), and the render would recolour it without a rebuild.
    return registered_ && !queuedDirty_ && !dirty_ && !colorDirty_ && ownType_ > 0 && rectMesh_ &&
           meshShape_ == Transform::ShapeVersion();
}

void Graphic::Settle() const {
    if (colorStamp_ != 0 && colorStamp_ != registry_->renders) {
        // Committed by a render since: the colour then is the colour now (any later write settles first).
        colorStamp_ = 0;
        shown_ = color_;
        stale_ = true;
        colorDirty_ = false;
        ++rebuildCount_;
    }
}

void Graphic::DropStamp() {
    Settle();
    if (colorStamp_ != 0) {
        colorStamp_ = 0;
        registry_->stamped.Remove(this, true);
    }
}

void Graphic::Materialize() const {
    if (!stale_) {
        return;
    }
    stale_ = false;
    const Color32 c = ToColor32(shown_);
    for (UIVertex& v : mesh_.verts_) {
        v.color = c;
    }
}

const VertexHelper& Graphic::mesh() const {
    Settle();
    Materialize();
    return mesh_;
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
    DropStamp(); // the rebuild takes the colour too
    dirty_ = true;
    QueueDirty();
}

void Graphic::Enqueue() {
    queuedDirty_ = true;
    registry_->dirty.push_back(this);
}

void Graphic::Rebuild() {
    DropStamp();
    dirty_ = false;
    colorDirty_ = false;
    stale_ = false;
    rectMesh_ = false;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    ++rebuildCount_;
}

bool Graphic::CanRecolor() {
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
    // Nothing that shapes a rectangle changed since the mesh rectangle was last found current.
    return Transform::ShapeVersion() == meshShape_ || SameMeshRect();
}

bool Graphic::SameMeshRect() {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        return false;
    }
    const Rect r = rt->rect();
    if (r.x == meshRect_.x && r.y == meshRect_.y && r.width == meshRect_.width && r.height == meshRect_.height) {
        meshShape_ = Transform::ShapeVersion();
        return true;
    }
    return false;
}

void Graphic::UpdateMesh() {
    if (!dirty_ && CanRecolor()) {
        Recolor();
        return;
    }
    Rebuild();
}

[[gnu::always_inline]] inline void Graphic::Recolor() {
    // Exactly what a rebuild would make: the same quad in the new colour.
    colorDirty_ = false;
    stale_ = false;
    const Color32 c = ToColor32(color_);
    UIVertex* v = mesh_.verts_.data();
    const std::size_t n = mesh_.verts_.size();
    if (n == 4) { // a rectangle: four plain stores
        v[0].color = c;
        v[1].color = c;
        v[2].color = c;
        v[3].color = c;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            v[i].color = c;
        }
    }
    ++rebuildCount_;
}

void Graphic::UpdateQueued(GraphicQueue& queue) {
    // Index walk: a mesh hook may dirty, enable or disable graphics (a removal clears its slot) or change
    // shapes, so after any update that is not a recolour the queue and the shape version are read again; a
    // recolour touches neither, so a run of them walks the queue as it was.
    std::size_t i = 0;
    while (i < queue.size()) {
        const std::uint64_t shape = Transform::ShapeVersion();
        Graphic* const* items = &queue[0];
        const std::size_t n = queue.size();
        for (; i < n; ++i) {
            Graphic* g = items[i];
            if (g == nullptr) {
                continue;
            }
            g->queuedDirty_ = false;
            // A queued graphic carries no stamp (queueing drops it), so the flags are current.
            if (!g->dirty_ && !g->colorDirty_) {
                continue;
            }
            // The common case inline: a rectangle mesh of an own type whose shape inputs did not move.
            if (g->ownType_ > 0 && g->rectMesh_ && !g->dirty_ && shape == g->meshShape_) {
                g->Recolor();
                continue;
            }
            try {
                g->UpdateMesh();
            } catch (...) {
                Host::Current().log().CurrentException();
            }
            ++i;
            break;
        }
    }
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
        meshShape_ = Transform::ShapeVersion();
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
