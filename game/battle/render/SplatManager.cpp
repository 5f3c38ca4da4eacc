/*
 * Turns queued paint stamps into texture content. Producers push stamps into one process-wide
 * queue; a manager's Start builds a splat texture, three position textures and a blit material for
 * each target, all stored under the target's index. RenderTextures then fills the position
 * textures, and PaintSplats takes a batch from the queue each frame and blits it into every
 * target's splat texture. Start has to run before painting, and targets must not shrink
 * afterwards, because the loops rely on the count taken there.
 */
#include "game/battle/render/SplatManager.h"

#include "framework/core/log/Logger.h"
#include "game/battle/render/Splat.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/CommandBuffer.h"
#include "platform/engine/render/GL.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

SplatManagerSystem& SplatManagerSystem::instance() {
    static SplatManagerSystem s;
    return s;
}

// With 1024 stamps waiting, the front one goes before the new one is appended, so the size stays
// at 1024. Several drops within one frame log once, because warnedFrame_ remembers the last frame
// that warned.
void SplatManagerSystem::AddSplat(const Splat& s) {
    if (splats.size() >= MAX_QUEUED) {
        splats.pop_front();
        if (const int f = eng::Time::frameCount(); f != warnedFrame_) {
            warnedFrame_ = f;
            orn::Logger::LogWarning("splat queue full, oldest dropped:{0}", MAX_QUEUED);
        }
    }
    splats.push_back(s);
}

namespace {

// Leaves the new texture active, so the caller has to save the active one first and set it back
// afterwards.
std::shared_ptr<eng::RenderTexture> Cleared(int w, int h, eng::Color c) {
    auto rt = std::make_shared<eng::RenderTexture>(w, h, 0, eng::RenderTextureFormat::ARGB32);
    rt->Create();
    eng::RenderTexture::SetActive(rt);
    eng::GL::Clear(true, true, c);
    return rt;
}

// A short list gives null instead of an out-of-range read: with one shape, index 1 is null.
eng::Object* Shape(const std::vector<std::shared_ptr<eng::Object>>& shapes, std::size_t i) {
    return i < shapes.size() ? shapes[i].get() : nullptr;
}

} // namespace

void SplatManager::Start() {
    targetsCount = static_cast<std::int32_t>(targets.size());
    SplatManagerSystem& sys = SplatManagerSystem::instance();
    // Published on the shared queue object, so code that knows only the queue can read the grid; a
    // manager that starts later overwrites it.
    sys.splatsX = splatsX;
    sys.splatsY = splatsY;
    const eng::Color clear(0, 0, 0, 0);
    const eng::Color red(1, 0, 0, 1);
    const auto previous = eng::RenderTexture::active();
    for (std::int32_t i = 0; i < targetsCount; ++i) {
        auto m = std::make_shared<eng::Material>(splatBlitShader);
        splatBlitMaterials.push_back(m);
        splatTexs.push_back(Cleared(sizeX, sizeY, clear));
        // Texels that the unwrap passes do not cover keep this value: 1 in the red channel, 0 in
        // green and blue.
        worldPosXTexs.push_back(Cleared(sizeX, sizeY, red));
        worldPosYTexs.push_back(Cleared(sizeX, sizeY, red));
        worldPosZTexs.push_back(Cleared(sizeX, sizeY, red));
        m->SetTexture("_ShapeTex0", Shape(splatShapes, 0));
        m->SetTexture("_ShapeTex1", Shape(splatShapes, 1));
        m->SetTexture("_SplatTex", splatTexs.back().get());
        m->SetTexture("_WorldPosXTex", worldPosXTexs.back().get());
        m->SetTexture("_WorldPosYTex", worldPosYTexs.back().get());
        m->SetTexture("_WorldPosZTex", worldPosZTexs.back().get());
    }
    eng::RenderTexture::SetActive(previous);
    eng::Shader::SetGlobalVector("_SplatTexSize",
                                 eng::Vector4(static_cast<float>(sizeX), static_cast<float>(sizeY), 0, 0));

    eng::SceneObject* camObj = eng::SceneObject::Create("rtCameraObject");
    camObj->transform()->SetPosition({0, 0, 0});
    rtCamera = camObj->AddComponent<eng::Camera>();
    rtCamera->clearFlags = eng::CameraClearFlags::SolidColor;
    rtCamera->backgroundColor = clear;
    rtCamera->orthographic = true;
    rtCamera->nearClipPlane = 0;
    rtCamera->farClipPlane = 1;
    rtCamera->orthographicSize = 1;
    rtCamera->SetAspect(1);
    // Disabled, so the engine does not draw it every frame; RenderTextures calls Render by hand.
    rtCamera->SetEnabled(false);
    RenderTextures();
}

// Records the draws of all targets into one command buffer and runs it with a single manual camera
// render. Positions are those at the time of this call, so a target that moves later keeps its old
// ones in the textures.
void SplatManager::RenderTextures() {
    if (rtCamera == nullptr) return;
    // The layer lookup of "Nothing" finds no layer (-1), which as a mask is every layer.
    rtCamera->cullingMask = static_cast<std::uint32_t>(eng::LayerMask::NameToLayer("Nothing"));
    auto unwrap = std::make_shared<eng::Material>(worldPosUnwrap);
    auto cb = std::make_shared<eng::CommandBuffer>();
    for (std::int32_t i = 0; i < targetsCount; ++i) {
        eng::Renderer* r = targets[static_cast<std::size_t>(i)];
        if (r == nullptr) continue;
        // One draw per material slot covers each submesh; shader passes 0, 1 and 2 go to the x, y
        // and z textures.
        const int subs = static_cast<int>(r->sharedMaterials().size());
        for (int j = 0; j < subs; ++j) {
            const auto at = static_cast<std::size_t>(i);
            cb->SetRenderTarget(worldPosXTexs[at]);
            cb->DrawRenderer(r, unwrap, j, 0);
            cb->SetRenderTarget(worldPosYTexs[at]);
            cb->DrawRenderer(r, unwrap, j, 1);
            cb->SetRenderTarget(worldPosZTexs[at]);
            cb->DrawRenderer(r, unwrap, j, 2);
        }
    }
    rtCamera->AddCommandBuffer(eng::CameraEvent::AfterEverything, cb);
    rtCamera->Render();
}

// With 25 stamps queued, three frames take 10, 10 and 5. The queue is shared, so with two managers
// a stamp is drawn only by the one that took it.
void SplatManager::PaintSplats() {
    auto& queue = SplatManagerSystem::instance().splats;
    if (queue.empty()) return;
    int n = 0;
    while (!queue.empty() && n < MAX_SPLAT) {
        // A reference into the queue: the fields must be copied out before pop_front ends the
        // element's life.
        const Splat& s = queue.front();
        const auto at = static_cast<std::size_t>(n);
        SplatMatrixArray[at] = s.splatMatrix;
        SplatScaleBiasArray[at] = s.scaleBias;
        SplatChannelMaskArray[at] = s.channelMask;
        SplatFill[at] = s.fill;
        ShapeTexIndex[at] = s.shapeTexIndex;
        queue.pop_front();
        ++n;
    }
    for (std::int32_t i = 0; i < targetsCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        eng::Material& m = *splatBlitMaterials[at];
        m.SetMatrixArray("_SplatMatrix", SplatMatrixArray);
        m.SetVectorArray("_SplatScaleBias", SplatScaleBiasArray);
        m.SetVectorArray("_SplatChannelMask", SplatChannelMaskArray);
        m.SetFloatArray("_SplatFill", SplatFill);
        m.SetFloatArray("_ShapeTexIndex", ShapeTexIndex);
        // The arrays are handed over at full length and keep older values past n, so this count
        // tells how many entries belong to the current batch.
        m.SetInt("_TotalSplats", n);
        m.SetTexture("_LastSplatTex", splatTexs[at].get());
        eng::Graphics::Blit(nullptr, splatTexs[at], &m, 0);
        // A null target still gets its blit but has no materials to update.
        if (eng::Renderer* r = targets[at])
            for (const auto& own : r->materials())
                if (own) own->SetTexture("_SplatTex", splatTexs[at].get());
    }
}

void SplatManager::OnRemoeNoise(const orn::Event&) {
    for (eng::Renderer* r : targets)
        if (r != nullptr)
            for (const auto& m : r->materials())
                if (m) m->SetFloat("_noisePower", 0);
}

void SplatManager::OnDestroy() {
    // Frees the texture storage now instead of when the last shared pointer goes. Stamps still
    // queued are left for another manager.
    for (auto* list : {&splatTexs, &worldPosXTexs, &worldPosYTexs, &worldPosZTexs})
        for (const auto& rt : *list)
            if (rt) rt->Release();
}

} // namespace skarn
