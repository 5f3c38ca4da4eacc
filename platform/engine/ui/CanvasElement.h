#pragma once
// Canvas-element callbacks: a component may ask to be called back in the canvas update of the render phase.
// - Main thread only. Registered elements get Rebuild(Layout) then Rebuild(PreRender), then LayoutComplete()
//   and GraphicUpdateComplete(), once per request, before the graphics' meshes are rebuilt. A request made
//   during the callbacks waits for the next frame.
// - An element unregisters itself before it is freed (OnDisable/OnDestroy); one that reports IsDestroyed()
//   is skipped.
#include <cstdint>

namespace eng {

enum class CanvasUpdate : std::uint8_t {
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4
};

struct ICanvasElement {
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate executing) = 0;
    virtual void LayoutComplete() = 0;
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() const = 0;
};

class CanvasUpdateRegistry {
public:
    static void RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout();
};

} // namespace eng
