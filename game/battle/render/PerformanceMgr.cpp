/*
 * Collects device facts from the engine, and stores a performance profile before telling the
 * registered listeners about it. Listeners receive the manager itself and read the new profile
 * from it, so the profile is assigned before the first call.
 */
#include "game/battle/render/PerformanceMgr.h"

#include <exception>

#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/app/Device.h"

namespace skarn {

proto::DeviceProfile PerformanceMgr::GetDeviceProfile() const {
    proto::DeviceProfile p;
    p.set_platform(orn::SysUtil::Platform());
    p.set_devicemodel(eng::Device::deviceModel());
    p.set_cpuname(""); // the engine reports no processor name
    p.set_memory(eng::Device::systemMemorySize());
    p.set_gpuname(eng::Device::graphicsDeviceName());
    p.set_gmemory(eng::Device::graphicsMemorySize());
    p.set_gpushaderlevel(0);
    p.set_cpucount(eng::Device::processorCount());
    return p;
}

void PerformanceMgr::SetPerformanceProfile(const proto::PerformanceProfile& profile) {
    profile_ = profile;
    // A listener removed during this round is still called in it, and one added waits for the next
    // profile.
    const auto snapshot = listeners_; // a listener may change the list
    // A listener may also destroy this manager; the weak reference ends the loop before the object
    // is used again.
    eng::Weak<PerformanceMgr> self(this);
    for (const auto& [id, cb] : snapshot) {
        if (self.Get() == nullptr) return;
        try {
            cb(*this);
        } catch (const std::exception& ex) {
            orn::Logger::LogException(ex, "profile applied listener failed");
        } catch (...) {
            orn::Logger::LogCurrentException("profile applied listener failed");
        }
    }
}

PerformanceMgr::ListenerId PerformanceMgr::AddProfileAppliedListener(ProfileAppliedCb cb) {
    const ListenerId id = ++nextId_;
    // An empty callback still uses up an id but is not stored, so removing that id does nothing.
    // Ids start at 1.
    if (cb) listeners_.emplace_back(id, std::move(cb));
    return id;
}

void PerformanceMgr::RemoveProfileAppliedListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->first == id) {
            listeners_.erase(it);
            return;
        }
    }
}

} // namespace skarn
