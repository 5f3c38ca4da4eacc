/*
 * Looks a stored path up under the owner once, then answers from the reference it found.
 */
#include "game/battle/render/ArtRef.h"

namespace skarn {

eng::Transform* ArtRef::Get(const eng::Component& owner) {
    if (!ref && !path.empty() && owner.transform() != nullptr) {
        ref = owner.transform()->Find(path);
        // Cleared whether or not the search succeeded, so a missing child is not searched for
        // again.
        path.clear();
    }
    return ref.Get();
}

} // namespace skarn
