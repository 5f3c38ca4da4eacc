/*
 * Finds the graphics under a screen point and turns simulated pointer input into handler calls.
 * RaycastAll collects and sorts the hits, and PointerSim keeps the top one in its event data,
 * which Down, Move and Up share and pass to handlers. Down picks the press and drag targets, Move
 * updates hover and drives the drag, and Up settles click and drag end, doing nothing without a
 * press. The current EventSystem holds the selection that Down may clear and that Submit and
 * Cancel address. Handlers can destroy objects, so many targets are held weakly and fetched again
 * between calls.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/UIRegistry.h"

namespace eng {

namespace {

// Kept per host as an extension, so each host has its own current event system.
struct EventSystems : HostExtensionBase {
    std::vector<EventSystem*> enabled; // most recent last
};

// First sort key of the hits: a lower rank is in front, so overlay canvases beat camera canvases,
// which beat world canvases.
int ModeRank(RenderMode m) {
    switch (m) {
    case RenderMode::ScreenSpaceOverlay:
        return 0;
    case RenderMode::ScreenSpaceCamera:
        return 1;
    default:
        return 2;
    }
}

// Scene order, then root index, then sibling indices: later in hierarchy compares greater.
void HierarchyKey(const Transform* t, std::vector<int>& key) {
    key.clear();
    for (const Transform* p = t; p != nullptr; p = p->parent()) {
        key.push_back(p->GetSiblingIndex());
    }
    const Transform* root = t;
    while (root->parent() != nullptr) {
        root = root->parent();
    }
    int sceneIndex = 0;
    if (root->sceneObject() != nullptr && root->sceneObject()->scene() != nullptr) {
        auto scenes = Host::Current().Scenes();
        auto it = std::find(scenes.begin(), scenes.end(), root->sceneObject()->scene());
        // A scene missing from the host's list gets an index past the last one; an object without
        // a scene keeps 0.
        sceneIndex = static_cast<int>(it - scenes.begin());
    }
    key.push_back(sceneIndex);
    // Indices were gathered from the leaf up and must be compared from the scene down. For child 2
    // of root 1 in scene 0, {2, 1, 0} becomes {0, 1, 2}. A parent's key is a prefix of its
    // child's, so the child compares greater.
    std::reverse(key.begin(), key.end());
}

bool HasEnabledRaycaster(const Canvas* c) {
    SceneObject* so = c->sceneObject();
    if (so == nullptr) {
        return false;
    }
    for (const auto& comp : so->components()) {
        auto* r = dynamic_cast<Raycaster*>(comp.get());
        // A raycaster that is present but disabled or inactive does not open the canvas to hit
        // tests.
        if (r != nullptr && r->isActiveAndEnabled()) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace ExecuteEvents::detail {

// Swallows failures of the logging itself: the function is noexcept, so an exception leaving it
// would end the program.
void ReportHandlerException() noexcept {
    try {
        if (Host* h = Host::CurrentOrNull()) {
            h->log().CurrentException();
        }
    } catch (...) {
    }
}

// Behaviours have an enabled state of their own; other components are live as long as their object
// is active in the hierarchy.
bool IsLiveHandler(const Component* c) {
    if (auto* b = dynamic_cast<const Behaviour*>(c)) {
        return b->isActiveAndEnabled();
    }
    return c->sceneObject() != nullptr && c->sceneObject()->activeInHierarchy();
}

} // namespace ExecuteEvents::detail

const Camera* PointerEvent::pressEventCamera() const {
    const Canvas* c = pressCanvas.Get();
    // Null stands for a missing press canvas as well as for an overlay canvas, so a caller cannot
    // tell the two apart from this result.
    return c ? c->eventCamera() : nullptr;
}

const Camera* PointerEvent::enterEventCamera() const {
    const Canvas* c = enterCanvas.Get();
    return c ? c->eventCamera() : nullptr;
}

EventSystem* EventSystem::current() {
    auto& l = Host::Current().Extension<EventSystems>().enabled;
    // The most recently enabled system wins. When it is disabled, the one enabled before it takes
    // over again.
    return l.empty() ? nullptr : l.back();
}

void EventSystem::OnEnable() {
    Host::Current().Extension<EventSystems>().enabled.push_back(this);
}

void EventSystem::OnDisable() {
    if (Host* h = Host::CurrentOrNull()) {
        if (auto* ext = h->FindExtension<EventSystems>()) {
            // Removes this system wherever it stands in the list, since systems need not be
            // disabled in reverse order. A missing host or extension leaves nothing to do.
            std::erase(ext->enabled, this);
        }
    }
}

void EventSystem::SetSelectedGameObject(SceneObject* obj) {
    // A handler that tries to change the selection from within OnDeselect or OnSelect is ignored,
    // which prevents endless recursion.
    if (selecting_) {
        return;
    }
    if (obj == selected_.Get()) {
        return;
    }
    selecting_ = true;
    BaseEventData e;
    // The old object hears of the change while it is still the selected one; the new one is stored
    // before its OnSelect runs.
    if (SceneObject* old = selected_.Get()) {
        ExecuteEvents::Execute<IDeselectHandler>(old, e, &IDeselectHandler::OnDeselect);
    }
    selected_ = obj;
    if (obj != nullptr) {
        BaseEventData s;
        ExecuteEvents::Execute<ISelectHandler>(obj, s, &ISelectHandler::OnSelect);
    }
    selecting_ = false;
}

void EventSystem::RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out) const {
    out.clear();
    UIRegistry& reg = UIRegistry::Get();
    // Canvases are placed first, so the test uses the current screen size and camera rather than
    // last frame's rectangles.
    reg.UpdateRootCanvases();
    struct Hit {
        RaycastResult r;
        std::vector<int> key;
    };
    std::vector<Hit> hits;
    for (Graphic* g : reg.graphics) {
        if (!g->raycastTarget || !g->isActiveAndEnabled()) {
            continue;
        }
        Canvas* c = g->canvas();
        RectTransform* rt = g->rectTransform();
        // Graphics need a canvas with an active raycaster. These checks and the group walk come
        // before the geometry, so excluded graphics cost no projection.
        if (c == nullptr || rt == nullptr || !HasEnabledRaycaster(c)) {
            continue;
        }
        if (!CanvasGroup::AllowsRaycasts(g->sceneObject())) {
            continue;
        }
        const Camera* cam = c->eventCamera();
        Vector3 world;
        // Fails when the point cannot be projected onto the rectangle's plane; such a graphic is
        // skipped.
        if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, screenPosition, cam, world)) {
            continue;
        }
        Vector3 local = rt->InverseTransformPoint(world);
        // The rectangle is tested in the graphic's own space, so rotation and scale are accounted
        // for. The graphic's Raycast then has the last word and can refuse a point inside the
        // rectangle.
        if (!rt->rect().Contains({local.x, local.y}) || !g->Raycast(screenPosition, cam)) {
            continue;
        }
        Hit h;
        h.r.gameObject = g->sceneObject();
        h.r.graphic = g;
        h.r.canvas = c;
        h.r.renderModeRank = ModeRank(c->effectiveRenderMode());
        h.r.sortingLayer = SortingLayer::GetLayerValueFromID(c->effectiveSortingLayerID());
        h.r.sortingOrder = c->effectiveSortingOrder();
        h.r.worldPosition = world;
        h.r.screenPosition = screenPosition;
        HierarchyKey(g->transform(), h.key);
        hits.push_back(std::move(h));
    }
    // Front-most hits come first: render mode ascending, then layer, order and hierarchy key
    // descending. Within one mode and layer, order 5 precedes order 3; on a tie, key {0, 1, 2}
    // precedes {0, 1}, so a child beats its parent. Full ties keep registry order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.r.renderModeRank != b.r.renderModeRank) {
            return a.r.renderModeRank < b.r.renderModeRank;
        }
        if (a.r.sortingLayer != b.r.sortingLayer) {
            return a.r.sortingLayer > b.r.sortingLayer;
        }
        if (a.r.sortingOrder != b.r.sortingOrder) {
            return a.r.sortingOrder > b.r.sortingOrder;
        }
        return a.key > b.key;
    });
    for (auto& h : hits) {
        out.push_back(h.r);
    }
}

RaycastResult EventSystem::RaycastTop(Vector2 screenPosition) const {
    std::vector<RaycastResult> all;
    RaycastAll(screenPosition, all);
    return all.empty() ? RaycastResult{} : all.front();
}

// ---- PointerSim ----

namespace {

// An object counts as its own ancestor; a null `b` gives false.
bool IsAncestorOrSelf(const SceneObject* a, const SceneObject* b) {
    for (const SceneObject* o = b; o != nullptr; o = o->ParentObject()) {
        if (o == a) {
            return true;
        }
    }
    return false;
}

} // namespace

void PointerSim::Raycast(Vector2 position) {
    EventSystem* es = EventSystem::current();
    // Without an event system the result is empty, so hover and press see no target.
    data_.pointerCurrentRaycast = es ? es->RaycastTop(position) : RaycastResult{};
    data_.enterCanvas = data_.pointerCurrentRaycast.canvas;
}

void PointerSim::Hover(SceneObject* target) {
    SceneObject* old = data_.pointerEnter.Get();
    // Moving within the same object sends nothing. Two nulls go on, because a destroyed target can
    // leave ancestors in the hovered list that still need their exit.
    if (target == old && target != nullptr) {
        return;
    }
    if (target == nullptr || old == nullptr) {
        // Exit the whole chain.
        auto hovered = data_.hovered;
        // Iterates over a copy, since an exit handler may change the hovered list. Weak entries
        // whose object is gone are skipped.
        for (auto it = hovered.rbegin(); it != hovered.rend(); ++it) {
            if (SceneObject* h = it->Get()) {
                ExecuteEvents::Execute<IPointerExitHandler>(h, data_, &IPointerExitHandler::OnPointerExit);
            }
        }
        data_.hovered.clear();
        data_.pointerEnter = nullptr;
        if (target == nullptr) {
            return;
        }
    }
    // The lowest common ancestor keeps its hover; below it, old objects exit and new ones enter.
    SceneObject* common = nullptr;
    // With C and D both children of B, moving from C to D finds B: C exits, D enters and B hears
    // nothing. Without a shared ancestor, the whole old chain exits.
    if (SceneObject* o = data_.pointerEnter.Get()) {
        for (SceneObject* p = o; p != nullptr; p = p->ParentObject()) {
            if (IsAncestorOrSelf(p, target)) {
                common = p;
                break;
            }
        }
        for (SceneObject* p = o; p != nullptr && p != common; p = p->ParentObject()) {
            ExecuteEvents::Execute<IPointerExitHandler>(p, data_, &IPointerExitHandler::OnPointerExit);
            std::erase_if(data_.hovered, [p](const Weak<SceneObject>& w) { return w.Raw() == p; });
        }
    }
    data_.pointerEnter = target;
    std::vector<SceneObject*> entering;
    for (SceneObject* p = target; p != nullptr && p != common; p = p->ParentObject()) {
        entering.push_back(p);
    }
    // The hovered list and pointerEnter are complete before the first enter handler runs, so
    // handlers see the final state.
    for (SceneObject* p : entering) {
        data_.hovered.emplace_back(p);
    }
    // Held weakly because an enter handler may destroy an object that is still waiting for its
    // turn.
    std::vector<Weak<SceneObject>> snap(entering.begin(), entering.end());
    for (const auto& w : snap) {
        if (SceneObject* p = w.Get()) {
            ExecuteEvents::Execute<IPointerEnterHandler>(p, data_, &IPointerEnterHandler::OnPointerEnter);
        }
    }
}

void PointerSim::Down(Vector2 position, int button) {
    // A second press without a release first ends the earlier one at its last position, so its
    // handlers still get their up and end-drag calls.
    if (pressed_) {
        Up(data_.position);
    }
    data_.button = button;
    // Needs the old position, so it comes before the assignment below.
    data_.delta = position - data_.position;
    data_.position = position;
    Raycast(position);
    SceneObject* go = data_.pointerCurrentRaycast.gameObject;
    Hover(go);

    // Per-press state is reset before any press handler runs, so nothing carries over from the
    // previous press.
    data_.used = false;
    data_.eligibleForClick = true;
    data_.dragging = false;
    data_.useDragThreshold = true;
    data_.pressPosition = position;
    data_.pointerPressRaycast = data_.pointerCurrentRaycast;
    data_.pressCanvas = data_.pointerCurrentRaycast.canvas;
    pressed_ = true;

    // A press elsewhere drops the selection unless the press lands on the selected selectable.
    if (EventSystem* es = EventSystem::current()) {
        SceneObject* sel = ExecuteEvents::GetEventHandler<ISelectHandler>(go);
        if (sel != es->currentSelectedGameObject()) {
            es->SetSelectedGameObject(nullptr);
        }
    }

    // The down handler may destroy the pressed object; later steps ask this reference rather than
    // use the raw pointer.
    Weak<SceneObject> wgo(go);
    SceneObject* press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(go, data_, &IPointerDownHandler::OnPointerDown);
    // An object that handles clicks but not presses still becomes the press target; without this,
    // Up would find nothing to click.
    if (press == nullptr) {
        press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(wgo.Get());
    }
    data_.pointerPress = press;
    data_.rawPointerPress = wgo.Get();
    data_.clickCount = 1;

    // Looked up separately from the press target, so a button inside a draggable parent can take
    // the press while the parent takes the drag.
    SceneObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(wgo.Get());
    data_.pointerDrag = drag;
    if (drag != nullptr) {
        // Runs before any movement is judged, so a handler that clears useDragThreshold here makes
        // the drag start on the first Move.
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, data_, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
}

void PointerSim::Move(Vector2 position) {
    data_.delta = position - data_.position;
    data_.position = position;
    Raycast(position);
    Hover(data_.pointerCurrentRaycast.gameObject);
    // Hover is tracked with or without a press; dragging needs one.
    if (!pressed_) {
        return;
    }
    SceneObject* drag = data_.pointerDrag.Get();
    if (drag == nullptr) {
        return;
    }
    if (!data_.dragging) {
        EventSystem* es = EventSystem::current();
        float threshold =
            es ? static_cast<float>(es->pixelDragThreshold) : EventSystem::DEFAULT_DRAG_THRESHOLD;
        // Measured from the press position, not the last move, so small steps add up. With a
        // threshold of 10, an offset of (6, 8) has length 10 and starts the drag.
        if (data_.useDragThreshold && (position - data_.pressPosition).magnitude() < threshold) {
            return;
        }
        ExecuteEvents::Execute<IBeginDragHandler>(drag, data_, &IBeginDragHandler::OnBeginDrag);
        data_.dragging = true;
        SceneObject* press = data_.pointerPress.Get();
        // When the drag belongs to another object, the pressed one is released early and loses its
        // click. If both are the same object, the press stays and may still click on release.
        if (press != nullptr && press != data_.pointerDrag.Get()) {
            ExecuteEvents::Execute<IPointerUpHandler>(press, data_, &IPointerUpHandler::OnPointerUp);
            data_.eligibleForClick = false;
            data_.pointerPress = nullptr;
            data_.rawPointerPress = nullptr;
        }
    }
    // Fetched again because the handlers above may have destroyed the target. The move that starts
    // a drag also sends its first OnDrag.
    if (SceneObject* d = data_.pointerDrag.Get()) {
        ExecuteEvents::Execute<IDragHandler>(d, data_, &IDragHandler::OnDrag);
    }
}

void PointerSim::Up(Vector2 position) {
    if (!pressed_) {
        return;
    }
    if (position != data_.position) {
        // A release at a new position counts as a move first, so it can still start or continue a
        // drag before the release is handled.
        Move(position);
    } else {
        Raycast(position); // the press's hit may have been destroyed since
    }
    SceneObject* current = data_.pointerCurrentRaycast.gameObject;
    Weak<SceneObject> wcur(current);
    if (SceneObject* press = data_.pointerPress.Get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(press, data_, &IPointerUpHandler::OnPointerUp);
    }
    // The click handler is looked up at the release point, after the up handler has run. A click
    // needs it to be the pressed object, so pressing one button and releasing over another clicks
    // neither.
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(wcur.Get());
    SceneObject* press = data_.pointerPress.Get();
    if (press != nullptr && press == clickHandler && data_.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(press, data_, &IPointerClickHandler::OnPointerClick);
    }
    // The end of the drag comes after up and click, while `dragging` is still true for the
    // handlers.
    if (data_.dragging) {
        if (SceneObject* d = data_.pointerDrag.Get()) {
            ExecuteEvents::Execute<IEndDragHandler>(d, data_, &IEndDragHandler::OnEndDrag);
        }
    }
    data_.eligibleForClick = false;
    data_.pointerPress = nullptr;
    data_.rawPointerPress = nullptr;
    data_.pointerDrag = nullptr;
    data_.dragging = false;
    pressed_ = false;
}

void PointerSim::Submit() {
    EventSystem* es = EventSystem::current();
    if (es == nullptr || es->currentSelectedGameObject() == nullptr) {
        return;
    }
    BaseEventData e;
    // Sent to the selected object alone, with no search up its parents.
    ExecuteEvents::Execute<ISubmitHandler>(es->currentSelectedGameObject(), e, &ISubmitHandler::OnSubmit);
}

void PointerSim::Cancel() {
    EventSystem* es = EventSystem::current();
    if (es == nullptr || es->currentSelectedGameObject() == nullptr) {
        return;
    }
    BaseEventData e;
    ExecuteEvents::Execute<ICancelHandler>(es->currentSelectedGameObject(), e, &ICancelHandler::OnCancel);
}

void PointerSim::Leave() {
    // Ends hovering only: a press or drag in progress stays until Up.
    Hover(nullptr);
}

} // namespace eng
