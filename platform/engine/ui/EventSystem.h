#pragma once
// Pointer and selection events: the event system, event data, handler interfaces, dispatch and hit tests.
// - Main thread only. Handlers are components implementing the interfaces below; an event goes to every
//   enabled handler on one object, or (Hierarchy) to the first object up the chain that has one.
// - Dispatch walks a snapshot of weak handles and checks each before the call, so a handler may destroy
//   anything; an escaping exception is caught and logged.
// - Hit order: overlay, then screen-camera, then world canvases; then sorting layer, then effective sorting
//   order (higher first); then the later object in hierarchy order. Candidates are active, enabled graphics
//   with raycastTarget on, containing the point, whose nearest canvas has an enabled Raycaster, with no
//   group above them blocking raycasts.
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include <vector>

namespace eng {

class Canvas;
class EventSystem;
class Graphic;

struct RaycastResult {
    SceneObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int renderModeRank = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
};

struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
};

struct PointerEvent : BaseEventData {
    int pointerId = -1;
    int button = 0; // 0 left, 1 right, 2 middle
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Weak<SceneObject> pointerEnter;
    Weak<SceneObject> pointerPress;
    Weak<SceneObject> rawPointerPress;
    Weak<SceneObject> pointerDrag;
    std::vector<Weak<SceneObject>> hovered;
    // The canvases of the two raycasts, held weakly (the results' raw pointers are valid only when made).
    Weak<Canvas> pressCanvas;
    Weak<Canvas> enterCanvas;

    // The camera of the canvas under the press (null for overlay or when that canvas is gone).
    const class Camera* pressEventCamera() const;
    const class Camera* enterEventCamera() const;
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEvent& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEvent& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEvent& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEvent& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEvent& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEvent& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEvent& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEvent& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEvent& e) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& e) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& e) = 0;
};
struct ISubmitHandler {
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(BaseEventData& e) = 0;
};
struct ICancelHandler {
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(BaseEventData& e) = 0;
};

namespace ExecuteEvents {

namespace detail {
void ReportHandlerException() noexcept;
bool IsLiveHandler(const Component* c);
} // namespace detail

// True when `obj` has an enabled component implementing H.
template <class H> bool CanHandle(const SceneObject* obj) {
    if (obj == nullptr || !obj->activeInHierarchy()) {
        return false;
    }
    for (const auto& c : obj->components()) {
        if (dynamic_cast<H*>(c.get()) != nullptr && detail::IsLiveHandler(c.get())) {
            return true;
        }
    }
    return false;
}

// The first object from `obj` up its parents that handles H, or null.
template <class H> SceneObject* GetEventHandler(SceneObject* obj) {
    for (SceneObject* o = obj; o != nullptr; o = o->ParentObject()) {
        if (CanHandle<H>(o)) {
            return o;
        }
    }
    return nullptr;
}

// Calls `fn` on every enabled H of `obj`; true when at least one ran.
template <class H, class E> bool Execute(SceneObject* obj, E& e, void (H::*fn)(E&)) {
    if (!CanHandle<H>(obj)) {
        return false;
    }
    std::vector<Weak<Component>> snap;
    for (const auto& c : obj->components()) {
        if (dynamic_cast<H*>(c.get()) != nullptr) {
            snap.emplace_back(c.get());
        }
    }
    bool any = false;
    for (const auto& w : snap) {
        Component* c = w.Get();
        if (c == nullptr || !detail::IsLiveHandler(c)) {
            continue;
        }
        any = true;
        try {
            (dynamic_cast<H*>(c)->*fn)(e);
        } catch (...) {
            detail::ReportHandlerException();
        }
    }
    return any;
}

// Execute on the first handler up the chain; gives the object that handled it, or null.
template <class H, class E> SceneObject* ExecuteHierarchy(SceneObject* obj, E& e, void (H::*fn)(E&)) {
    SceneObject* target = GetEventHandler<H>(obj);
    if (target != nullptr) {
        Execute<H>(target, e, fn);
    }
    return target;
}

} // namespace ExecuteEvents

class EventSystem : public Behaviour {
public:
    static constexpr int DEFAULT_DRAG_THRESHOLD = 10;

    int pixelDragThreshold = DEFAULT_DRAG_THRESHOLD;
    bool sendNavigationEvents = true;

    // The most recently enabled event system, or null.
    static EventSystem* current();

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    // Deselect goes to the old object, then Select to the new one; re-entrant calls are ignored.
    void SetSelectedGameObject(SceneObject* obj);
    bool alreadySelecting() const { return selecting_; }

    // Every hit at the screen point, best first.
    void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out) const;
    RaycastResult RaycastTop(Vector2 screenPosition) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Weak<SceneObject> selected_;
    bool selecting_ = false;
};

// Drives one pointer (and submit/cancel) through the current event system, at once.
class PointerSim {
public:
    explicit PointerSim(int pointerId = -1) { data_.pointerId = pointerId; }

    void Down(Vector2 position, int button = 0);
    void Move(Vector2 position);
    void Up(Vector2 position);
    void Up() { Up(data_.position); }
    // Press and release at one point.
    void Click(Vector2 position) {
        Down(position);
        Up(position);
    }
    // Submit or cancel to the selected object.
    void Submit();
    void Cancel();
    // Sends exit to every hovered object (a finger lifts away).
    void Leave();

    bool pressed() const { return pressed_; }
    const PointerEvent& data() const { return data_; }

private:
    void Hover(SceneObject* target);
    void Raycast(Vector2 position);
    PointerEvent data_;
    bool pressed_ = false;
};

} // namespace eng
