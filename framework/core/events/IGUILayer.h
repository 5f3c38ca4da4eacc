#pragma once
// What a listener of the layer events may know of a layer: its name. The body of the blocker-click event
// is a std::any holding `const orn::IGUILayer*`. Declared here, below the interface layer that implements
// it, so core listeners (the global sounds) need no include of the interface layer.
#include <string>

namespace orn {

class IGUILayer {
public:
    virtual ~IGUILayer() = default;
    virtual const std::string& Name() const = 0;
};

} // namespace orn
