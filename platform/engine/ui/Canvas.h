#pragma once
// Canvases and their companions: Canvas, CanvasScaler, CanvasGroup and Raycaster.
// - Main thread only. A root canvas (no enabled canvas above it) places its rect transform: overlay (0) in
//   screen pixels, screen-camera (1) in front of its camera at planeDistance filling the camera's view (no
//   camera: as overlay), world (2) left alone. It does so when enabled, when a setting changes, in the late
//   phase of each frame and before every hit test.
// - Sorting: a root canvas or one with overrideSorting uses its own sorting layer and order; a nested canvas
//   inherits them from the canvas above.
// - CanvasScaler sets the canvas scale factor: constant (scaleFactor) or with screen size,
//   scale = 2^lerp(log2(w / rw), log2(h / rh), matchWidthOrHeight).
// - CanvasGroup multiplies alpha down the tree; interactable and blocksRaycasts off hold for the subtree;
//   ignoreParentGroups stops the walk at this group.
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/RectTransform.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Named sorting layers of the host; "Default" (id 0, value 0) always exists. Values follow registration.
class SortingLayer {
public:
    static int NameToID(std::string_view name); // -1 when unknown
    static int Add(std::string_view name);      // its id (existing names keep theirs)
    static int GetLayerValueFromID(int id);     // 0 for an unknown id
    static std::string IDToName(int id);
};

class Canvas : public Behaviour {
public:
    int sortingLayerID = 0;
    int sortingOrder = 0;
    bool overrideSorting = false;

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m);
    Camera* worldCamera() const { return camera_.Get(); }
    void SetWorldCamera(Camera* c);
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d);
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float s);

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The canvas above this one (enabled, on a parent object), or null.
    Canvas* parentCanvas() const;
    int effectiveSortingOrder() const;
    int effectiveSortingLayerID() const;
    // The render mode that decides hit order: a nested canvas reports its root's.
    RenderMode effectiveRenderMode() const;
    // The camera through which screen points reach this canvas (null for overlay).
    Camera* eventCamera() const;
    RectTransform* rectTransform() const;

    // Places the root rect transform now.
    void UpdateRoot();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void VisitRefs(RefVisitor& v) override { v(camera_); }

    // The nearest enabled canvas at or above `obj`, or null.
    static Canvas* Of(const SceneObject* obj);

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> camera_;
    float planeDistance_ = 100.0f;
    float scaleFactor_ = 1.0f;
    // What the last camera-less placement was made for: the same inputs over an unmoved rect transform
    // (its pose and every rectangle input unchanged) need no new placement.
    struct Placed {
        const RectTransform* rt = nullptr;
        std::uint32_t pose = 0;
        std::uint64_t shape = 0;
        int width = 0;
        int height = 0;
        float scale = 0.0f;
    };
    Placed placed_;
};

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;

    // The scale factor for a screen of w x h under the current settings.
    float ComputeScale(float w, float h) const;
    // Applies the scale to the canvas on this object now (screen size of the canvas' camera or the screen).
    void Apply();

    void OnEnable() override;
    void Update() override;
};

// A group's switch: written like a bool, and each write moves CanvasGroup::StateVersion().
class GroupFlag {
public:
    GroupFlag(bool v) : v_(v) {} // NOLINT: assigned and read as a bool
    GroupFlag& operator=(bool v);
    operator bool() const { return v_; } // NOLINT

private:
    bool v_;
};

class CanvasGroup final : public Behaviour {
public:
    CanvasGroup() { Changed(); }
    CanvasGroup(const CanvasGroup& o);
    ~CanvasGroup() override;

    float alpha = 1.0f;
    GroupFlag interactable = true;
    GroupFlag blocksRaycasts = true;
    GroupFlag ignoreParentGroups = false;

    // An answer of AllowsInteraction kept by its asker; a copy starts empty (it belongs to another object).
    struct Cache {
        Cache() = default;
        Cache(const Cache&) {}
        Cache& operator=(const Cache&) {
            groups = 0;
            return *this;
        }
        std::uint64_t groups = 0, parents = 0;
        bool allows = true;
    };
    // Moves whenever a group is made, freed, enabled, disabled or switched.
    static std::uint64_t StateVersion() { return s_version; }
    static void Changed() { ++s_version; }

    // Product of group alphas from `obj` up (enabled groups on active objects).
    static float EffectiveAlpha(const SceneObject* obj);
    // False when an enabled group at or above `obj` is not interactable.
    static bool AllowsInteraction(const SceneObject* obj);
    // The same, answered from `cache` until a group or a parent changed (buttons ask every frame).
    static bool AllowsInteraction(const SceneObject* obj, Cache& cache);
    // False when an enabled group at or above `obj` blocks no raycasts.
    static bool AllowsRaycasts(const SceneObject* obj);

    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

private:
    static inline std::uint64_t s_version = 1; // main thread only, like the groups
};

// Marks a canvas as a target of pointer hit tests.
class Raycaster : public Behaviour {
public:
    bool ignoreReversedGraphics = false;
    Canvas* canvas() const;
};

} // namespace eng
