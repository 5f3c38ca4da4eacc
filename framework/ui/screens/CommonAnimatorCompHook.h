#pragma once
// Lets animation clips of screen and scene assets raise named animation events: a clip event calling
// "EmitEvent" with an id emits that id, without arguments, on the shared animation-event dispatcher and
// logs "Emit animator event id: <id>" (also when nobody listens). Holds no state.
#include <string>

#include "platform/engine/scene/Component.h"

namespace orn {

class CommonAnimatorCompHook : public eng::Behaviour {
public:
    CommonAnimatorCompHook();
    CommonAnimatorCompHook(const CommonAnimatorCompHook& o);

    void EmitEvent(std::string eventID);
};

} // namespace orn
