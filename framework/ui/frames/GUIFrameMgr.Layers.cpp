/*
 * Builds the root canvases, the event system and the layers from built-in assets, and keeps each
 * layer's backdrop, blocker and click-out closer in step with the frames on show. Prepare relies
 * on the root canvases being there already, since BuildLayers hangs each layer under one of them.
 * The records in layers_ are the shared state: the open and close code reaches them through Entry
 * and calls RecomputeLayer and RecomputeRenderModes when a frame is shown or has closed.
 * TearDownLayers undoes the build.
 */
#include <algorithm>
#include <set>

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrameMgr.Layers.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/assets/Assets.h"

namespace orn {

namespace {

constexpr const char* CANVAS_OVERLAY_PATH = "orn/uiframework/orn_canvas_screen_overlay";
constexpr const char* CANVAS_CAM_PATH = "orn/uiframework/orn_canvas_screen_cam";
constexpr const char* EVENTSYSTEM_PATH = "orn/uiframework/orn_eventsystem";
constexpr const char* LAYER_PATH = "orn/uiframework/orn_layer";

// Returns null both when the asset is missing and when it is not a scene object; nothing is logged
// here, so the caller reports it.
eng::SceneObject* InstantiateBuiltin(const char* path) {
    auto* original = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(path));
    if (original == nullptr) return nullptr;
    return eng::Instantiate(original);
}

eng::Canvas* MakeRootCanvas(const char* path, const char* name) {
    eng::SceneObject* o = InstantiateBuiltin(path);
    if (o == nullptr) {
        Logger::LogError(std::string("instantiate root canvas failed: ") + path);
        return nullptr;
    }
    o->SetActive(true);
    o->KeepAcrossSceneLoads();
    o->SetName(name);
    auto* canvas = o->GetComponent<eng::Canvas>();
    if (canvas == nullptr) Logger::LogError(std::string("root canvas has no canvas: ") + path);
    return canvas;
}

} // namespace

// Matches by address, and layers_ holds clones of the configured layers, so a pointer to the
// configuration's own layer object finds nothing. The record sits behind a unique pointer and
// keeps its address while layers_ grows; it is gone after TearDownLayers.
GUIFrameMgr::LayerEntry* GUIFrameMgr::Entry(const GUIFrameLayer* layer) const {
    if (layer == nullptr) return nullptr;
    for (const auto& e : layers_) {
        if (e->layer.get() == layer) return e.get();
    }
    return nullptr;
}

// A canvas that could not be made is simply not listed. ScreenOverlayRoot or ScreenCamRoot then
// returns null, and layers of that mode stay without a root parent.
void GUIFrameMgr::CreateRootCanvases() {
    if (eng::Canvas* c = MakeRootCanvas(CANVAS_OVERLAY_PATH, "root_screen_overlay"))
        overlayCanvases_.emplace_back(c);
    if (eng::Canvas* c = MakeRootCanvas(CANVAS_CAM_PATH, "root_screen_cam")) {
        // The manager's own UI camera wins; the game's scene camera is only the fallback, and cam
        // may still be null when there is no app or game manager yet.
        eng::Camera* cam = uiCamera_;
        if (cam == nullptr) {
            App* app = App::Instance();
            if (app != nullptr && app->GetGameMgr() != nullptr)
                cam = app->GetGameMgr()->SceneMgr().Camera().EngineCamera();
        }
        c->SetWorldCamera(cam);
        c->SetPlaneDistance(0.5f);
        camCanvases_.emplace_back(c);
    }
}

void GUIFrameMgr::CreateEventSystem() {
    eng::SceneObject* o = InstantiateBuiltin(EVENTSYSTEM_PATH);
    if (o == nullptr) {
        Logger::LogError("instantiate event system failed");
        return;
    }
    o->SetActive(true);
    o->SetName("orn_eventsystem");
    o->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    o->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    o->KeepAcrossSceneLoads();
    eventSystem_ = o;
}

// The first listed canvas is the root. The reference is weak, so the result is also null once the
// canvas itself is gone.
eng::Canvas* GUIFrameMgr::ScreenOverlayRoot() const {
    return overlayCanvases_.empty() ? nullptr : overlayCanvases_.front().Get();
}

eng::Canvas* GUIFrameMgr::ScreenCamRoot() const {
    return camCanvases_.empty() ? nullptr : camCanvases_.front().Get();
}

eng::SceneObject* GUIFrameMgr::EventSystem() const {
    return eventSystem_.Get();
}

void GUIFrameMgr::SetCanvasesActive(bool active) {
    for (auto* list : {&overlayCanvases_, &camCanvases_}) {
        for (auto& c : *list) {
            if (eng::Canvas* canvas = c.Get()) canvas->sceneObject()->SetActive(active);
        }
    }
}

// Only the address of the configuration is kept, so it must outlive the manager's use of it, which
// ends in Shutdown. The recompute after the build replaces the switches BuildLayers set from the
// layer defaults: with no frame displayed, backdrop, blocker and closer all end up off.
void GUIFrameMgr::Prepare(const GUIFrameLayerConfig& config) {
    layerConfig_ = &config;
    BuildLayers();
    for (auto& e : layers_)
        RecomputeLayer(e->layer.get());
}

void GUIFrameMgr::BuildLayers() {
    auto* original = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(LAYER_PATH));
    if (original == nullptr) {
        Logger::LogError(std::string("load layer asset failed: ") + LAYER_PATH);
        return;
    }
    // Seeded with the layers already built, so a second Prepare adds only new names and reports
    // the known ones as duplicates.
    std::set<std::string, std::less<>> seen;
    for (const auto& e : layers_)
        seen.insert(e->layer->Name());
    for (const auto& settings : layerConfig_->SortLayers()) {
        if (!settings) continue;
        if (!seen.insert(settings->Name()).second) {
            Logger::LogError("duplicate layer:" + settings->Name());
            continue;
        }
        // Made under its root canvas at once: a layer canvas must never act as a root canvas, which would
        // place its rectangle on the screen by itself.
        eng::Canvas* rootCanvas = settings->Mode == GUIRenderMode::ScreenSpaceCamera    ? ScreenCamRoot()
                                  : settings->Mode == GUIRenderMode::ScreenSpaceOverlay ? ScreenOverlayRoot()
                                                                                        : nullptr;
        eng::SceneObject* obj =
            eng::Instantiate(original, rootCanvas ? rootCanvas->sceneObject()->transform() : nullptr, false);
        obj->SetActive(true);
        obj->SetName(settings->Name());
        auto entry = std::make_unique<LayerEntry>();
        // The manager works on its own clone, so the transform written below does not end up in
        // the configuration.
        entry->layer = settings->Clone();
        GUIFrameLayer& layer = *entry->layer;
        entry->object = obj;
        entry->canvas = obj->GetComponent<eng::Canvas>();
        // Doubling leaves a free slot under each layer for its "other" canvas. A layer with Order
        // 3 sorts at 6 and its "other" at 5, which is still above the layer with Order 2 at 4.
        if (eng::Canvas* c = entry->canvas.Get()) c->sortingOrder = 2 * layer.Order;
        layer.LayerTransform = obj->transform();
        ParentLayer(*entry, layer.Mode);
        eng::Transform* other = obj->transform()->Find("other");
        // The helper children are optional. A missing one leaves its weak reference empty, which
        // is why later uses test the reference first.
        if (other != nullptr) {
            if (auto* oc = other->sceneObject()->GetComponent<eng::Canvas>())
                oc->sortingOrder = 2 * layer.Order - 1;
            if (eng::Transform* back = other->Find("back")) entry->back = back->sceneObject();
            if (eng::Transform* blocker = other->Find("blocker")) entry->blocker = blocker->sceneObject();
            if (eng::Transform* closer = other->Find("closer")) {
                entry->closerGraphic = closer->sceneObject()->GetComponent<OrnEmptyRaycast>();
                entry->closerButton = closer->sceneObject()->GetComponent<eng::Button>();
            }
        }
        if (eng::Graphic* g = entry->closerGraphic.Get()) g->SetEnabled(layer.CloseWhenClickOut);
        if (eng::SceneObject* b = entry->back.Get()) b->SetActive(layer.GreyBack);
        if (eng::SceneObject* b = entry->blocker.Get()) b->SetActive(layer.Block);
        if (layer.CloseWhenClickOut) {
            if (eng::Button* button = entry->closerButton.Get()) {
                // The listener keeps the layer's raw address as a lookup key. TearDownLayers
                // removes the listeners before it frees the layers.
                const GUIFrameLayer* key = entry->layer.get();
                button->onClick.AddListener(
                    SafeAction::Wrap<>(this, [this, key] { CloseWhenClickOut(key); }));
            }
        }
        layers_.push_back(std::move(entry));
    }
}

// Modes other than the two screen-space ones, and modes whose root canvas is missing, leave the
// layer where it is.
void GUIFrameMgr::ParentLayer(LayerEntry& e, GUIRenderMode mode) {
    eng::SceneObject* obj = e.object.Get();
    if (obj == nullptr) return;
    eng::Canvas* root = nullptr;
    if (mode == GUIRenderMode::ScreenSpaceCamera) {
        root = ScreenCamRoot();
    } else if (mode == GUIRenderMode::ScreenSpaceOverlay) {
        root = ScreenOverlayRoot();
    }
    if (root == nullptr) return;
    eng::Transform* target = root->sceneObject()->transform();
    // RecomputeRenderModes asks for the same parent again and again; returning here avoids
    // needless reparenting and sorting.
    if (obj->transform()->parent() == target) return;
    obj->transform()->SetParent(target, false);
    // Re-sort under the new parent.
    if (eng::Canvas* c = e.canvas.Get()) c->sortingOrder = c->sortingOrder;
}

// Derives the three switches from scratch out of the frames now on show, so it can be called at
// any time after a change. The switches are assigned, not combined: when several frames of the
// layer are displayed, the last one visited decides.
void GUIFrameMgr::RecomputeLayer(const GUIFrameLayer* layer) {
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return;
    bool back = false;
    bool blocker = false;
    bool closer = false;
    auto visit = [&](const GUIFrame& f) {
        if (f.State() == FrameState::Closed || !f.IsDisplayed()) return;
        const GUIFrameInfoPtr& info = f.FrameInfo();
        // Layers are compared by name here, not by address as in Entry.
        if (!info || info->Layer == nullptr || info->Layer->Name() != layer->Name()) return;
        // The inequality works as an exclusive or: a frame's inverse flag flips the layer's
        // default. With GreyBack true, an inverse flag of true gives no backdrop; with GreyBack
        // false, it gives one.
        back = layer->GreyBack != info->InverseLayerGreyBack;
        blocker = layer->Block != info->InverseLayerBlock;
        closer = layer->CloseWhenClickOut != info->InverseLayerCloseWhenClickOutside;
    };
    for (const auto& [id, f] : frames_)
        visit(*f);
    // A frame can be displayed while it is still queued for registration, so the queue counts too.
    for (const auto& [id, f] : toAddFrames_)
        visit(*f);
    if (eng::SceneObject* o = e->back.Get()) o->SetActive(back);
    if (eng::SceneObject* o = e->blocker.Get()) o->SetActive(blocker);
    if (eng::Graphic* g = e->closerGraphic.Get()) g->SetEnabled(closer);
}

// The first pass finds the highest Order among modal layers whose top frame is displayed, the
// second turns that Order into a name. With displayed modal tops at 2 and 5 it looks for 5. With
// none, the order stays at -1 and the result is empty unless a layer has that Order.
std::string GUIFrameMgr::GetTopDisplayModalLayerName() const {
    std::int32_t order = -1;
    for (const auto& e : layers_) {
        if (e->layer->Modal && GetTopFrameInDisplay(e->layer.get()) != nullptr)
            order = std::max(order, e->layer->Order);
    }
    for (const auto& e : layers_) {
        if (e->layer->Order == order) return e->layer->Name();
    }
    return {};
}

void GUIFrameMgr::RecomputeRenderModes() {
    const std::string top = GetTopDisplayModalLayerName();
    for (auto& e : layers_) {
        // A layer whose two modes are equal has nowhere to move. Of the others, only the top modal
        // layer goes to its TopMode canvas; the rest return to their normal one, which also brings
        // back a layer that has just lost the top.
        if (!e->object.Get() || e->layer->Mode == e->layer->TopMode) continue;
        ParentLayer(*e, e->layer->Name() == top ? e->layer->TopMode : e->layer->Mode);
    }
}

GUIFrameLayer* GUIFrameMgr::GetGUIFrameLayer(std::string_view name) const {
    for (const auto& e : layers_) {
        if (e->layer->Name() == name) return e->layer.get();
    }
    Logger::LogWarning("no layer:" + std::string(name));
    return nullptr;
}

// A miss is silent here, while the lookup by name logs a warning.
GUIFrameLayer* GUIFrameMgr::GetGUIFrameLayer(const eng::Transform* layerTransform) const {
    if (layerTransform == nullptr) return nullptr;
    for (const auto& e : layers_) {
        if (e->layer->LayerTransform == layerTransform) return e->layer.get();
    }
    return nullptr;
}

// The list is a copy, but the layers remain the manager's: the pointers must not be kept past
// TearDownLayers.
std::vector<GUIFrameLayer*> GUIFrameMgr::Layers() const {
    std::vector<GUIFrameLayer*> out;
    for (const auto& e : layers_)
        out.push_back(e->layer.get());
    return out;
}

void GUIFrameMgr::TearDownLayers() {
    for (auto& e : layers_) {
        if (eng::Button* b = e->closerButton.Get()) b->onClick.RemoveAllListeners();
        if (eng::SceneObject* o = e->object.Get()) eng::Destroy(o);
        // The layer is shared and may live on with another holder, so it must not keep pointing at
        // the transform of a destroyed object.
        e->layer->LayerTransform = nullptr;
    }
    layers_.clear();
}

} // namespace orn
