/*
 * Turns immediate-mode calls into a list of finished lines held by the current host. Vertices
 * between Begin and End are paired, and each second vertex stores a line with the colour and
 * material name current at that moment. Colour and material persist across Begin, End and frames
 * until set again; BeginFrame drops only the lines.
 */
#include "platform/engine/render/GL.h"

#include "platform/engine/host/Host.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/Material.h"

namespace eng {

namespace {
struct GLState : HostExtensionBase {
    std::vector<GL::Line> lines;
    int mode = 0;
    bool open = false;
    bool havePending = false;
    Vector3 pending;
    eng::Color color{1, 1, 1, 1};
    // Held as a name, not a pointer, so stored lines stay readable after the material is
    // destroyed.
    std::string material;
    int depth = 0;
};
GLState& State() {
    return Host::Current().Extension<GLState>();
}
} // namespace

void GL::Begin(int mode) {
    auto& s = State();
    s.mode = mode;
    s.open = true;
    s.havePending = false;
}

void GL::Color(eng::Color c) {
    State().color = c;
}

// Vertices A, B, C between Begin(LINES) and End give one line, A to B; C stays pending until End
// discards it.
void GL::Vertex3(float x, float y, float z) {
    auto& s = State();
    if (!s.open || s.mode != LINES) {
        return;
    }
    const Vector3 v{x, y, z};
    if (!s.havePending) {
        s.pending = v;
        s.havePending = true;
        return;
    }
    s.lines.push_back(Line{s.pending, v, s.color, s.material});
    s.havePending = false;
}

void GL::End() {
    auto& s = State();
    s.open = false;
    s.havePending = false;
}

void GL::PushMatrix() {
    ++State().depth;
}
void GL::PopMatrix() {
    auto& s = State();
    // Only the nesting depth is tracked, and an unmatched pop leaves it at zero.
    if (s.depth > 0) {
        --s.depth;
    }
}
void GL::LoadOrtho() {}

void GL::Clear(bool clearDepth, bool clearColor, eng::Color backgroundColor, float depth) {
    (void)clearDepth;
    (void)depth;
    auto target = RenderTexture::active();
    if (clearColor && target) {
        target->Clear(backgroundColor);
    }
    RenderOp op;
    op.kind = RenderOp::Kind::Clear;
    op.effect = "clear";
    op.destination = std::move(target);
    Graphics::Record(std::move(op));
}

const std::vector<GL::Line>& GL::lines() {
    return State().lines;
}
void GL::SetPassMaterial(const Material* m) {
    State().material = m ? m->name() : std::string();
}
void GL::BeginFrame() {
    State().lines.clear();
}

bool Material::SetPass(int pass) {
    // On failure the material name set earlier stays current.
    if (!shader_ || pass < 0) {
        return false;
    }
    GL::SetPassMaterial(this);
    return true;
}

} // namespace eng
