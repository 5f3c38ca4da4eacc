#pragma once
// The layer asset's click hook: the closer and the blocker call it, and it emits the layer events on the GUI
// bus with the layer found by `root` as body (a std::any holding `const orn::IGUILayer*`, null when none).
// Main thread only; without a GUI root it does nothing.
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Transform.h"

namespace orn {

class GUILayerEventHook : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> root;

    void OnCloseWhenClickOut();
    void OnClickBlocker();
    void VisitRefs(eng::RefVisitor& v) override { v(root); }

private:
    void Emit(const char* name);
};

} // namespace orn
