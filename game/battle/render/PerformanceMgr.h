#pragma once
// The render-quality side of the global render manager: the device facts it reports to the server, the
// profile the server picked, and the quality settings applied from it.
// - Main thread only. Listeners of ProfileAppliedEvent are called after each profile is applied; each call is
//   contained (an exception is logged, the others still run) and a listener may add or remove listeners.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/scene/Object.h"
#include "protocol/device_report.pb.h"

namespace skarn {

class PerformanceMgr : public eng::Tracked {
public:
    using ProfileAppliedCb = std::function<void(PerformanceMgr&)>;
    using ListenerId = std::uint64_t;

    // The device facts of the engine, as the server expects them.
    proto::DeviceProfile GetDeviceProfile() const;
    // Stores the profile, applies it at once, then raises ProfileAppliedEvent.
    void SetPerformanceProfile(const proto::PerformanceProfile& profile);
    const proto::PerformanceProfile& Profile() const { return profile_; }
    // The quality setting's shadow distance.
    void SetShadowDistance(float d) { shadowDistance_ = d; }
    float ShadowDistance() const { return shadowDistance_; }

    ListenerId AddProfileAppliedListener(ProfileAppliedCb cb);
    void RemoveProfileAppliedListener(ListenerId id);

private:
    proto::PerformanceProfile profile_;
    float shadowDistance_ = 0.0f;
    std::vector<std::pair<ListenerId, ProfileAppliedCb>> listeners_;
    ListenerId nextId_ = 0;
};

} // namespace skarn
