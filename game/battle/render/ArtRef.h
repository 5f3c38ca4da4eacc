#pragma once
// A transform reference set in a model or template: in a prefab tree a path relative to the owning
// component's object, resolved on first read; in code the transform directly. Remapped on clones through
// the owner's VisitRefs. Main thread only.
#include <string>

#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class ArtRef {
public:
    ArtRef& operator=(eng::Transform* t) {
        ref = t;
        return *this;
    }
    eng::Transform* Get(const eng::Component& owner);
    eng::Ref<eng::Transform> ref;
    std::string path;
};

} // namespace skarn
