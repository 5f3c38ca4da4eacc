#pragma once
// The frame manager's per-layer record (private to the manager's sources).
#include "framework/core/containers/Stack.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {

// An executed open of a layer without a slot, waiting for the Ready top it closes.
struct GUIFrameMgr::WaitingShow {
    std::uint64_t serial = 0;
    GUIFrameInfoPtr info;
    bool record = false;
    Callback done;
    std::shared_ptr<ShowCallbacks> joined;
    std::string topId;
    bool reshow = false; // shows an existing frame again
    bool again = false; // the top went without its close completing: executed anew at the next Update
};

struct GUIFrameMgr::LayerEntry {
    std::shared_ptr<GUIFrameLayer> layer;
    Stack<GUIFrameInfoPtr> stack;
    OpenFrameWrap slot;
    std::vector<WaitingShow> waiting;
    eng::Weak<eng::SceneObject> object;
    eng::Weak<eng::Canvas> canvas;
    eng::Weak<eng::SceneObject> back;
    eng::Weak<eng::SceneObject> blocker;
    eng::Weak<eng::Graphic> closerGraphic;
    eng::Weak<eng::Button> closerButton;
};

} // namespace orn
