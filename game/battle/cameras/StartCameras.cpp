/*
 * Turns a JSON text into per-camp camera poses and runs two cameras on them or on a fixed pose.
 * The start-animation camera listens on the event bus from OnStart to OnDestroy; each camp switch
 * event picks a pose, moves the game camera there and turns the map's light. The fixed camera does
 * its work once, in OnStart, placing position and field of view directly or handing them to the
 * shared tween helpers.
 */
#include "game/battle/cameras/StartCameras.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/config/AppDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "platform/engine/math/Quaternion.h"

namespace skarn {

namespace {

using Handler = orn::EventMgr::EventHandler;
using StartCam = BattleTwoSideFixedAngleStartAnimCameraAI;

// A vector of three finite numbers x, y, z; anything else is absent.
std::optional<eng::Vector3> ReadV3(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return std::nullopt;
    float v[3];
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const auto c = it->find(names[i]);
        if (c == it->end() || !c->is_number()) return std::nullopt;
        const double d = c->get<double>();
        // Besides non-finite values, magnitudes above 1e6 make the whole vector absent; 1e6 itself
        // still passes.
        if (!std::isfinite(d) || std::fabs(d) > 1e6) return std::nullopt;
        v[i] = static_cast<float>(d);
    }
    return eng::Vector3(v[0], v[1], v[2]);
}

void SetShadowDistance(float d) {
    orn::SceneMgr* scene = cam::Scene();
    auto* r = scene != nullptr ? scene->GetRenderMgr<GlobalRenderMgr>() : nullptr;
    if (r != nullptr && r->PerformanceMgr() != nullptr) r->PerformanceMgr()->SetShadowDistance(d);
}

} // namespace

// All four poses are present, so IsValid accepts this value for any map.
StartCamConfig StartCamConfig::DefaultValue() {
    return StartCamConfig{eng::Vector3(), eng::Vector3(), eng::Vector3(), eng::Vector3()};
}

std::optional<StartCamConfig> StartCamConfig::Parse(std::string_view text) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so ends in nullopt. An object such as {} still gives a configuration, with four absent
    // poses, so a caller must ask IsValid before relying on one.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return StartCamConfig{ReadV3(j, "c1_p"), ReadV3(j, "c2_p"), ReadV3(j, "c1_o"), ReadV3(j, "c2_o")};
}

bool StartCamConfig::IsValid(const std::optional<StartCamConfig>& c, bool tutorialMap) {
    if (!c || !c->c1_p || !c->c1_o) return false;
    return tutorialMap || (c->c2_p && c->c2_o);
}

StartCam::BattleTwoSideFixedAngleStartAnimCameraAI(StartCamConfig config)
    : config_(std::move(config)), handlers_(&cam::Bus) {}

// The handler is bound to `this`, so it has to be unregistered before the object goes, even if
// OnDestroy never ran.
StartCam::~BattleTwoSideFixedAngleStartAnimCameraAI() {
    Subscribe(false);
}

void StartCam::Subscribe(bool on) {
    if (on)
        handlers_.Register(
            {{StartAnimSwitchCampEvent::NAME, Handler::Bind<&StartCam::OnStartAnimSwitchCamp>(this)}});
    else
        handlers_.Unregister();
}

void StartCam::OnStart() {
    CenterAudioListenerCameraAI::OnStart();
    Subscribe(true);
    if (orn::GameCamera* gc = Camera()) {
        gc->SetFov(40);
        gc->SetOrthographic(false);
    }
    SetShadowDistance(ShadowDistance);
    cam::Emit(orn::GeneralEvent(std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER), true));
}

void StartCam::OnDestroy() {
    CenterAudioListenerCameraAI::OnDestroy();
    Subscribe(false);
    // The distance returns to the fixed battle setting, not to whatever was in force before
    // OnStart.
    SetShadowDistance(AppDef::ShadowDistanceInBattle);
}

void StartCam::OnStartAnimSwitchCamp(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StartAnimSwitchCampEvent*>(&e);
    if (ev == nullptr) return;
    // Any camp other than 2 selects camp 1's pose here, so the test for 1 or 2 below is what keeps
    // a camp 3 from moving the camera.
    const std::optional<eng::Vector3>& p = ev->Camp == 2 ? config_.c2_p : config_.c1_p;
    const std::optional<eng::Vector3>& o = ev->Camp == 2 ? config_.c2_o : config_.c1_o;
    // A camp the configuration has no pose for (camp 2 on the tutorial map) keeps the pose it has.
    if ((ev->Camp == 1 || ev->Camp == 2) && p && o)
        if (orn::GameCamera* gc = Camera()) {
            gc->SetPosition(*p);
            gc->SetRotation(eng::Quaternion::Euler(*o));
        }
    // The light follows the camp even when no pose was applied above.
    if (IBattleStage* st = BattleHelper::Stage())
        if (BattleMap* map = st->Map()) map->ChangeLightDirByCamp(ev->Camp, true);
}

void BattleFixedPosAndRotCameraAI::OnStart() {
    CenterAudioListenerCameraAI::OnStart();
    orn::GameCamera* gc = Camera();
    // The base class has started by now even when there is no camera to place.
    if (gc == nullptr) return;
    if (pose_.tweenPos) {
        cam::TweenPosition(gc, pose_.pos, pose_.duration, pose_.method, nullptr);
    } else {
        gc->SetPosition(pose_.pos);
    }
    if (!pose_.tweenRot) gc->SetRotation(eng::Quaternion::Euler(pose_.rot));
    if (pose_.tweenFov) {
        // Both tweens share one duration and easing, so position and field of view glide in step
        // when both flags are set.
        cam::TweenFov(gc, pose_.fov, pose_.duration, pose_.method, nullptr);
    } else {
        gc->SetFov(pose_.fov);
    }
}

} // namespace skarn
