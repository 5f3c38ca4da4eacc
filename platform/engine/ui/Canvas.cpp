/*
 * Places root canvases on the screen or before a camera, and resolves what nested canvases and
 * groups take from the objects above them. The setters, OnEnable and LateUpdate lead to
 * UpdateRoot, which writes the rect transform through Place. CanvasScaler works out a factor and
 * hands it to SetScaleFactor, which places the canvas again. Canvas queries climb with Canvas::Of,
 * while the group queries share the walk in GroupsAllow. A global version counter tells holders of
 * a cached interaction answer when to ask again.
 */
#include "platform/engine/ui/Canvas.h"

#include <cmath>
#include <typeinfo>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/UIRegistry.h"

namespace eng {

namespace {

// Writes only on change, so a steady frame neither invalidates world caches nor relayouts.
void Place(RectTransform* rt, Vector2 size, Quaternion rot, float scale, Vector3 pos) {
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta(size);
    // Compared exactly, with no tolerance: a tiny change is still written, and only an identical
    // value skips the setter.
    Quaternion r = rt->rotation();
    if (r.x != rot.x || r.y != rot.y || r.z != rot.z || r.w != rot.w) {
        rt->SetRotation(rot);
    }
    Vector3 ls = rt->localScale();
    if (ls.x != scale || ls.y != scale || ls.z != scale) {
        rt->SetLocalScale({scale, scale, scale});
    }
    Vector3 p = rt->position();
    if (p.x != pos.x || p.y != pos.y || p.z != pos.z) {
        rt->SetPosition(pos);
    }
}

} // namespace

// An id is the name's position in the list, so ids stay valid only while layers are appended and
// not removed or reordered.
int SortingLayer::NameToID(std::string_view name) {
    auto& layers = UIRegistry::Get().sortingLayers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SortingLayer::Add(std::string_view name) {
    // Looking the name up first keeps names unique. With only "Default" at index 0, the first new
    // name gets id 1 and adding it again returns 1.
    int id = NameToID(name);
    if (id >= 0) {
        return id;
    }
    auto& layers = UIRegistry::Get().sortingLayers;
    layers.emplace_back(name);
    return static_cast<int>(layers.size()) - 1;
}

// A known id is its own sort value, because the list is in registration order. An unknown one,
// such as the -1 from NameToID, sorts with layer 0.
int SortingLayer::GetLayerValueFromID(int id) {
    auto& layers = UIRegistry::Get().sortingLayers;
    return id >= 0 && id < static_cast<int>(layers.size()) ? id : 0;
}

std::string SortingLayer::IDToName(int id) {
    auto& layers = UIRegistry::Get().sortingLayers;
    return id >= 0 && id < static_cast<int>(layers.size()) ? layers[static_cast<std::size_t>(id)]
                                                           : std::string();
}

// The search includes `obj` itself. A disabled canvas is passed over, so objects below it resolve
// to the next enabled one further up.
Canvas* Canvas::Of(const SceneObject* obj) {
    for (const SceneObject* o = obj; o != nullptr; o = o->ParentObject()) {
        for (const auto& c : o->components()) {
            if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv != nullptr && cv->enabled()) {
                return cv;
            }
        }
    }
    return nullptr;
}

Canvas* Canvas::parentCanvas() const {
    SceneObject* so = sceneObject();
    // Starts one object higher, since Of would otherwise find this canvas itself. A canvas without
    // an object or an enabled canvas above it therefore counts as a root.
    return so ? Of(so->ParentObject()) : nullptr;
}

bool Canvas::isRootCanvas() const {
    return parentCanvas() == nullptr;
}

Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) {
        c = p;
    }
    return c;
}

// Climbs one canvas at a time until an override or the root. Under a root of order 5, a nested
// canvas of order 9 reports 5, or 9 once it overrides sorting.
int Canvas::effectiveSortingOrder() const {
    if (overrideSorting) {
        return sortingOrder;
    }
    Canvas* p = parentCanvas();
    return p ? p->effectiveSortingOrder() : sortingOrder;
}

int Canvas::effectiveSortingLayerID() const {
    if (overrideSorting) {
        return sortingLayerID;
    }
    Canvas* p = parentCanvas();
    return p ? p->effectiveSortingLayerID() : sortingLayerID;
}

RenderMode Canvas::effectiveRenderMode() const {
    const Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) {
        c = p;
    }
    // Agrees with UpdateRoot, which places a camera canvas without a camera in screen pixels.
    if (c->renderMode_ == RenderMode::ScreenSpaceCamera && c->camera_.Get() == nullptr) {
        return RenderMode::ScreenSpaceOverlay;
    }
    return c->renderMode_;
}

Camera* Canvas::eventCamera() const {
    const Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) {
        c = p;
    }
    if (c->renderMode_ == RenderMode::ScreenSpaceOverlay) {
        return nullptr;
    }
    // Only world canvases fall back to the main camera. A screen-camera canvas without one returns
    // null below, the same answer as for an overlay.
    if (c->renderMode_ == RenderMode::WorldSpace && c->camera_.Get() == nullptr) {
        return Camera::main();
    }
    return c->camera_.Get();
}

RectTransform* Canvas::rectTransform() const {
    Transform* t = sceneObject() != nullptr ? sceneObject()->transform() : nullptr;
    // Most canvases sit on exactly a RectTransform: a type check is far cheaper than the general cast.
    if (t != nullptr && typeid(*t) == typeid(RectTransform)) {
        return static_cast<RectTransform*>(t);
    }
    // Reached for classes derived from RectTransform, for plain transforms and for null; the last
    // two give null.
    return dynamic_cast<RectTransform*>(t);
}

void Canvas::SetRenderMode(RenderMode m) {
    renderMode_ = m;
    UpdateRoot();
}

void Canvas::SetWorldCamera(Camera* c) {
    camera_ = c;
    UpdateRoot();
}

void Canvas::SetPlaneDistance(float d) {
    planeDistance_ = d;
    UpdateRoot();
}

void Canvas::SetScaleFactor(float s) {
    // UpdateRoot divides by the factor, so zero, negative and NaN values are ignored and the
    // previous factor stays.
    if (s > 0.0f) {
        scaleFactor_ = s;
        UpdateRoot();
    }
}

void Canvas::UpdateRoot() {
    RectTransform* rt = rectTransform();
    if (rt == nullptr || renderMode_ == RenderMode::WorldSpace) {
        return;
    }
    // An object at the top of its tree has no canvas above it: the walk up is for the others.
    if (rt->parent() != nullptr && !isRootCanvas()) {
        return;
    }
    // Null covers both overlay mode and camera mode with no camera, so both take the screen-pixel
    // branch.
    Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? camera_.Get() : nullptr;
    const float s = scaleFactor_;
    if (cam == nullptr) {
        const HostImpl& host = CurrentImpl(); // Screen::width() and height() without two lookups each
        const int sw = host.screenW;
        const int sh = host.screenH;
        const std::uint64_t shape = Transform::ShapeVersion();
        // All inputs and the resulting pose must match. Comparing the pose version too means a
        // transform moved by other code is put back.
        if (placed_.rt == rt && placed_.pose == rt->poseVersion() && placed_.shape == shape &&
            placed_.width == sw && placed_.height == sh && placed_.scale == s) {
            return;
        }
        const float w = static_cast<float>(sw);
        const float h = static_cast<float>(sh);
        // The size shrinks by the factor that the scale restores: 1920 x 1080 at factor 2 gives a
        // 960 x 540 rectangle scaled by 2 and centred at (960, 540).
        Place(rt, {w / s, h / s}, Quaternion::identity(), s, {w * 0.5f, h * 0.5f, 0});
        (void)rt->localToWorldMatrix(); // a read leaves the pose current, so the next change moves its version
        // The versions are read again after Place, since placing may move them; values taken
        // earlier could make the next call miss.
        placed_ = {rt, rt->poseVersion(), Transform::ShapeVersion(), sw, sh, s};
        return;
    }
    // The record describes camera-less placements only. Clearing it forces a full placement if the
    // camera later goes away.
    placed_ = {};
    Rect pr = cam->pixelRect();
    const float d = planeDistance_;
    // Height of the camera's view in world units. In perspective it grows with distance: a 60
    // degree field of view at distance 100 shows about 115.5 units.
    float worldHeight = cam->orthographic ? 2.0f * cam->orthographicSize
                                          : 2.0f * d * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float k = pr.height > 0.0f ? worldHeight / pr.height : 1.0f; // world units per pixel
    Transform* ct = cam->transform();
    // Height pr.height / s times scale k * s is worldHeight, so the canvas fills the view at any
    // scale factor.
    Place(rt, {pr.width / s, pr.height / s}, ct->rotation(), k * s, ct->position() + ct->forward() * d);
}

void Canvas::OnEnable() {
    UIRegistry::Get().AddCanvas(this);
    UpdateRoot();
}

void Canvas::OnDisable() {
    // Unlike Get in OnEnable, Find may return null here, and then there is no list to leave.
    if (auto* r = UIRegistry::Find()) {
        r->RemoveCanvas(this);
    }
}

void Canvas::LateUpdate() {
    // Catches changes that go through no setter of this class, such as a resized screen or a moved
    // camera.
    UpdateRoot();
}

float CanvasScaler::ComputeScale(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        return scaleFactor;
    }
    // The ratios below need positive sizes for their logarithms, so unusable sizes give the
    // neutral scale 1.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f) {
        return 1.0f;
    }
    const float lw = std::log2(w / referenceResolution.x);
    const float lh = std::log2(h / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes doubling and halving cancel out. For 1600 x 300 against 800 x 600,
    // lw is 1 and lh is -1; a match of 0.5 gives 2^0 = 1, where averaging 2 and 0.5 would give
    // 1.25.
    return std::exp2(lw + (lh - lw) * m);
}

void CanvasScaler::Apply() {
    Canvas* c = GetComponent<Canvas>();
    // A nested canvas is not placed by UpdateRoot, so only a root takes a factor from its scaler.
    if (c == nullptr || !c->isRootCanvas()) {
        return;
    }
    float w = static_cast<float>(Screen::width());
    float h = static_cast<float>(Screen::height());
    if (c->renderMode() == RenderMode::ScreenSpaceCamera && c->worldCamera() != nullptr) {
        Rect pr = c->worldCamera()->pixelRect();
        w = pr.width;
        h = pr.height;
    }
    float s = ComputeScale(w, h);
    // Runs each frame, so an unchanged factor must not trigger another placement.
    if (s != c->scaleFactor()) {
        c->SetScaleFactor(s);
    }
}

void CanvasScaler::OnEnable() {
    Apply();
}
void CanvasScaler::Update() {
    Apply();
}

namespace {

// Visits enabled groups from `obj` upward and returns false at the first one `pred` refuses. With
// no groups the answer is true.
template <class Pred> bool GroupsAllow(const SceneObject* obj, Pred pred) {
    for (const SceneObject* o = obj; o != nullptr; o = o->ParentObject()) {
        bool stop = false;
        for (const auto& c : o->components()) {
            // Every selectable asks each frame and groups are rare: an exact type test costs far less than
            // a cast that walks each component's bases (CanvasGroup is final).
            const Component& comp = *c;
            if (typeid(comp) != typeid(CanvasGroup)) {
                continue;
            }
            const auto* g = static_cast<const CanvasGroup*>(&comp);
            if (!g->enabled()) {
                continue;
            }
            if (!pred(*g)) {
                return false;
            }
            // Only noted here and acted on after the loop, so other groups on the same object
            // still count before the walk ends.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) {
            break;
        }
    }
    return true;
}

} // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject* obj) {
    float a = 1.0f;
    // The predicate never refuses, so the walk serves to multiply: two nested groups at 0.5 give
    // 0.25, and no group gives 1.
    GroupsAllow(obj, [&a](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject* obj) {
    return GroupsAllow(obj, [](const CanvasGroup& g) { return g.interactable; });
}

bool CanvasGroup::AllowsInteraction(const SceneObject* obj, Cache& cache) {
    const std::uint64_t parents = Transform::ParentVersion();
    // s_version starts at 1 and counts up, so a fresh or copied cache, with groups at 0, misses on
    // its first use. The parent version covers reparenting, which changes the groups above without
    // touching any group.
    if (cache.groups != s_version || cache.parents != parents) {
        cache.allows = AllowsInteraction(obj);
        cache.groups = s_version;
        cache.parents = parents;
    }
    return cache.allows;
}

GroupFlag& GroupFlag::operator=(bool v) {
    // Writing the value already held leaves the version alone, so repeated assignments each frame
    // do not discard cached answers.
    if (v != v_) {
        v_ = v;
        CanvasGroup::Changed();
    }
    return *this;
}

CanvasGroup::CanvasGroup(const CanvasGroup& o)
    : Behaviour(o), alpha(o.alpha), interactable(o.interactable), blocksRaycasts(o.blocksRaycasts),
      ignoreParentGroups(o.ignoreParentGroups) {
    // Copy-constructing the flags bypasses GroupFlag::operator=, so the version has to be moved
    // explicitly.
    Changed();
}

CanvasGroup::~CanvasGroup() {
    // Cached answers may rest on this group and must be worked out again once it is gone.
    Changed();
}

bool CanvasGroup::AllowsRaycasts(const SceneObject* obj) {
    return GroupsAllow(obj, [](const CanvasGroup& g) { return g.blocksRaycasts; });
}

Canvas* Raycaster::canvas() const {
    return GetComponent<Canvas>();
}

} // namespace eng
