#pragma once
// Per-host bookkeeping of the toolkit (internal): enabled canvases and graphics in enabling order, the
// render-phase mesh rebuild and the sorting layers. Main thread only.
#include "platform/engine/host/Host.h"
#include <string>
#include <vector>

namespace eng {

class Canvas;
class Graphic;
struct ICanvasElement;

struct UIRegistry : HostExtensionBase {
    explicit UIRegistry(Host& host);
    ~UIRegistry() override;

    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    std::vector<Graphic*> dirty;  // queued for a mesh rebuild
    std::vector<Graphic*> fading; // running cross-fades
    std::vector<std::string> sortingLayers{"Default"};
    bool rebuilding = false;
    std::vector<ICanvasElement*> elements; // canvas-element callbacks requested for this frame
    std::vector<ICanvasElement*> running;  // the ones being called back now
    bool updatingElements = false;
    // This frame's deltas for the toolkit's per-object updates, read once per frame: many per-object reads
    // of the clock chain every object's arithmetic into one long dependency (cleared in the clock phase).
    // Kept widened: a per-object float-to-double conversion would tie each object's arithmetic to the last.
    bool deltasValid = false;
    double gameDelta = 0.0;
    double unscaledDelta = 0.0;

    void AddGraphic(Graphic* g);
    void RemoveGraphic(Graphic* g);
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void UpdateRootCanvases();
    void RebuildDirty();
    void TickFades();
    void RunCanvasElements();
    // Time::deltaTime() (or unscaledDeltaTime()) as it is now, widened exactly to double. Inline: every
    // running tween asks once per frame.
    static double FrameDelta(bool unscaled) {
        const UIRegistry* r = s_live;
        if (r != nullptr && r->deltasValid && !*r->inFixed_) {
            return unscaled ? r->unscaledDelta : r->gameDelta;
        }
        return FrameDeltaSlow(unscaled);
    }

    static UIRegistry& Get();
    static UIRegistry* Find();

private:
    static double FrameDeltaSlow(bool unscaled);
    // The registry of the one live host (one host per process) and that host's fixed-step flag.
    static inline UIRegistry* s_live = nullptr;
    const bool* inFixed_ = nullptr;
};

} // namespace eng
