/*
 * Paints splats into control textures shared by groups of targets and fades them in over several
 * frames. Start creates a group's textures with one PaintAnim record per texel and hands them to
 * the targets through SetDatas. Paint leaves the textures alone and only fills in records; Update
 * then moves each active texel a step towards its end colour and applies the texture. Update skips
 * entries not marked through SetDirty, which Paint does not call, so whoever paints has to mark
 * the control texture and the normal texture.
 */
#include "game/battle/render/BattleSplatControllTextures.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

namespace {

// Null at any step gives null, and only a MeshRenderer on the component's own object is
// considered.
eng::Renderer* RendererOf(eng::Component* c) {
    eng::SceneObject* so = c != nullptr ? c->sceneObject() : nullptr;
    return so != nullptr ? so->GetComponent<eng::MeshRenderer>() : nullptr;
}

std::shared_ptr<eng::Material> SharedMaterialOf(eng::Component* c) {
    eng::Renderer* r = RendererOf(c);
    return r != nullptr ? r->sharedMaterial() : nullptr;
}

eng::Color Lerp(const eng::Color& a, const eng::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

PaintAnims Filled(eng::Texture2D& tex, eng::Color c) {
    auto anims = std::make_shared<std::vector<PaintAnim>>();
    anims->reserve(static_cast<std::size_t>(tex.width()) * static_cast<std::size_t>(tex.height()));
    // Rows are the outer loop, so the record of texel (x, y) sits at x + y * width; Update and
    // Paint both rely on that layout.
    for (int y = 0; y < tex.height(); ++y)
        for (int x = 0; x < tex.width(); ++x) {
            tex.SetPixel(x, y, c);
            anims->push_back(PaintAnim{});
        }
    tex.Apply();
    return anims;
}

} // namespace

void BattleSplatControllTextures::Start() {
    for (const ControllTextureInfo& info : controllTexInfos) {
        if (info.controlTargets.empty()) {
            orn::Logger::LogError("no paintable target belong to this controll texture:{0}", info.name);
            continue;
        }
        // The group named "ground" gets no normal texture, and its control texture is also kept in
        // groundPaintTexture_.
        const bool ground = info.name == "ground";
        const int w = std::clamp(info.texXLength, 0, 4096), h = std::clamp(info.texYLength, 0, 4096);
        std::shared_ptr<eng::Texture2D> normal;
        if (!ground) normal = std::make_shared<eng::Texture2D>(w, h, eng::TextureFormat::RGB24, true);
        auto control = std::make_shared<eng::Texture2D>(w, h, eng::TextureFormat::RGB24, true);
        control->wrapMode = eng::TextureWrapMode::Clamp;
        control->filterMode = eng::FilterMode::Trilinear;
        if (ground) groundPaintTexture_ = control;
        PaintAnims anims = Filled(*control, eng::Color(0.5f, 0.5f, 1.0f, 1.0f));
        // The entry and the targets share the same record list, which is how Update sees what
        // Paint writes.
        entries_.push_back({control, Dirty{}, anims});
        PaintAnims normalAnims;
        if (normal) {
            normalAnims = Filled(*normal, eng::Color(0.5f, 0.0f, 0.5f, 1.0f));
            entries_.push_back({normal, Dirty{}, normalAnims});
        }
        // The first target's shared material is the group's reference, because SetDatas puts the
        // mask on the material itself. Targets with another one are logged and left without data.
        const std::shared_ptr<eng::Material> material = SharedMaterialOf(info.controlTargets.front());
        for (BattleSplatable* t : info.controlTargets) {
            if (t == nullptr) continue;
            if (SharedMaterialOf(t) != material) {
                orn::Logger::LogError(
                    "paintable targets with different material can not be in the same group!");
                continue;
            }
            t->SetDatas(control, info.uv2PerMeter, info.paintTime, anims, normal, normalAnims);
        }
    }
}

void BattleSplatControllTextures::Update() {
    for (Entry& e : entries_) {
        if (!e.dirty.dirty || !e.anims) continue;
        const int w = e.tex->width();
        bool running = false;
        std::vector<PaintAnim>& list = *e.anims;
        // Texel (x, y) of index i, kept by stepping instead of dividing.
        int x = -1, y = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // x starts at -1, so index 0 lands on texel 0; with a width of 3, index 3 wraps to (0,
            // 1).
            if (++x == w) {
                x = 0;
                ++y;
            }
            PaintAnim& a = list[i];
            // Zero marks an idle texel.
            if (a.controlInfo == 0) continue;
            running = true;
            const int frames = a.Frames();
            const int done = a.Done() + 1;
            a.controlInfo = PaintAnim::Pack(frames, done, true);
            // Four frames give t = 0.25, 0.5, 0.75 and 1, after which the record goes idle. Zero
            // frames would divide by zero, so the end colour is set in a single step.
            const float t = frames == 0
                                ? 1.0f
                                : eng::Mathf::Clamp01(static_cast<float>(done) / static_cast<float>(frames));
            e.tex->SetPixel(x, y, Lerp(a.start, a.end, t));
            if (done >= frames) a.controlInfo = 0;
        }
        // The dirty mark is dropped only on a pass that finds every record idle, one Update after
        // the last texel has finished; that pass applies nothing.
        if (running)
            e.tex->Apply();
        else
            e.dirty = {false, false};
    }
}

void BattleSplatControllTextures::SetDirty(const eng::Texture2D* tex) {
    for (Entry& e : entries_)
        if (e.tex.get() == tex) e.dirty.dirty = true;
}

// Releases this object's references only; targets that received the textures in SetDatas hold
// their own.
void BattleSplatControllTextures::OnDestroy() {
    entries_.clear();
    groundPaintTexture_.reset();
}

void BattleSplatable::SetDatas(std::shared_ptr<eng::Texture2D> tex, float uv2PerMeter_, float paintTime_,
                               PaintAnims anims, std::shared_ptr<eng::Texture2D> normalTex,
                               PaintAnims normalAnims) {
    controlTex = std::move(tex);
    uv2PerMeter = uv2PerMeter_;
    paintTime = paintTime_;
    paintAnims = std::move(anims);
    controlNormalTex = std::move(normalTex);
    paintNormalAnims = std::move(normalAnims);
    const std::shared_ptr<eng::Material> m = SharedMaterialOf(this);
    // The fields are already set here, so a target without a material can still record paint.
    if (!m) return;
    m->SetTexture("_mask", controlTex.get());
    // Fills the slot only when it is empty, so the first normal texture set on a shared material
    // stays.
    if (controlNormalTex && m->HasProperty("_maskNormal") && m->GetTexture("_maskNormal") == nullptr)
        m->SetTexture("_maskNormal", controlNormalTex.get());
}

// Takes the bounding box of the uv points, widens it by the radius, and visits the texels of an
// ellipse in it. The shape colours act as a brush: red decides whether a texel is painted and how
// fast it fades in, blue sets the blue of the end colour.
void BattleSplatable::Paint(PaintChannel c, std::int32_t, std::span<const eng::Vector2> uvs,
                            float perUVPointPaintR, std::span<const eng::Color> shapeColors,
                            std::int32_t shapeWidth, std::int32_t shapeHeight, bool useAnim,
                            eng::Vector3 paintNormal) {
    if (!controlTex || uvs.empty() || !paintAnims) return;
    // Computed in 64 bits, since a product such as 70000 x 70000 does not fit in 32; the shape
    // must supply at least that many colours.
    const auto cells = orn::CheckedMul<std::int64_t>(shapeWidth, shapeHeight);
    if (shapeWidth <= 0 || shapeHeight <= 0 || !cells ||
        static_cast<std::int64_t>(shapeColors.size()) < *cells) {
        orn::Logger::LogError("bad paint shape:{0}x{1}", shapeWidth, shapeHeight);
        return;
    }
    eng::Vector2 mean;
    float minU = uvs[0].x, maxU = minU, minV = uvs[0].y, maxV = minV;
    for (const eng::Vector2& p : uvs) {
        mean = mean + p;
        minU = std::min(minU, p.x), maxU = std::max(maxU, p.x);
        minV = std::min(minV, p.y), maxV = std::max(maxV, p.y);
    }
    mean = mean * (1.0f / static_cast<float>(uvs.size()));
    float r = perUVPointPaintR * uv2PerMeter;
    if (uvs.size() > 1) r *= 0.5f;
    const int W = controlTex->width(), H = controlTex->height();
    // Saturating keeps far-off uv values within int, and the box is clipped to the texture below.
    const auto cell = [](float v) { return orn::SaturateCast<int>(std::floor(static_cast<double>(v))); };
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    const int cx = cell(mean.x * fw), cy = cell(mean.y * fh);
    int x0 = cell((minU - r) * fw), x1 = cell((maxU + r) * fw);
    int y0 = cell((minV - r) * fh), y1 = cell((maxV + r) * fh);
    const eng::Color paint = c == PaintChannel::G   ? eng::Color(0, 1, 0, 1)
                             : c == PaintChannel::R ? eng::Color(1, 0, 0, 1)
                                                    : eng::Color(0, 0, 0, 1);
    x0 = std::max(0, x0), x1 = std::min(W - 1, x1);
    y0 = std::max(0, y0), y1 = std::min(H - 1, y1);
    const int dx = x1 - x0, dy = y1 - y0;
    const double a = std::floor(dx * 0.5), b = std::floor(dy * 0.5);
    const int size = std::max(dx, dy);
    const eng::Vector3 nn = paintNormal.normalized();
    // Maps normal components from -1..1 to the colour range 0..1: (0, 1, 0) becomes (0.5, 1, 0.5).
    const eng::Color normal((nn.x + 1) / 2, (nn.y + 1) / 2, (nn.z + 1) / 2, 1);
    // After clipping, a box wholly outside the texture has its ends crossed and nothing is
    // painted.
    if (x1 < x0 || y1 < y0) return;
    // The number of frames that paintTime lasts at the current delta: 0.5 s at 1/32 s is 16. A
    // delta of 0 gives infinity, which the clamp turns into MAX_FRAMES, or NaN when paintTime is 0
    // too; NaN has to go first because clamp would pass it through.
    double perFrame = static_cast<double>(paintTime) / static_cast<double>(eng::Time::deltaTime());
    if (!(perFrame >= 0)) perFrame = 0; // NaN
    perFrame = std::clamp(perFrame, 0.0, static_cast<double>(MAX_FRAMES));
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            // On a centre line with a half axis of 0 the term is 0/0: NaN fails the test and the texel stays
            // in.
            const double ex = static_cast<double>(x - cx), ey = static_cast<double>(y - cy);
            // The rim itself is out: on the centre row with cx 50 and a 10, x = 40 gives 1 and is
            // skipped, while x = 41 gives 0.81 and is painted.
            if (ex * ex / (a * a) + ey * ey / (b * b) >= 1) continue;
            int u = 0, v = 0;
            // The box is a single texel, so the middle of the shape is sampled instead of dividing
            // by zero.
            if (size == 0) {
                u = (shapeWidth - 1) / 2;
                v = (shapeHeight - 1) / 2;
            } else {
                // Centres the box in a square of side size, so the shape is not stretched along
                // the shorter axis. With dx 20, dy 10 and a shape 11 high, v runs from 2 to 7
                // rather than 0 to 10.
                u = static_cast<int>(
                    (static_cast<std::int64_t>(shapeWidth - 1) * ((size - dx) / 2 + (x - x0))) / size);
                v = static_cast<int>(
                    (static_cast<std::int64_t>(shapeHeight - 1) * ((size - dy) / 2 + (y - y0))) / size);
            }
            const eng::Color& s =
                shapeColors[static_cast<std::size_t>(u) +
                            static_cast<std::size_t>(v) * static_cast<std::size_t>(shapeWidth)];
            // Red above 0.4 always paints; below that chance decides, which makes the faint parts
            // of a shape ragged.
            if (!(s.r + eng::Random::Range(-0.4f, 0.1f) > 0)) continue;
            const std::size_t i =
                static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
            if (i >= paintAnims->size()) continue;
            PaintAnim& pa = (*paintAnims)[i];
            // Starts from the colour now in the texture, so painting over a running fade continues
            // without a jump.
            pa.start = controlTex->GetPixel(x, y);
            pa.end = eng::Color(paint.r, paint.g, (1 - s.b) / 3, 1);
            // Stronger red arrives sooner: with perFrame 16, red 0.5 takes 8 frames and red 1
            // takes 0, so it shows in full at the next Update of a marked texture.
            const int frames =
                useAnim ? std::clamp(orn::SaturateCast<int>((1.0 - s.r) * perFrame), 0, MAX_FRAMES) : 0;
            pa.controlInfo = PaintAnim::Pack(frames, 0, true);
            if (controlNormalTex && paintNormalAnims && i < paintNormalAnims->size()) {
                PaintAnim& na = (*paintNormalAnims)[i];
                na.start = controlNormalTex->GetPixel(x, y);
                na.end = normal;
                // The same frame count lets colour and normal fade in step.
                na.controlInfo = pa.controlInfo;
            }
        }
    }
}

} // namespace skarn
