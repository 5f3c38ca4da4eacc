/*
 * Owns the three render managers and fans the frame callbacks and stage changes out to them,
 * performance first, then post effects, then UI post effects. OnStart creates them and OnDestroy
 * takes them down in reverse, so every forwarding method checks its pointers and does nothing
 * outside that span. The current stage name is the shared state: it decides whether an enter or
 * exit is accepted, and the performance manager reads it back while a stage ends. The shader level
 * helpers at the end find this manager through the App.
 */
#include "game/render/GlobalRenderMgr.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/render/GameQualityDef.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/ShaderVariants.h"

namespace skarn {

GlobalRenderMgr::~GlobalRenderMgr() {
    // Dropped without OnDestroy (the host already gone, or never installed): unsubscribe only.
    if (eng::Host::CurrentOrNull() == nullptr) return;
    // After a regular OnDestroy all three pointers are null, so the teardown does not run twice.
    if (uiPostFx_ || postFx_ || perf_) OnDestroy();
}

void GlobalRenderMgr::OnStart() {
    // perf_ doubles as the started flag; a second OnStart must not replace running managers.
    if (perf_) return;
    RegisterRenderTemplates();
    variants_ = dynamic_cast<eng::ShaderVariantCollection*>(eng::Assets::LoadBuiltin(GLOBAL_SHADER_VARIANTS));
    if (variants_ != nullptr) {
        variants_->WarmUp();
    } else {
        orn::Logger::LogError("no shader variants:{0}", GLOBAL_SHADER_VARIANTS);
    }
    perf_ = std::make_unique<skarn::PerformanceMgr>(this);
    perf_->OnStart();
    postFx_ = std::make_unique<skarn::PostFxMgr>(this);
    postFx_->OnStart();
    uiPostFx_ = std::make_unique<skarn::UIPostFxMgr>(this);
    uiPostFx_->OnStart();
}

void GlobalRenderMgr::OnDestroy() {
    // All three are ended before any is freed, so each OnDestroy still finds its siblings alive
    // through the owner pointer.
    if (uiPostFx_) uiPostFx_->OnDestroy();
    if (postFx_) postFx_->OnDestroy();
    if (perf_) perf_->OnDestroy();
    uiPostFx_.reset();
    postFx_.reset();
    perf_.reset();
    variants_ = nullptr;
}

void GlobalRenderMgr::Update() {
    if (perf_) perf_->Update();
    if (postFx_) postFx_->Update();
    if (uiPostFx_) uiPostFx_->Update();
}

void GlobalRenderMgr::LateUpdate() {
    if (perf_) perf_->LateUpdate();
    if (postFx_) postFx_->LateUpdate();
    if (uiPostFx_) uiPostFx_->LateUpdate();
}

void GlobalRenderMgr::FixedUpdate() {
    if (perf_) perf_->FixedUpdate();
    if (postFx_) postFx_->FixedUpdate();
    if (uiPostFx_) uiPostFx_->FixedUpdate();
}

void GlobalRenderMgr::EnterStage(const std::string& stage) {
    if (curStage_ == stage) {
        orn::Logger::LogError("duplicate enter stage:{0}", stage);
        return;
    }
    if (!curStage_.empty()) {
        orn::Logger::LogError("can not enter another stage:{0},{1}", stage, curStage_);
        return;
    }
    // Set before forwarding, so a manager that asks for the current stage while entering gets the
    // new name.
    curStage_ = stage;
    if (perf_) perf_->EnterStage(stage);
    if (postFx_) postFx_->EnterStage(stage);
    if (uiPostFx_) uiPostFx_->EnterStage(stage);
}

void GlobalRenderMgr::ExitStage(const std::string& stage) {
    if (curStage_.empty()) {
        orn::Logger::LogError("no stage to exit:{0}", stage);
        return;
    }
    if (stage != curStage_) {
        orn::Logger::LogError("can not exit stage does not exist:{0},{1}", stage, curStage_);
        return;
    }
    // The name is cleared only after forwarding, because PerformanceMgr::ExitStage reads
    // CurrentStage() for its report; clearing it first would post an empty stage.
    if (perf_) perf_->ExitStage(stage);
    if (postFx_) postFx_->ExitStage(stage);
    if (uiPostFx_) uiPostFx_->ExitStage(stage);
    curStage_.clear();
}

int GlobalRenderMgr::ShaderLOD() const {
    return perf_ != nullptr && perf_->Profile().has_shaderlod() ? perf_->Profile().shaderlod() : 0;
}

namespace {
bool ShaderLevelIs(int level) {
    orn::App* app = orn::App::Instance();
    auto* rm = app != nullptr ? app->GetGameMgr()->SceneMgr().GetRenderMgr<GlobalRenderMgr>() : nullptr;
    const skarn::PerformanceMgr* perf = rm != nullptr ? rm->PerformanceMgr() : nullptr;
    // The match is exact: with a profile level of 400 only the medium helper is true, and with 500
    // none of the three is.
    return perf != nullptr && perf->PerformanceProfile().shaderlod() == level;
}
} // namespace

bool GameQualityHelper::IsLowLevelShader() { return ShaderLevelIs(GameQualityDef::SHADER_LEVEL_LOW); }
bool GameQualityHelper::IsMediumLevelShader() { return ShaderLevelIs(GameQualityDef::SHADER_LEVEL_MEDIUM); }
bool GameQualityHelper::IsHighLevelShader() { return ShaderLevelIs(GameQualityDef::SHADER_LEVEL_HIGH); }

} // namespace skarn
