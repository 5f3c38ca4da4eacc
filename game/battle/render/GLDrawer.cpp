/*
 * Draws the queued points as line segments with a material that Start builds, so nothing is drawn
 * until Start has run. Drawing does not empty the queue: the same points appear after each render
 * until they are cleared or displaced.
 */
#include "game/battle/render/GLDrawer.h"

#include "platform/engine/render/GL.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"

namespace skarn {

void GLDrawer::Start() {
    auto m = std::make_shared<eng::Material>(eng::Shader::Find(eng::PLAIN_COLOR_SHADER));
    m->SetName("GLDrawer lines");
    m->SetInt("_SrcBlend", 5);
    m->SetInt("_DstBlend", 10);
    m->SetInt("_Cull", 0);
    m->SetInt("_ZWrite", 0);
    lineMaterial = std::move(m);
}

void GLDrawer::OnPostRender() {
    if (!lineMaterial) return; // not started yet
    eng::GL::Begin(eng::GL::LINES);
    lineMaterial->SetPass(0);
    eng::GL::Color(eng::Color(1, 0, 0, 1));
    for (const eng::Vector3 p : buffer) eng::GL::Vertex(p);
    eng::GL::End();
}

} // namespace skarn
