/*
 * Records render commands as values and replays them in order into the Graphics record. The
 * recording methods only append, so no texture or renderer is touched until Execute, which can
 * replay the same list many times. Execute carries a current target from command to command, and
 * clears, draws and blits without a destination use it.
 */
#include "platform/engine/render/CommandBuffer.h"

#include "platform/engine/render/Graphics.h"

namespace eng {

// A null target is stored as it is and resolved in Execute, so the buffer follows whichever camera
// target it is run with.
void CommandBuffer::SetRenderTarget(std::shared_ptr<RenderTexture> target) {
    Command c;
    c.kind = Command::Kind::SetTarget;
    c.target = std::move(target);
    commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor) {
    (void)clearDepth;
    Command c;
    c.kind = Command::Kind::ClearTarget;
    c.clearColor = clearColor;
    c.color = backgroundColor;
    commands_.push_back(std::move(c));
}

void CommandBuffer::DrawRenderer(Renderer* renderer, std::shared_ptr<Material> material, int submesh,
                                 int pass) {
    Command c;
    c.kind = Command::Kind::Draw;
    // Weak, so a recorded draw does not keep its renderer alive.
    c.renderer = Weak<Renderer>(renderer);
    c.material = std::move(material);
    c.submesh = submesh;
    c.pass = pass;
    commands_.push_back(std::move(c));
}

void CommandBuffer::Blit(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> dest,
                         std::shared_ptr<Material> material, int pass) {
    Command c;
    c.kind = Command::Kind::Blit;
    c.source = std::move(source);
    c.target = std::move(dest);
    c.material = std::move(material);
    c.pass = pass;
    commands_.push_back(std::move(c));
}

void CommandBuffer::Execute(const std::shared_ptr<RenderTexture>& cameraTarget) const {
    ++executes_;
    // Local to the run: a target set by the last command does not carry over into the next
    // Execute.
    std::shared_ptr<RenderTexture> target = cameraTarget;
    for (const Command& c : commands_) {
        switch (c.kind) {
        case Command::Kind::SetTarget:
            target = c.target ? c.target : cameraTarget;
            break;
        case Command::Kind::ClearTarget: {
            // Pixels change only for a colour clear on a texture. A clear of the screen or without
            // colour is still recorded below.
            if (c.clearColor && target) {
                target->Clear(c.color);
            }
            RenderOp op;
            op.kind = RenderOp::Kind::Clear;
            op.effect = "clear";
            op.destination = target;
            Graphics::Record(std::move(op));
            break;
        }
        case Command::Kind::Draw: {
            Renderer* r = c.renderer.Get();
            // Drops this draw alone; the current target and later commands are unaffected.
            if (r == nullptr) {
                break;
            }
            RenderOp op;
            op.kind = RenderOp::Kind::Draw;
            op.effect = c.material ? c.material->name() : std::string();
            op.pass = c.pass;
            op.destination = target;
            op.renderer = r;
            op.submesh = c.submesh;
            Graphics::Record(std::move(op));
            break;
        }
        case Command::Kind::Blit:
            // The destination applies to this blit only. After SetRenderTarget(A), a blit to B
            // followed by a blit to null writes B and then A.
            Graphics::Blit(c.source, c.target ? c.target : target, c.material.get(), c.pass);
            break;
        }
    }
}

} // namespace eng
