/*
 * Shows and clears the effect actors that belong to a tank's buff states. AddBuffSFX finds a
 * state's parameter record, branches on the row's sfx_type and files the new actors in buffSFXs_
 * under state id and resource name; RemoveBuffSFX follows the same path to take them away. An
 * entry in buffSFXs_ is what marks a state as shown, so the add, remove and timed paths test for
 * it before they act. That map and the record cache exist only between OnStart and OnDestroy,
 * while the counts in records_ do not depend on them. Update hands the tank's transparency to the
 * tracked effects.
 */
#include "game/battle/actors/PlayerBuffSfxComp.h"

#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/Tables.h"
#include "game/data/params/JsonFields.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Null while the app or its game manager is absent, so callers test one pointer instead of each
// link.
orn::SceneMgr* Scene() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? &gm->SceneMgr() : nullptr;
}

// An empty id stands for an effect that was never created, so callers can pass an Effect's id
// without testing it.
void RemoveEffectActor(const std::string& actorId) {
    if (orn::SceneMgr* scene = Scene(); scene != nullptr && !actorId.empty())
        scene->RemoveActor(std::string_view(actorId));
}

// An unknown state yields an empty type, which matches no branch in AddBuffSFX or RemoveBuffSFX.
std::string SfxType(const std::string& state) {
    auto row = buff_states::GetById(state);
    return row ? row->sfx_type : std::string();
}

// Stage times come from the tables: a negative or non-finite one (a huge number read as a float) is no wait.
double StageSeconds(float seconds) {
    // The finiteness test is needed beside the sign test: infinity is greater than 0 and would
    // leave a stage waiting forever. 0.5 stays 0.5, while -1 and NaN become 0.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// One shared string, so the fade in SetSFXTransparent builds no temporary for its property
// lookups.
const std::string& AlphaName() {
    static const std::string name = "_alpha";
    return name;
}

} // namespace

void PlayerBuffSfxComp::OnStart() {
    buffSFXs_.emplace();
    nonSkillBuffSFXs_.emplace();
}

// Resetting the optionals, rather than clearing the maps, is what makes a waiting
// DoAddThreeeStagesBuffSFX or a late RemoveSimpleOnceBuffSFX stop at its `!buffSFXs_` test.
void PlayerBuffSfxComp::OnDestroy() {
    // The effect actors stay in the scene; the scene's clearing removes them.
    buffSFXs_.reset();
    nonSkillBuffSFXs_.reset();
}

// Null has several causes: no map, a state that is not shown, a resource not filed under it, or an
// actor that has gone since.
orn::Actor* PlayerBuffSfxComp::EffectActor(const std::string& state, const std::string& res) const {
    if (!buffSFXs_) return nullptr;
    const Effects* inner = buffSFXs_->try_get(state);
    const Effect* e = inner ? inner->try_get(res) : nullptr;
    return e ? e->actor.Get() : nullptr;
}

// The caster's table comes first because PlayerComp::BuildTables has already parsed the states its
// skills list. Returns null when the state has no row or its type is not one of the three handled
// here.
std::shared_ptr<SFXParam> PlayerBuffSfxComp::GetBuffSFXParam(const BattleBuffMessage& msg) {
    const std::string& state = msg.BuffState;
    bool casterHadEntry = false;
    if (PlayerComp* caster = BattleHelper::GetCasterPlayerComp(msg.CastActorId)) {
        if (const auto* entry = caster->BuffSFXParams().try_get(state)) {
            if (*entry) return *entry;
            // The caster lists the state but with a null record. The search goes on, yet its
            // result is kept out of the cache below.
            casterHadEntry = true;
        }
    }
    std::shared_ptr<SFXParam> rec;
    if (nonSkillBuffSFXs_) {
        if (const auto* cached = nonSkillBuffSFXs_->try_get(state)) rec = *cached;
    }
    if (!rec) {
        auto row = buff_states::GetById(state);
        if (!row) return nullptr;
        const std::string& type = row->sfx_type;
        if (type != BuffSFXDef::SIMPLE_LOOP && type != BuffSFXDef::SIMPLE_ONCE &&
            type != BuffSFXDef::THREE_STAGES)
            return nullptr;
        rec = ReadBuffSFXParam(type, ParseSkillParamsJson(row->sfx_params, state));
    }
    // A record taken from the cache is already contained, so this stores fresh parses only; the
    // next buff of the state then skips the JSON.
    if (rec && !casterHadEntry && nonSkillBuffSFXs_ && !nonSkillBuffSFXs_->contains(state))
        nonSkillBuffSFXs_->try_emplace(state, rec);
    return rec;
}

// Each failure returns a default Effect with an empty id and a null actor. The add helpers still
// file it, so the state counts as shown and its later removal runs the normal path with nothing to
// remove.
PlayerBuffSfxComp::Effect PlayerBuffSfxComp::CreateEffect(const std::string& res, bool autoDestroy,
                                                          std::function<void()> callback) {
    Effect e;
    eng::SceneObject* tank = Go();
    orn::SceneMgr* scene = Scene();
    const std::string name = BattleHelper::FormatResName(res);
    if (tank == nullptr || scene == nullptr || name.empty()) return e;
    auto actor = ActorFactory::CreateCommonSfx(tank->transform(), tank->transform(), name, autoDestroy,
                                               std::move(callback));
    if (!actor) return e;
    // Read the id before the actor is moved into the scene; the local pointer must not be used
    // after that.
    e.actorId = actor->ID();
    e.actor = eng::Weak<orn::Actor>(scene->AddActor(std::move(actor)));
    return e;
}

// Counts before it shows: starts rises even for a state that is already shown or has no effect, so
// it can exceed the number of effects made.
void PlayerBuffSfxComp::AddBuffSFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.starts;
    r.running = true;
    if (!buffSFXs_ || buffSFXs_->contains(msg.BuffState)) return;
    std::shared_ptr<SFXParam> rec = GetBuffSFXParam(msg);
    if (!rec) return;
    const std::string type = SfxType(msg.BuffState);
    if (type == BuffSFXDef::SIMPLE_LOOP) {
        // The type comes from the table while the record may come from the caster, so the cast
        // checks that they agree; a mismatch shows nothing.
        if (const auto* s = dynamic_cast<const BuffSimpleSFX*>(rec.get())) AddSimpleLoopBuffSFX(msg, *s);
    } else if (type == BuffSFXDef::SIMPLE_ONCE) {
        if (const auto* s = dynamic_cast<const BuffSimpleSFX*>(rec.get())) AddSimpleOnceBuffSFX(msg, *s);
    } else if (type == BuffSFXDef::THREE_STAGES) {
        if (auto t = std::dynamic_pointer_cast<const BuffThreeStageSFX>(rec)) AddThreeStagesBuffSFX(msg, t);
    }
}

void PlayerBuffSfxComp::RemoveBuffSFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.ends;
    r.running = false;
    // The typed helpers below call at() on this state without a test of their own, so this check
    // must stay ahead of them.
    if (!buffSFXs_ || !buffSFXs_->contains(msg.BuffState)) return;
    std::shared_ptr<SFXParam> rec = GetBuffSFXParam(msg);
    if (!rec) return;
    const std::string type = SfxType(msg.BuffState);
    if (type == BuffSFXDef::SIMPLE_LOOP) {
        if (const auto* s = dynamic_cast<const BuffSimpleSFX*>(rec.get())) RemoveSimpleLoopBuffSFX(msg, *s);
    } else if (type == BuffSFXDef::THREE_STAGES) {
        if (auto t = std::dynamic_pointer_cast<const BuffThreeStageSFX>(rec))
            RemoveThreeStegesBUffSFX(msg, t);
    }
}

void PlayerBuffSfxComp::AddSimpleLoopBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec) {
    Effects inner;
    inner.try_emplace(rec.sfx_main, CreateEffect(rec.sfx_main, false, nullptr));
    buffSFXs_->try_emplace(msg.BuffState, std::move(inner));
}

void PlayerBuffSfxComp::AddSimpleOnceBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec) {
    // The callback copies the state id because msg is only a reference and the effect ends long
    // after this call.
    auto end =
        orn::SafeAction::Wrap<>(this, [this, state = msg.BuffState] { RemoveSimpleOnceBuffSFX(state); });
    Effects inner;
    inner.try_emplace(rec.sfx_main, CreateEffect(rec.sfx_main, true, std::move(end)));
    buffSFXs_->try_emplace(msg.BuffState, std::move(inner));
}

void PlayerBuffSfxComp::AddThreeStagesBuffSFX(const BattleBuffMessage& msg,
                                              const std::shared_ptr<const BuffThreeStageSFX>& rec) {
    Effects inner;
    inner.try_emplace(rec->sfx_begin, CreateEffect(rec->sfx_begin, false, nullptr));
    // Filed before the routine starts, since the routine gives up when it finds no entry for the
    // state.
    buffSFXs_->try_emplace(msg.BuffState, std::move(inner));
    orn::CoroutineMgr::RunCo(
        DoAddThreeeStagesBuffSFX(eng::Weak<PlayerBuffSfxComp>(this), msg.BuffState, rec));
}

// Parameters are taken by value: the coroutine outlives the caller's statement, and references
// would dangle after the first wait.
eng::Routine PlayerBuffSfxComp::DoAddThreeeStagesBuffSFX(eng::Weak<PlayerBuffSfxComp> self, std::string state,
                                                         std::shared_ptr<const BuffThreeStageSFX> rec) {
    co_await eng::WaitSeconds(StageSeconds(rec->sfx_begin_time));
    PlayerBuffSfxComp* comp = self.Get();
    if (comp == nullptr || !comp->buffSFXs_ || !comp->buffSFXs_->contains(state)) co_return;
    if (const Effect* begin = comp->buffSFXs_->at(state).try_get(rec->sfx_begin)) {
        // Copied because the erase on the next line destroys the Effect that `begin` points to.
        const std::string id = begin->actorId;
        comp->buffSFXs_->at(state).erase(rec->sfx_begin);
        RemoveEffectActor(id);
    }
    // The removal above may have run callbacks: look the entry up again.
    if (!comp->buffSFXs_ || !comp->buffSFXs_->contains(state)) co_return;
    if (!comp->buffSFXs_->at(state).contains(rec->sfx_loop)) {
        Effect loop = comp->CreateEffect(rec->sfx_loop, false, nullptr);
        // Looked up once more instead of holding a reference across CreateEffect, which adds an
        // actor to the scene and may change the map.
        if (comp->buffSFXs_ && comp->buffSFXs_->contains(state))
            comp->buffSFXs_->at(state).try_emplace(rec->sfx_loop, std::move(loop));
    }
}

void PlayerBuffSfxComp::RemoveSimpleLoopBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec) {
    std::string id;
    if (const Effect* e = buffSFXs_->at(msg.BuffState).try_get(rec.sfx_main)) id = e->actorId;
    // The entry goes before the actor, so code run by the removal already sees the state as not
    // shown. The id was copied above for that reason.
    buffSFXs_->erase(msg.BuffState);
    RemoveEffectActor(id);
}

// Called by the end callback of an auto-destroying effect, so only the bookkeeping is left to
// drop.
void PlayerBuffSfxComp::RemoveSimpleOnceBuffSFX(const std::string& state) {
    if (!buffSFXs_ || !buffSFXs_->contains(state)) return;
    buffSFXs_->erase(state);
}

void PlayerBuffSfxComp::RemoveThreeStegesBUffSFX(const BattleBuffMessage& msg,
                                                 const std::shared_ptr<const BuffThreeStageSFX>& rec) {
    // Ids are gathered first because erasing the state destroys `inner`. Normally one of the two
    // is filed: the begin effect during its stage, the loop effect afterwards.
    std::vector<std::string> gone;
    const Effects& inner = buffSFXs_->at(msg.BuffState);
    for (const std::string* key : {&rec->sfx_begin, &rec->sfx_loop}) {
        if (const Effect* e = inner.try_get(*key)) gone.push_back(e->actorId);
    }
    buffSFXs_->erase(msg.BuffState);
    for (const auto& id : gone)
        RemoveEffectActor(id);
    Effect end = CreateEffect(rec->sfx_end, false, nullptr);
    if (!end.actorId.empty())
        orn::CoroutineMgr::RunCo(DoRemoveThreeStegesBUffSFX(end.actorId, rec->sfx_end_time));
}

eng::Routine PlayerBuffSfxComp::DoRemoveThreeStegesBUffSFX(std::string endActorId, float seconds) {
    co_await eng::WaitSeconds(StageSeconds(seconds));
    RemoveEffectActor(endActorId);
}

void PlayerBuffSfxComp::Update() {
    if (!buffSFXs_ || buffSFXs_->empty() || Owner() == nullptr) return;
    PlayerComp* player = Owner()->CompMgr().GetComp<PlayerComp>();
    // Without a PlayerComp the effects are drawn fully opaque.
    const float t = player ? player->Transparent() : 1.0f;
    for (auto& [state, inner] : *buffSFXs_) {
        for (auto& [res, effect] : inner) {
            orn::Actor* a = effect.actor.Get();
            SetSFXTransparent(effect, a ? a->Go() : nullptr, t);
        }
    }
}

// A transparency of about 0 switches the object off and leaves the materials alone; another value
// switches it on first, since the loop below skips renderers that are inactive in the hierarchy.
void PlayerBuffSfxComp::SetSFXTransparent(Effect& effect, eng::SceneObject* go, float t) {
    if (go == nullptr) return;
    if (eng::Mathf::Approximately(t, 0.0f)) {
        if (go->activeSelf()) go->SetActive(false);
        return;
    }
    if (!go->activeSelf()) go->SetActive(true);
    // The cached renderer pointers are raw, so the list is rebuilt whenever the object differs or
    // the component version has moved on.
    if (effect.cachedGo != go || effect.cachedVersion != eng::SceneObject::ComponentsVersion()) {
        effect.renderers.clear();
        for (eng::Renderer* r : go->GetComponentsInChildren<eng::Renderer>(true))
            effect.renderers.push_back({r});
        effect.cachedGo = go;
        effect.cachedVersion = eng::SceneObject::ComponentsVersion();
    }
    const std::string& alpha = AlphaName();
    for (Effect::Fade& f : effect.renderers) {
        eng::Renderer* r = f.renderer;
        if (!r->enabled() || r->sceneObject() == nullptr || !r->sceneObject()->activeInHierarchy()) continue;
        const auto& materials = r->materials(); // the renderer's own copies
        eng::Material* m = materials.empty() ? nullptr : materials.front().get();
        // The property lookup is repeated only when the renderer's first material has changed;
        // further materials are not faded.
        if (m != f.material) {
            f.material = m;
            f.alpha = m != nullptr && m->HasProperty(alpha);
        }
        // f.alpha is true only for a non-null material, so m needs no test here. An unchanged
        // value is not written again.
        if (f.alpha && !eng::Mathf::Approximately(m->GetFloat(alpha), t)) m->SetFloat(alpha, t);
    }
}

} // namespace skarn
