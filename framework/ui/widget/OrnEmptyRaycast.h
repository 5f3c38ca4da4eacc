#pragma once
// An invisible click catcher: a graphic with an empty mesh that still receives pointer hits in its rectangle.
#include "platform/engine/ui/Graphic.h"

namespace orn {

class OrnEmptyRaycast : public eng::Graphic {
protected:
    void OnPopulateMesh(eng::VertexHelper& vh) override { vh.Clear(); }
};

} // namespace orn
