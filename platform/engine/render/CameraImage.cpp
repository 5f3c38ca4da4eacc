/*
 * Adds two hooks to the host's frame: one empties the immediate-mode line record, the other passes
 * each enabled camera's image through the handlers on its object. The hooks are registered when
 * the host extension is constructed, so requesting the extension is what turns the callbacks on.
 * For one camera, the image handlers are collected first and run as a chain over temporary
 * textures; the post-render handlers are collected only afterwards, so they reflect what the chain
 * changed.
 */
#include "platform/engine/render/CameraImage.h"

#include <exception>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/GL.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

struct CameraImageState : HostExtensionBase {
    explicit CameraImageState(Host& host) {
        // Emptying the lines here, not in the render phase, keeps what handlers draw readable
        // after rendering, until this phase next runs.
        host.AddPhaseHook(Phase::Clocks, [] { GL::BeginFrame(); });
        // The list is kept: a steady frame allocates nothing.
        host.AddPhaseHook(Phase::Render, [this] {
            Camera::allCameras(cameras);
            for (Camera* c : cameras) {
                Weak<Camera> cam(c);
                if (cam.Get() != nullptr && cam.Get()->isActiveAndEnabled()) {
                    camera_image::RenderCameraImage(*cam.Get());
                }
            }
        });
    }
    std::vector<Camera*> cameras;
};

// Releases every temporary of one camera image, however the chain ends.
struct Temporaries {
    std::vector<std::shared_ptr<RenderTexture>> taken;
    std::shared_ptr<RenderTexture> Take(int w, int h) {
        // The list keeps its own reference, so reassigning the caller's src or dst cannot lose a
        // texture before it is released.
        taken.push_back(RenderTexture::GetTemporary(w, h, 24, RenderTextureFormat::ARGB32));
        return taken.back();
    }
    ~Temporaries() {
        for (const auto& t : taken) {
            RenderTexture::ReleaseTemporary(t);
        }
    }
};

// Takes a snapshot in component order. The cast to H is a cross-cast, so a component qualifies
// only by deriving from both Behaviour and H. Entries are weak because one handler may destroy
// another before its turn.
template <class H> std::vector<Weak<Behaviour>> EnabledHandlers(const SceneObject& so) {
    std::vector<Weak<Behaviour>> out;
    for (const auto& c : so.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b != nullptr && b->isActiveAndEnabled() && dynamic_cast<H*>(b) != nullptr) {
            out.emplace_back(b);
        }
    }
    return out;
}

template <class Fn> void Contained(Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogError("camera image handler failed");
    }
}

} // namespace

namespace camera_image {

void EnsureRenderPhase() {
    if (Host* h = Host::CurrentOrNull()) {
        h->Extension<CameraImageState>();
    }
}

void RenderCameraImage(Camera& cam) {
    SceneObject* so = cam.sceneObject();
    if (so == nullptr) {
        return;
    }
    // Must be taken before any handler runs: cam is a plain reference and cannot tell that its
    // camera was destroyed.
    Weak<Camera> self(&cam);
    const auto handlers = EnabledHandlers<RenderImageHandler>(*so);
    if (!handlers.empty()) {
        const int w = cam.pixelWidth();
        const int h = cam.pixelHeight();
        // A copy, so the texture outlives the camera or a change of its target during the chain.
        const std::shared_ptr<RenderTexture> target = cam.targetTexture;
        Temporaries temps;
        std::shared_ptr<RenderTexture> src = temps.Take(w, h);
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            Behaviour* b = handlers[i].Get();
            // Checked again because an earlier handler may have disabled or destroyed this one.
            // Skipping leaves src alone, so the next handler reads the last image produced.
            if (b == nullptr || !b->isActiveAndEnabled()) {
                continue;
            }
            const bool last = i + 1 == handlers.size();
            // With three handlers and temporaries t0 to t2, the passes are t0 to t1, t1 to t2,
            // then t2 to target.
            std::shared_ptr<RenderTexture> dst = last ? target : temps.Take(w, h);
            Contained([&] { dynamic_cast<RenderImageHandler*>(b)->OnRenderImage(src, dst); });
            src = dst;
        }
    }
    // The weak reference is tested first, so cam is not touched once its camera is gone.
    if (self.Get() == nullptr || cam.sceneObject() == nullptr) {
        return;
    }
    for (const auto& wb : EnabledHandlers<PostRenderHandler>(*cam.sceneObject())) {
        if (Behaviour* b = wb.Get(); b != nullptr && b->isActiveAndEnabled()) {
            Contained([&] { dynamic_cast<PostRenderHandler*>(b)->OnPostRender(); });
        }
    }
}

} // namespace camera_image

} // namespace eng
