#pragma once
// Lets animation clips raise tutorial events: a clip event calling "EmitEvent" with an id feeds that id to
// the walkthrough and logs "Tutorial emit animator event id: <id>". Holds no state. Main thread only.
#include <string>

#include "platform/engine/scene/Component.h"

namespace skarn {

class TutorialAnimatorCompHook : public eng::Behaviour {
public:
    TutorialAnimatorCompHook();
    TutorialAnimatorCompHook(const TutorialAnimatorCompHook& o);

    void EmitEvent(std::string eventID);
};

} // namespace skarn
