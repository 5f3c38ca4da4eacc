/*
 * Applies a quality profile to the engine settings and reports how each render stage performed. A
 * new profile is stored, pushed to the engine and announced to the listeners; a scene load repeats
 * the same pass from the stored copy. Entering a stage starts the frame statistics; leaving it
 * stops them and posts the average frame rate with the device id and the owner's stage name.
 * OnStart clears both the profile and the statistics, so a profile has to be set after it.
 */
#include "game/render/PerformanceMgr.h"

#include <any>
#include <exception>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "game/render/GlobalRenderMgr.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/QualitySettings.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneLoad.h"

namespace skarn {

namespace {

// Rounds down to a supported sample count: 5 gives 4, and 1 or a negative value gives 0, which is
// off.
int AntiAliasingSamples(std::int32_t v) {
    if (v >= 8) return 8;
    if (v >= 4) return 4;
    if (v >= 2) return 2;
    return 0;
}

// Rounds down as well: 3 gives two bones, and anything below 2 still gives one.
eng::BlendWeights BlendWeightsOf(std::int32_t v) {
    if (v >= 4) return eng::BlendWeights::FourBones;
    if (v >= 2) return eng::BlendWeights::TwoBones;
    return eng::BlendWeights::OneBone;
}

std::int32_t ClampInt(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

void ApplyScreenWidth(std::int32_t maxWidth) {
    if (!eng::Screen::fullScreen()) {
        orn::Logger::LogMsg("this is not full screen mode");
        return;
    }
    const int w = eng::Screen::width();
    const int h = eng::Screen::height();
    // The width is only ever reduced. Once the screen is at the limit, later passes stop here
    // instead of setting the resolution again. The test of w also protects the division below.
    if (maxWidth <= 0 || maxWidth >= w || w <= 0) return;
    // In 64 bits: the width is outside input and the product must not wrap.
    const std::int64_t height = static_cast<std::int64_t>(maxWidth) * h / w;
    // Keeps the aspect ratio: a 1920 x 1080 screen with a limit of 1280 becomes 1280 * 1080 / 1920
    // = 720 high.
    eng::Screen::SetResolution(maxWidth, static_cast<int>(height), true, 0);
}

// The path of a request without its (signed) query.
std::string PathOf(const std::string& uri) { return uri.substr(0, uri.find('?')); }

} // namespace

PerformanceMgr::~PerformanceMgr() { OnDestroy(); }

void PerformanceMgr::OnStart() {
    stats_ = PerformanceStats();
    profile_.Clear();
    device_ = GetDeviceProfile();
    // A non-zero id means the subscription exists, so a repeated OnStart resets the data without
    // subscribing twice.
    if (sceneLoaded_ == 0) {
        sceneLoaded_ = eng::SceneManager::AddSceneLoaded(
            orn::SafeAction::Wrap<eng::Scene&, eng::LoadSceneMode>(this, [this](eng::Scene&, eng::LoadSceneMode) {
                OnSceneLoaded();
            }));
    }
}

void PerformanceMgr::OnDestroy() {
    // Without a host the scene manager is not called; the id is still zeroed, which makes a second
    // call, such as the destructor's, harmless.
    if (sceneLoaded_ != 0 && eng::Host::CurrentOrNull() != nullptr) eng::SceneManager::RemoveSceneLoaded(sceneLoaded_);
    sceneLoaded_ = 0;
}

proto::DeviceProfile PerformanceMgr::GetDeviceProfile() const {
    proto::DeviceProfile p;
    p.set_platform(orn::SysUtil::Platform());
    p.set_devicemodel(eng::SystemInfo::deviceModel());
    p.set_cpuname(eng::SystemInfo::processorType());
    p.set_cpucount(eng::SystemInfo::processorCount());
    p.set_memory(eng::SystemInfo::systemMemorySize());
    p.set_gpuname(eng::SystemInfo::graphicsDeviceName());
    p.set_gmemory(eng::SystemInfo::graphicsMemorySize());
    p.set_gpushaderlevel(eng::SystemInfo::graphicsShaderLevel());
    return p;
}

void PerformanceMgr::SetPerformanceProfile(const proto::PerformanceProfile& profile) {
    profile_ = profile;
    ApplyPerformanceProfile();
}

void PerformanceMgr::ApplyPerformanceProfile() {
    // A level of 0 or less leaves the engine's current shader limit in place.
    if (profile_.shaderlod() > 0) eng::Shader::SetGlobalMaximumLOD(profile_.shaderlod());
    if (profile_.has_rendering()) {
        // Taken as mutable because the clamped shadow resolution is written back: a 7 is stored as
        // 2, and the log and the listeners see the 2.
        proto::RenderingProfile& r = *profile_.mutable_rendering();
        ApplyScreenWidth(r.maxscreenwidth());
        eng::QualitySettings::SetPixelLightCount(r.maxpixellights());
        eng::QualitySettings::SetAntiAliasing(AntiAliasingSamples(r.antialiasing()));
        eng::QualitySettings::SetShadows(r.shadowenable() ? eng::ShadowQuality::HardOnly : eng::ShadowQuality::Disable);
        r.set_shadowresolution(ClampInt(r.shadowresolution(), 0, 2));
        eng::QualitySettings::SetShadowResolution(static_cast<eng::ShadowResolution>(r.shadowresolution()));
        eng::QualitySettings::SetShadowCascades(0);
    }
    if (profile_.has_resource()) {
        eng::QualitySettings::SetMasterTextureLimit(ClampInt(profile_.resource().texturequality(), 0, 4));
        eng::QualitySettings::SetBlendWeights(BlendWeightsOf(profile_.resource().blendweights()));
    }
    orn::Logger::LogMsg("apply performance profile:{0}", orn::ProtoBufUtil::ToJson(profile_));

    // Working on a copy also means that a listener removed during the pass is still called in it,
    // and one added has to wait for the next pass.
    const auto snapshot = listeners_; // a listener may change the list
    eng::Weak<PerformanceMgr> self(this);
    for (const auto& [id, cb] : snapshot) {
        // A listener may destroy this manager; the copy outlives it, but *this could no longer be
        // passed on.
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

void PerformanceMgr::SetShadowDistance(float d) { eng::QualitySettings::SetShadowDistance(d); }
float PerformanceMgr::ShadowDistance() const { return eng::QualitySettings::shadowDistance(); }

// The injected source wins unless it is unset or returns an empty id; then the system's device id
// is used.
std::string PerformanceMgr::DeviceId() const {
    if (deviceId_) {
        std::string id = deviceId_();
        if (!id.empty()) return id;
    }
    return orn::SysUtil::DeviceId();
}

void PerformanceMgr::EnterStage(const std::string&) { stats_.Start(); }

void PerformanceMgr::ExitStage(const std::string&) {
    // The statistics are stopped first, so the average that is sent covers just the stage.
    stats_.Stop();
    SendPerformanceStats();
}

// Runs the whole pass again, so the profile applied listeners are called after each scene load
// too.
void PerformanceMgr::OnSceneLoaded() { ApplyPerformanceProfile(); }

void PerformanceMgr::SendPerformanceStats() {
    proto::PerformanceStats msg;
    msg.set_stage(owner_ != nullptr ? owner_->CurrentStage() : std::string());
    msg.set_deviceid(DeviceId());
    msg.set_avgfps(stats_.AvgFps());
    orn::App* app = orn::App::Instance();
    auto* http = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    if (http == nullptr) {
        orn::Logger::LogError("no http router for:{0}", STATS_PATH);
        return;
    }
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    // Copied out because msg is local to this call, while the reply handler may run after it has
    // returned.
    const float fps = msg.avgfps();
    // The reply handler is tied to the owner when there is one, and it uses nothing of this
    // manager, so the manager itself may end before the answer arrives.
    const eng::Tracked* lifetime = owner_ != nullptr ? static_cast<const eng::Tracked*>(owner_) : this;
    auto done = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        lifetime, [fps](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            if (rsp.OK()) {
                orn::Logger::LogMsg("stats:{0}", fps);
                return;
            }
            if (rsp.Cancelled) return; // the client is shutting down
            // Only the path is logged, which keeps the signed query out of the log.
            orn::Logger::LogError("performance stats failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                                  PathOf(req.Uri), req.Method, rsp.ErrorCode, rsp.HttpCode);
        });
    http->Router().PostPbMsg(STATS_PATH, msg, std::move(done), false, STATS_TIMEOUT_MS, std::move(userData));
}

PerformanceMgr::ListenerId PerformanceMgr::AddProfileAppliedListener(ProfileAppliedCb cb) {
    const ListenerId id = ++nextId_;
    // An empty callback is not stored but still uses up an id; removing that id later finds
    // nothing and changes nothing.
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
