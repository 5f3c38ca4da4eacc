/*
 * Keeps a log of render operations in the current host and performs the one pixel effect here,
 * copying a blit's source into its destination. Both ways of blitting copy first and then append
 * through Record, as do callers that draw or clear.
 */
#include "platform/engine/render/Graphics.h"

#include "platform/engine/host/Host.h"
#include "platform/engine/render/Material.h"

namespace eng {

namespace {
struct RenderRecordState : HostExtensionBase {
    // Entries share ownership of their textures, so a logged texture stays alive until the log is
    // cleared.
    std::vector<RenderOp> ops;
};
RenderRecordState& State() {
    return Host::Current().Extension<RenderRecordState>();
}

void Copy(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& dest) {
    // A null end or a blit onto itself copies nothing, yet the caller still records the operation.
    if (source && dest && source != dest) {
        dest->CopyPixelsFrom(*source);
    }
}
} // namespace

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source,
                    const std::shared_ptr<RenderTexture>& dest) {
    Blit(source, dest, nullptr, -1);
}

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& dest,
                    const Material* material, int pass) {
    Copy(source, dest);
    RenderOp op;
    op.effect = material ? material->name() : "copy";
    op.pass = pass;
    op.source = source;
    op.destination = dest;
    Record(std::move(op));
}

void Graphics::BlitAs(const std::string& effect, const std::shared_ptr<RenderTexture>& source,
                      const std::shared_ptr<RenderTexture>& dest) {
    Copy(source, dest);
    RenderOp op;
    op.effect = effect;
    op.source = source;
    op.destination = dest;
    Record(std::move(op));
}

void Graphics::Record(RenderOp op) {
    State().ops.push_back(std::move(op));
}
// Returns the live list, so a later Record may reallocate it and invalidate references to its
// entries.
const std::vector<RenderOp>& Graphics::records() {
    return State().ops;
}
void Graphics::ClearRecords() {
    State().ops.clear();
}

} // namespace eng
