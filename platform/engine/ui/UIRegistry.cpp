#include "platform/engine/ui/UIRegistry.h"

#include <algorithm>

#include "platform/engine/host/HostImpl.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasElement.h"
#include "platform/engine/ui/Graphic.h"

namespace eng {

void GraphicQueue::reserve(std::size_t n) {
    if (n <= cap_) {
        return;
    }
    auto next = std::make_unique<Graphic*[]>(n);
    std::copy(data_.get(), data_.get() + size_, next.get());
    data_ = std::move(next);
    cap_ = n;
}

void GraphicQueue::Grow() {
    reserve(cap_ * 2 + 16);
}

void GraphicQueue::Remove(Graphic* g, bool keepSlots) {
    Graphic** end = data_.get() + size_;
    if (keepSlots) {
        std::replace(data_.get(), end, g, static_cast<Graphic*>(nullptr));
    } else {
        size_ = static_cast<std::size_t>(std::remove(data_.get(), end, g) - data_.get());
    }
}

UIRegistry::UIRegistry(Host& host) {
    s_live = this;
    s_inFixed = &host.impl().inFixed;
    s_frameCount = &host.impl().frameCount;
    s_deltasFrame = -1;
    canvases.reserve(16);
    graphics.reserve(256);
    dirty.reserve(256);
    stamped.reserve(256);
    fading.reserve(64);
    // Most frames have no fade, no element callback and no queued rebuild: the checks stay in the hooks.
    host.AddPhaseHook(Phase::Update, [this] {
        if (!fading.empty()) {
            TickFades();
        }
    });
    elements.reserve(16);
    host.AddPhaseHook(Phase::Render, [this] {
        if (!elements.empty()) {
            RunCanvasElements();
        }
        if (!dirty.empty()) {
            RebuildDirty();
        }
        CommitStamped();
    });
}

namespace {
// The registry of the host last asked for: graphics ask every frame, and the host's list is a linear search.
// A registry forgets itself here when it goes, so a later host at the same address finds its own.
Host* g_lastHost = nullptr;
UIRegistry* g_lastRegistry = nullptr;
} // namespace

UIRegistry::~UIRegistry() {
    // Graphics still listed (made during host teardown) no longer point here.
    for (Graphic* g : graphics) {
        g->Settle();
        g->colorStamp_ = 0;
        g->registered_ = false;
        g->registry_ = nullptr;
        g->queuedDirty_ = false;
        g->queuedFade_ = false;
    }
    if (g_lastRegistry == this) {
        g_lastHost = nullptr;
        g_lastRegistry = nullptr;
    }
    if (s_live == this) {
        s_live = nullptr;
        s_deltasFrame = -1;
        s_frameCount = &kNoFrame;
    }
}

UIRegistry& UIRegistry::Get() {
    Host& h = Host::Current();
    if (&h == g_lastHost) {
        return *g_lastRegistry;
    }
    UIRegistry& r = h.Extension<UIRegistry>();
    g_lastHost = &h;
    g_lastRegistry = &r;
    return r;
}

double UIRegistry::FrameDeltaSlow(bool unscaled) {
    Host& h = Host::Current();
    // Inside a fixed step the game delta is the fixed step: not cached.
    if (!unscaled && h.impl().inFixed) {
        return Time::deltaTime();
    }
    UIRegistry& r = &h == g_lastHost ? *g_lastRegistry : Get();
    const double game = Time::deltaTime();
    const double real = Time::unscaledDeltaTime();
    if (&r == s_live) {
        // The deltas change only when a frame's clocks advance.
        s_deltas[0] = game;
        s_deltas[1] = real;
        s_deltasFrame = h.impl().inFixed ? -1 : h.impl().frameCount;
    }
    return unscaled ? real : game;
}

UIRegistry* UIRegistry::Find() {
    Host* h = Host::CurrentOrNull();
    return h ? h->FindExtension<UIRegistry>() : nullptr;
}

void UIRegistry::AddGraphic(Graphic* g) {
    graphics.push_back(g);
}

void UIRegistry::RemoveGraphic(Graphic* g) {
    auto it = std::find(graphics.begin(), graphics.end(), g);
    if (it != graphics.end()) {
        graphics.erase(it);
    }
    // A committed change counts; a pending one is not rendered (as a queued one would not be).
    g->Settle();
    if (g->colorStamp_ != 0) {
        stamped.Remove(g, true);
        g->colorStamp_ = 0;
    }
    if (g->queuedDirty_) {
        // During the rebuild walk a slot is cleared instead, so no queued graphic is skipped.
        dirty.Remove(g, rebuilding);
        g->queuedDirty_ = false;
    }
    if (g->queuedFade_) {
        std::erase(fading, g);
        g->queuedFade_ = false;
    }
}

void UIRegistry::AddCanvas(Canvas* c) {
    canvases.push_back(c);
}

void UIRegistry::RemoveCanvas(Canvas* c) {
    auto it = std::find(canvases.begin(), canvases.end(), c);
    if (it != canvases.end()) {
        canvases.erase(it);
    }
}

void UIRegistry::UpdateRootCanvases() {
    for (Canvas* c : canvases) {
        if (c->isRootCanvas()) {
            c->UpdateRoot();
        }
    }
}

void UIRegistry::RebuildDirty() {
    // Mesh hooks may stamp colour changes here: the render commits them after this walk.
    rebuilding = true;
    Graphic::UpdateQueued(dirty);
    dirty.clear();
    rebuilding = false;
}

void UIRegistry::CommitStamped() {
    // Every stamp was made over the shapes as they were then; when they moved since the last render ended,
    // each stamped change is updated as a queued one would be (the rectangle checked, recoloured or rebuilt).
    if (!stamped.empty() && Transform::ShapeVersion() != stampedShape) {
        for (std::size_t i = 0; i < stamped.size(); ++i) {
            Graphic* g = stamped[i];
            if (g == nullptr || g->colorStamp_ != renders) {
                continue;
            }
            g->colorStamp_ = 0;
            try {
                g->UpdateMesh();
            } catch (...) {
                Host::Current().log().CurrentException();
            }
        }
    }
    stamped.clear();
    stampedShape = Transform::ShapeVersion();
    ++renders;
}

void UIRegistry::RunCanvasElements() {
    if (elements.empty()) {
        return;
    }
    // Requests made from inside the callbacks land in the emptied list and wait for the next frame.
    running.clear();
    running.swap(elements);
    updatingElements = true;
    auto each = [this](auto&& fn) {
        for (std::size_t i = 0; i < running.size(); ++i) {
            ICanvasElement*& e = running[i];
            if (e == nullptr) {
                continue;
            }
            try {
                if (e->IsDestroyed()) {
                    e = nullptr;
                    continue;
                }
                fn(*e);
            } catch (...) {
                Host::Current().log().CurrentException();
            }
        }
    };
    each([](ICanvasElement& e) { e.Rebuild(CanvasUpdate::Layout); });
    each([](ICanvasElement& e) { e.Rebuild(CanvasUpdate::PreRender); });
    each([](ICanvasElement& e) { e.LayoutComplete(); });
    each([](ICanvasElement& e) { e.GraphicUpdateComplete(); });
    running.clear();
    updatingElements = false;
}

bool CanvasUpdateRegistry::IsRebuildingLayout() {
    auto* r = UIRegistry::Find();
    return r != nullptr && r->updatingElements;
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element) {
    auto& r = UIRegistry::Get();
    if (element != nullptr && std::find(r.elements.begin(), r.elements.end(), element) == r.elements.end()) {
        r.elements.push_back(element);
    }
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element) {
    if (auto* r = UIRegistry::Find()) {
        std::erase(r->elements, element);
        std::replace(r->running.begin(), r->running.end(), element, static_cast<ICanvasElement*>(nullptr));
    }
}

void UIRegistry::TickFades() {
    if (fading.empty()) {
        return;
    }
    for (std::size_t i = 0; i < fading.size(); ++i) {
        fading[i]->TickFade();
    }
    std::erase_if(fading, [](Graphic* g) {
        if (g->fading_) {
            return false;
        }
        g->queuedFade_ = false;
        return true;
    });
}

} // namespace eng
