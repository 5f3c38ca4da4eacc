#pragma once
// Per-host bookkeeping of the toolkit (internal): enabled canvases and graphics in enabling order, the
// render-phase mesh rebuild and the sorting layers. Main thread only.
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/Graphic.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Canvas;
class Graphic;
struct ICanvasElement;

// The render-phase queue of graphics: appending is a store and an increment (growth out of line), since
// every graphic that changes in a frame is appended.
class GraphicQueue {
public:
    GraphicQueue() = default;
    GraphicQueue(const GraphicQueue&) = delete;
    GraphicQueue& operator=(const GraphicQueue&) = delete;

    void push_back(Graphic* g) {
        if (size_ == cap_) [[unlikely]] {
            Grow();
        }
        data_[size_++] = g;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Graphic*& operator[](std::size_t i) { return data_[i]; }
    void clear() { size_ = 0; }
    void reserve(std::size_t n);
    // Clears g's slot (during a walk: the walk's indexes stay) or takes it out.
    void Remove(Graphic* g, bool keepSlots);

private:
    [[gnu::noinline]] void Grow();
    std::unique_ptr<Graphic*[]> data_;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

struct UIRegistry : HostExtensionBase {
    explicit UIRegistry(Host& host);
    ~UIRegistry() override;

    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    GraphicQueue dirty;           // queued for a mesh rebuild
    // Render phases run so far, plus one: a stamped colour change waits for the render that moves it on.
    std::uint64_t renders = 1;
    GraphicQueue stamped;        // graphics stamped with `renders`, walked only when shapes moved since
    std::uint64_t stampedShape = 0; // Transform::ShapeVersion() when the last render ended
    std::vector<Graphic*> fading; // running cross-fades
    std::vector<std::string> sortingLayers{"Default"};
    bool rebuilding = false;
    std::vector<ICanvasElement*> elements; // canvas-element callbacks requested for this frame
    std::vector<ICanvasElement*> running;  // the ones being called back now
    bool updatingElements = false;
    void AddGraphic(Graphic* g);
    void RemoveGraphic(Graphic* g);
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void UpdateRootCanvases();
    void RebuildDirty();
    void CommitStamped();
    void TickFades();
    void RunCanvasElements();
    // Time::deltaTime() (or unscaledDeltaTime()) as it is now, widened exactly to double. Inline: every
    // running tween asks once per frame. The answer is a fixed-address load: the checks only branch, so the
    // tween's arithmetic does not wait on a chain of loads through the registry and the host.
    static double FrameDelta(bool unscaled) {
        if (s_deltasFrame == *s_frameCount && !*s_inFixed) {
            return s_deltas[unscaled ? 1 : 0];
        }
        return FrameDeltaSlow(unscaled);
    }

    static UIRegistry& Get();
    static UIRegistry* Find();

private:
    static double FrameDeltaSlow(bool unscaled);
    // The registry of the one live host (one host per process).
    static inline UIRegistry* s_live = nullptr;
    // This frame's game and unscaled deltas, read once per frame (valid while the live host's frame count is
    // the one they were read in). Kept widened: a per-object float-to-double conversion would tie each
    // object's arithmetic to the last.
    static inline const std::int64_t kNoFrame = -2; // never a cached frame: no live registry
    static inline std::int64_t s_deltasFrame = -1;
    static inline const std::int64_t* s_frameCount = &kNoFrame; // the live host's (set with s_live)
    static inline const bool* s_inFixed = nullptr;                    // the live host's fixed-step flag
    static inline double s_deltas[2] = {};
};

inline void Graphic::Restamp(UIRegistry& r, std::uint64_t now) {
    ++rebuildCount_;
    shown_ = color_;
    stale_ = true;
    colorStamp_ = now;
    r.stamped.push_back(this);
}

inline void Graphic::WriteAlpha(float a) {
    // The steady case inline: a stamped change that its render committed, over shapes that did not move,
    // is counted and stamped again (what SetColor does, without asking what a stamp already proves).
    if (colorStamp_ != 0) {
        UIRegistry& r = *registry_;
        const std::uint64_t now = r.renders;
        if (colorStamp_ == now) {
            color_.a = a;
            return;
        }
        if (meshShape_ == Transform::ShapeVersion()) {
            Restamp(r, now);
            color_.a = a;
            return;
        }
    }
    Color c = color_;
    c.a = a;
    ChangeColor(c);
}

} // namespace eng
