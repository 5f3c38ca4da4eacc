#include "platform/engine/ui/UIRegistry.h"

#include <algorithm>

#include "platform/engine/log/Log.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"

namespace eng {

UIRegistry::UIRegistry(Host& host)
{
    canvases.reserve(16);
    graphics.reserve(256);
    host.AddPhaseHook(Phase::Render, [this] { RebuildDirty(); });
}

UIRegistry& UIRegistry::Get() { return Host::Current().Extension<UIRegistry>(); }

UIRegistry* UIRegistry::Find()
{
    Host* h = Host::CurrentOrNull();
    return h ? h->FindExtension<UIRegistry>() : nullptr;
}

void UIRegistry::AddGraphic(Graphic* g) { graphics.push_back(g); }

void UIRegistry::RemoveGraphic(Graphic* g)
{
    auto it = std::find(graphics.begin(), graphics.end(), g);
    if (it != graphics.end()) {
        graphics.erase(it);
    }
}

void UIRegistry::AddCanvas(Canvas* c) { canvases.push_back(c); }

void UIRegistry::RemoveCanvas(Canvas* c)
{
    auto it = std::find(canvases.begin(), canvases.end(), c);
    if (it != canvases.end()) {
        canvases.erase(it);
    }
}

void UIRegistry::UpdateRootCanvases()
{
    for (Canvas* c : canvases) {
        if (c->isRootCanvas()) {
            c->UpdateRoot();
        }
    }
}

void UIRegistry::RebuildDirty()
{
    // Index walk: a mesh hook may enable or disable graphics.
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        Graphic* g = graphics[i];
        if (g->verticesDirty()) {
            try {
                g->Rebuild();
            } catch (...) {
                Host::Current().log().CurrentException();
            }
        }
    }
}

} // namespace eng
