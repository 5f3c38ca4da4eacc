/*
 * Fades a grass patch near allies and blinks it when shots touch it. OnStart sets up the collider
 * and the ally list, OnResLoaded builds the two material controls on one shared batch control, and
 * Update picks the fade target each frame. The two effects meet in SwitchSharedMatCheck: the
 * fade's opacity decides whether a hit may blink. OnDestroy takes both halves down again.
 */
#include "game/battle/actors/GrassComp.h"

#include <cstdlib>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// The plain fader: one step of 1 / gradientLevels toward the target per call (the grass calls every frame).
class StepFader : public GrassAlphaControl {
public:
    StepFader(GrassAlphaConfig conf, DynamicBatchMaterialControl* dbm) : conf_(std::move(conf)), dbm_(dbm) {}
    void Show(bool fade) override { MoveTo(1.0f, fade); }
    void SemiTransparentShow() override { MoveTo(conf_.semiTransparentValue, true); }
    float Transparent() const override { return alpha_; }
    void Destroy() override { dbm_ = nullptr; }

private:
    // Makes one step per call, so a fade needs repeated calls. With 7 levels the step is about
    // 0.143: from 1 toward 0.45 the opacity goes 0.857, 0.714, 0.571 and then 0.45, as the
    // remaining 0.121 is less than a step.
    void MoveTo(float target, bool fade) {
        // The exact comparison works because the last step assigns the target itself. It makes the
        // per-frame calls cheap once the fade is done.
        if (alpha_ == target || dbm_.Get() == nullptr) return;
        if (eng::SceneObject* t = conf_.target.Get(); t != nullptr && !t->activeSelf()) t->SetActive(true);
        // Zero or negative levels give a step of 1, which reaches any target between 0 and 1 in
        // one call.
        const float step = conf_.gradientLevels > 0 ? 1.0f / static_cast<float>(conf_.gradientLevels) : 1.0f;
        if (!fade || std::abs(target - alpha_) <= step) {
            alpha_ = target;
        } else {
            alpha_ += target > alpha_ ? step : -step;
        }
        const bool opaque = eng::Mathf::Approximately(alpha_, 1.0f);
        DynamicBatchMaterialControl* d = dbm_.Get();
        // The order around SetFloat matters: copies are switched on before a partial opacity is
        // written, and switched off only after full opacity has been written to them.
        if (!opaque) d->UseCopies(true);
        d->SetFloat(conf_.transparentField, alpha_);
        if (opaque) d->UseCopies(false);
        if (conf_.setShadow) {
            // Shadows are cast only at full opacity, so they go with the first fading step and
            // return with the last.
            for (eng::Renderer* r : conf_.renderers)
                r->shadowCastingMode = opaque ? eng::ShadowCastingMode::On : eng::ShadowCastingMode::Off;
        }
    }

    GrassAlphaConfig conf_;
    eng::Weak<DynamicBatchMaterialControl> dbm_;
    // Starts fully shown, so Show on a new fader does nothing.
    float alpha_ = 1.0f;
};

// The battle's transparency control behind the grass's fading interface.
class TransparentFader : public GrassAlphaControl {
public:
    TransparentFader(const GrassAlphaConfig& conf, std::shared_ptr<DynamicBatchMaterialControl> dbm)
        : control_(ToConfig(conf), std::move(dbm)) {}
    void Show(bool fade) override { control_.Show(fade); }
    void SemiTransparentShow() override { control_.SemiTransparentShow(); }
    float Transparent() const override { return control_.Transparent(); }
    void Destroy() override { control_.Destroy(); }
    BattleTransparentControl* Transparency() override { return &control_; }

private:
    static TransparentControlConfig ToConfig(const GrassAlphaConfig& conf) {
        TransparentControlConfig c;
        c.target = conf.target;
        c.gradientLevels = conf.gradientLevels;
        c.transparentField = conf.transparentField;
        c.semiTransparentValue = conf.semiTransparentValue;
        for (eng::Renderer* r : conf.renderers) c.renderers.emplace_back(r);
        // The config carries the strategy as a plain int, so its default of 2 must keep matching
        // the BatchingStrategy value meant there.
        c.batchingStrt = static_cast<BatchingStrategy>(conf.batchingStrt);
        c.MaterialMgr = conf.MaterialMgr;
        c.setShadow = conf.setShadow;
        c.transparentQueueOffset = conf.transparentQueueOffset;
        return c;
    }
    BattleTransparentControl control_;
};

// A function-local static is built on first use, and the returned reference lets
// SetAlphaControlFactory replace it. Grass that already has its control keeps it until its model
// loads again.
GrassComp::AlphaControlFactory& Factory() {
    static GrassComp::AlphaControlFactory f;
    return f;
}

orn::SceneMgr* Scene() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? &gm->SceneMgr() : nullptr;
}

} // namespace

void GrassComp::SetAlphaControlFactory(AlphaControlFactory f) { Factory() = std::move(f); }

void GrassComp::InstallTransparentControl() {
    SetAlphaControlFactory([](const GrassAlphaConfig& conf, const std::shared_ptr<DynamicBatchMaterialControl>& dbm) {
        return std::unique_ptr<GrassAlphaControl>(std::make_unique<TransparentFader>(conf, dbm));
    });
}

GrassComp::GrassComp(BattleMapElementData d) : MapElementComp(std::move(d)) {}
GrassComp::~GrassComp() = default;

void GrassComp::OnStart() {
    ClientPhxColliderComp* cc = AddStaticCollider();
    colliderComp = cc;
    if (cc != nullptr && cc->Collider) {
        eng::Weak<GrassComp> self(this);
        // The returned id is needed to unsubscribe, and the collider is remembered weakly so that
        // the grass does not keep it alive.
        enterSub_ = cc->Collider->OnCollideEnterEvent.Subscribe([self](ClientPhxCollider& other) {
            if (GrassComp* g = self.Get()) g->OnCollideEnter(other);
        });
        subscribed_ = cc->Collider;
    }
    alliances.clear();
    allyIds_.clear();
    allyComps_.clear();
    if (BattleModel* m = BattleHelper::Model()) {
        // A snapshot of the camp: players who join it later are not considered by Update.
        alliances = m->GetPlayerDatasByCamp(m->LocalPlayerData().camp);
        for (const auto& p : alliances) allyIds_.push_back(std::to_string(p.actorId));
    }
    // Must stay as long as allyIds_, since Ally uses one index for both.
    allyComps_.assign(allyIds_.size(), eng::Weak<PlayerComp>());
}

void GrassComp::Unsubscribe() {
    // If the collider is already gone, its event went with it and there is nothing to unsubscribe
    // from.
    if (auto c = subscribed_.lock()) c->OnCollideEnterEvent.Unsubscribe(enterSub_);
    subscribed_.reset();
    enterSub_ = 0;
}

void GrassComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    MapElementComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    // On a repeated load the old controls are shut down before new ones are built for the new
    // renderer.
    if (alphaControl) alphaControl->Destroy();
    if (fieldControl) fieldControl->Destroy();
    std::vector<eng::Renderer*> renderers;
    if (auto* r = go->GetComponentInChildren<eng::Renderer>(true)) renderers.push_back(r);
    MatFieldAnimator* animator = go->GetComponentInChildren<MatFieldAnimator>(true);
    matFieldAnimator = animator;
    dbm = std::make_shared<DynamicBatchMaterialControl>(renderers);

    GrassAlphaConfig alpha;
    alpha.target = go;
    alpha.renderers = renderers;
    IBattleStage* stage = BattleHelper::Stage();
    if (BattleRenderMgr* rm = stage ? stage->BattleRenderMgr() : nullptr) alpha.MaterialMgr = &rm->MaterialMgr();
    alphaControl = Factory() ? Factory()(alpha, dbm) : nullptr;
    // Covers both no installed factory and a factory that returns null, so alphaControl is set
    // after every successful load.
    if (!alphaControl) alphaControl = std::make_unique<StepFader>(alpha, dbm.get());

    MatFieldControlConfig field;
    field.field = animator ? animator->Field : std::string();
    field.renderers = renderers;
    field.bestBatching = true;
    eng::Weak<GrassComp> self(this);
    // Lets the blink control ask whether the grass is fully shown. A grass that no longer exists
    // answers yes, so the callback never blocks.
    field.switchSharedMatCheck = [self] {
        GrassComp* g = self.Get();
        return g == nullptr || g->SwitchSharedMatCheck();
    };
    fieldControl = std::make_unique<BattleMaterialFieldControl>(std::move(field), dbm);
}

// Approximate because the opacity is a float; a missing fader counts as fully shown.
bool GrassComp::SwitchSharedMatCheck() const {
    return alphaControl == nullptr || eng::Mathf::Approximately(alphaControl->Transparent(), 1.0f);
}

void GrassComp::OnCollideEnter(ClientPhxCollider& other) {
    if (Go() == nullptr || !fieldControl) return;
    const int m = other.Mask;
    // The mask is compared as a whole value, not tested bit by bit, so a collider with a
    // combination of these masks would not match.
    if (m != ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN && m != ClientPhxCollisionMask::SKILL_ACTOR_SERVER_SYN &&
        m != ClientPhxCollisionMask::SKILL_EXPLODE)
        return;
    // During a fade or while half transparent a hit is ignored, which leaves the materials to the
    // fader.
    if (!SwitchSharedMatCheck()) return;
    if (MatFieldAnimator* a = matFieldAnimator.Get()) fieldControl->Blink(a->Curve);
}

bool GrassComp::IsTileVisToGrass(int x, int y) const {
    return IsTileVisToGrass(x, y, KVConfTable::Conf()->battle_conf.grass_vision);
}

// The area is a square around LB, edges included. With LB (5, 5) and vision 2, tile (7, 3) counts
// and (8, 5) does not.
bool GrassComp::IsTileVisToGrass(int x, int y, int vision) const {
    const orn::Int2 g = data.TileRect.LB;
    return std::abs(x - g.x) <= vision && std::abs(y - g.y) <= vision;
}

PlayerComp* GrassComp::Ally(std::size_t i) {
    // Kept weakly once found: the per-frame walk then needs no lookup by id.
    if (PlayerComp* p = allyComps_[i].Get()) return p;
    orn::SceneMgr* scene = Scene();
    orn::Actor* a = scene ? scene->GetActor(allyIds_[i]) : nullptr;
    PlayerComp* p = a ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    // A failed lookup stores null, so it is tried again on the next call; this finds allies whose
    // actor appears late or is created anew.
    allyComps_[i] = p;
    return p;
}

void GrassComp::Update() {
    if (Go() == nullptr || !alphaControl) return;
    const int vision = KVConfTable::Conf()->battle_conf.grass_vision;
    bool near = false;
    // Stops at the first ally in range, since one is enough.
    for (std::size_t i = 0; i < allyIds_.size() && !near; ++i) {
        PlayerComp* p = Ally(i);
        eng::SceneObject* model = p ? p->Go() : nullptr;
        // An ally without a model has no tile to test, and a dead one does not reveal the grass.
        if (model == nullptr || p->Hp() <= 0) continue;
        const orn::Int2 tile = BattleHelper::GetTileIndex(*model->transform());
        near = IsTileVisToGrass(tile.x, tile.y, vision);
    }
    if (near) {
        alphaControl->SemiTransparentShow();
    } else {
        // Called every frame even when fully shown, because the plain fader advances only when
        // called.
        alphaControl->Show(true);
    }
}

void GrassComp::OnDestroy() {
    if (alphaControl) alphaControl->Destroy();
    if (fieldControl) fieldControl->Destroy();
    // Comes before the collider is removed, while the subscription can still be taken back.
    Unsubscribe();
    RemoveStaticCollider();
    MapElementComp::OnDestroy();
}

} // namespace skarn
