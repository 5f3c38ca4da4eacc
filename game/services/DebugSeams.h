#pragma once
// What the debug overlay reads of the battle libraries, which sit above the services.
// - Main thread only. Nothing returned is owned by the caller.
#include <cstdint>

namespace eng {
class Transform;
class SceneObject;
}

namespace skarn {

// The stage connection's round trip, on the service "StageService".
class IRoundTripSource {
public:
    static constexpr const char* SERVICE_ID = "StageService";
    virtual ~IRoundTripSource() = default;
    // Milliseconds; 0 while nothing was measured.
    virtual std::int64_t Rtt() const = 0;
};

// The battle map's containers, on the scene manager's map.
class IBattleMapContainers {
public:
    virtual ~IBattleMapContainers() = default;
    virtual eng::Transform* PlayerContainer() const = 0;
    virtual eng::Transform* GfxContainer() const = 0;
    virtual eng::Transform* MapElementContainer() const = 0;
    virtual eng::Transform* Environment() const = 0;
};

} // namespace skarn
