#pragma once
// The frame manager's per-layer record (private to the manager's sources).
#include "framework/core/containers/Stack.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {

struct GUIFrameMgr::LayerEntry {
    std::shared_ptr<GUIFrameLayer> layer;
    Stack<GUIFrameInfoPtr> stack;
    OpenFrameWrap slot;
    eng::Weak<eng::SceneObject> object;
    eng::Weak<eng::Canvas> canvas;
    eng::Weak<eng::SceneObject> back;
    eng::Weak<eng::SceneObject> blocker;
    eng::Weak<eng::Graphic> closerGraphic;
    eng::Weak<eng::Button> closerButton;
};

} // namespace orn
