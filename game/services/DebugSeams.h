#pragma once
// What the debug overlay reads of the battle libraries, which sit above the services.
// - Main thread only. Nothing returned is owned by the caller.
#include <cstdint>

namespace eng {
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
    virtual eng::SceneObject* PlayerContainer() const = 0;
    virtual eng::SceneObject* GfxContainer() const = 0;
    virtual eng::SceneObject* MapElementContainer() const = 0;
    virtual eng::SceneObject* Environment() const = 0;
};

} // namespace skarn
