#pragma once
// Base of the scene's map (its world) and the null map.
// - Main thread only; the scene manager owns the installed map.
#include <string>

#include "platform/engine/scene/Object.h"

namespace orn {

class Map : public eng::Tracked {
public:
    ~Map() override = default;
    virtual std::string ID() const = 0;
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
};

class NullMap : public Map {
public:
    std::string ID() const override { return "NullMap"; }
    void OnStart() override;
    void OnDestroy() override;
};

} // namespace orn
