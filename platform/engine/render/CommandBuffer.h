#pragma once
// Recorded draw-command lists. A buffer attached to a camera at an event point (Camera::AddCommandBuffer)
// runs, in event then attachment order, each time that camera renders (Camera::Render); its draws go to the
// render record with their material, pass and target.
// - Main thread only. Held by std::shared_ptr. A renderer destroyed before the buffer runs is skipped.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Renderer.h"

namespace eng {

enum class CameraEvent : int {
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeForwardOpaque = 4,
    AfterForwardOpaque = 5,
    BeforeSkybox = 8,
    AfterSkybox = 9,
    BeforeForwardAlpha = 10,
    AfterForwardAlpha = 11,
    BeforeImageEffects = 12,
    AfterImageEffects = 13,
    AfterEverything = 14,
};

class CommandBuffer {
public:
    std::string name;

    // Null: the camera's own target.
    void SetRenderTarget(std::shared_ptr<RenderTexture> target);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor);
    void DrawRenderer(Renderer* renderer, std::shared_ptr<Material> material, int submesh = 0, int pass = -1);
    void Blit(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> dest,
              std::shared_ptr<Material> material = nullptr, int pass = -1);
    void Clear() { commands_.clear(); }
    int sizeInCommands() const { return static_cast<int>(commands_.size()); }

    // Runs the commands with `cameraTarget` as the default target.
    void Execute(const std::shared_ptr<RenderTexture>& cameraTarget) const;
    int executeCount() const { return executes_; }

private:
    struct Command {
        enum class Kind { SetTarget, ClearTarget, Draw, Blit } kind = Kind::SetTarget;
        std::shared_ptr<RenderTexture> target; // SetTarget; Blit destination
        std::shared_ptr<RenderTexture> source; // Blit
        Weak<Renderer> renderer;
        std::shared_ptr<Material> material;
        int submesh = 0;
        int pass = -1;
        bool clearColor = false;
        Color color;
    };
    std::vector<Command> commands_;
    mutable int executes_ = 0;
};

} // namespace eng
