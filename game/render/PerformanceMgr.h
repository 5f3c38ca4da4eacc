#pragma once
// The render-quality side of the global render manager: the device facts it reports to the server, the
// profile the server picked and its application to the engine's quality settings, and the frame-rate
// statistics of a render stage, posted to "/performance/stats" when the stage is left.
// - Main thread only. Listeners of ProfileAppliedEvent are called after each application of the profile
//   (set, and again after every scene load once started); each call is contained (an exception is logged,
//   the others still run) and a listener may add or remove listeners or destroy the manager.
// - The profile is outside input: every value is clamped or mapped before it reaches the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/render/PerformanceStats.h"
#include "platform/engine/scene/Object.h"
#include "protocol/device_report.pb.h"

namespace skarn {

class GlobalRenderMgr;

class PerformanceMgr : public eng::Tracked {
public:
    using ProfileAppliedCb = std::function<void(PerformanceMgr&)>;
    using ListenerId = std::uint64_t;
    using DeviceIdProvider = std::function<std::string()>;
    static constexpr const char* STATS_PATH = "/performance/stats";
    static constexpr int STATS_TIMEOUT_MS = 30000;

    explicit PerformanceMgr(GlobalRenderMgr* owner = nullptr) : owner_(owner) {}
    ~PerformanceMgr() override;

    // Fills the device profile and follows scene loads; OnDestroy stops following them.
    void OnStart();
    void OnDestroy();
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}

    // The device facts of the engine, as the server expects them.
    proto::DeviceProfile GetDeviceProfile() const;
    // Stores the profile whole and applies it at once.
    void SetPerformanceProfile(const proto::PerformanceProfile& profile);
    void ApplyPerformanceProfile();
    const proto::PerformanceProfile& Profile() const { return profile_; }
    const proto::PerformanceProfile& PerformanceProfile() const { return profile_; }
    const proto::ParticleProfile& ParticleProfile() const { return profile_.particle(); }
    const proto::AdvancedEffectProfile& AdvancedEffectProfile() const { return profile_.advancedeffect(); }
    const proto::DeviceProfile& DeviceProfile() const { return device_; }
    void SetDeviceProfile(proto::DeviceProfile p) { device_ = std::move(p); }
    GlobalRenderMgr* Owner() const { return owner_; }
    PerformanceStats& Stats() { return stats_; }

    // The engine's shadow distance (world units).
    void SetShadowDistance(float d);
    float ShadowDistance() const;

    // The log-in user's device id where one is known, else the engine's (the provider decides; without
    // one, the engine's).
    std::string DeviceId() const;
    void SetDeviceIdProvider(DeviceIdProvider p) { deviceId_ = std::move(p); }

    // Called by the owner only: starts the sampler; stops it and posts the result.
    void EnterStage(const std::string& name);
    void ExitStage(const std::string& name);
    void OnSceneLoaded();

    ListenerId AddProfileAppliedListener(ProfileAppliedCb cb);
    void RemoveProfileAppliedListener(ListenerId id);

private:
    void SendPerformanceStats();

    GlobalRenderMgr* owner_;
    proto::PerformanceProfile profile_;
    proto::DeviceProfile device_;
    PerformanceStats stats_;
    DeviceIdProvider deviceId_;
    std::vector<std::pair<ListenerId, ProfileAppliedCb>> listeners_;
    ListenerId nextId_ = 0;
    std::uint32_t sceneLoaded_ = 0;
};

} // namespace skarn
