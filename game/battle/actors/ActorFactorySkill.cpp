// The skill half of the actor factory: projectiles, summons, warnings and effect actors.
#include "game/battle/actors/ActorFactory.h"

#include <string>
#include <utility>

#include "framework/core/scene/Actor.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/actors/ObjectPoolLoader.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/GetItemEffect.h"

namespace skarn {

namespace {

std::unique_ptr<orn::Actor> NewEffectActor() {
    auto actor = std::make_unique<orn::Actor>();
    const std::string id = orn::SysUtil::CreateGUID();
    actor->SetName(id);
    actor->SetID(id);
    actor->SetType(std::string("effect"));
    return actor;
}

void LoadPooled(orn::Actor& actor, const std::string& res) {
    auto loader = std::make_unique<ObjectPoolLoader>();
    ObjectPoolLoader* raw = loader.get();
    actor.SetLoader(std::move(loader));
    const ObjectPoolLoaderParam param(res);
    raw->Load(&param);
}

template <class C, class... Args> std::unique_ptr<orn::Actor> Effect(const std::string& res, Args&&... args) {
    if (res.empty()) return nullptr;
    auto actor = NewEffectActor();
    actor->CompMgr().AddComp(std::make_unique<C>(std::forward<Args>(args)...));
    LoadPooled(*actor, res);
    return actor;
}

} // namespace

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, const std::string& res) {
    return Effect<CommonSfx>(res, pos);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, float duration, const std::string& res) {
    return Effect<CommonSfx>(res, pos, duration);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, eng::Vector3 localScale,
                                                          const std::string& res) {
    return Effect<CommonSfx>(res, pos, localScale);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, eng::Vector3 euler,
                                                          const std::string& res, int rotType) {
    return Effect<CommonSfx>(res, pos, euler, static_cast<CommonSfx::RotType>(rotType));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                          const std::string& res, bool autoDestroy,
                                                          std::function<void()> destroyCallback) {
    return Effect<CommonSfx>(res, posTarget, rotTarget, autoDestroy, std::move(destroyCallback));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                          const std::string& res, eng::Transform* parent,
                                                          bool autoDestroy) {
    return Effect<CommonSfx>(res, posTarget, rotTarget, parent, autoDestroy);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateFireJetSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                           const std::string& res) {
    return Effect<FlameThrowerSFXComp>(res, posTarget, rotTarget);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateGetItemEffect(eng::Transform* transform) {
    return Effect<GetItemEffect>(GetResName("eft_get_item"), transform);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateGetItemEffect(eng::Vector3 pos) {
    return Effect<GetItemEffect>(GetResName("eft_get_item"), pos);
}

} // namespace skarn
