// The server update dispatch of the battle network controller.
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

namespace {

// Gives an event three ways out: Now emits it on the bus during the call, while Pre and Post build
// it in place and append it to one of the context's two queues. Each does nothing when its bus or
// context is null.
struct Dispatch {
    float time = 0;
    orn::EventMgr* bus = nullptr;
    BattleContext* ctx = nullptr;

    void Now(const orn::Event& e) const {
        if (bus != nullptr) bus->EmitEvent(e);
    }
    template <typename E, typename... Args> void Pre(Args&&... args) const {
        if (ctx != nullptr) ctx->mapPreStatusEventQueue.push_back(std::make_shared<E>(std::forward<Args>(args)...));
    }
    template <typename E, typename... Args> void Post(Args&&... args) const {
        if (ctx != nullptr) ctx->mapPostStatusEventQueue.push_back(std::make_shared<E>(std::forward<Args>(args)...));
    }
};

// Index minus 1, wrapping rather than overflowing on a hostile value.
std::int32_t Minus1(std::int32_t v) {
    // The lowest value, -2147483648, becomes -2147483649 in 64 bits and comes back from the cast
    // as 2147483647; an ordinary 1 gives 0.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(v) - 1);
}

// Builds one Record from each message item, in message order; an empty list gives an empty vector,
// which the callers still pass on.
template <typename Record, typename Items> std::vector<Record> Records(const Items& items) {
    std::vector<Record> out;
    out.reserve(static_cast<std::size_t>(items.size()));
    for (const auto& item : items)
        out.emplace_back(item);
    return out;
}

} // namespace

// Checks the time, decodes, then hands the lists out in a fixed order: immediate events and
// respawns first, then buffs, spawns, effect starts and map changes, then the move statuses, and
// last the hurts, bounces, stops and removals. A failed check or decode drops the whole update.
void BattleNetworkController::OnSCServerUpdate(const orn::StreamMsg& msg) {
    const auto* ts = dynamic_cast<const orn::TsStreamMsg*>(&msg);
    // A message without a timestamp counts as time 0, so the backwards check below drops it once
    // the newest accepted time exceeds one server slice.
    const float t = ts != nullptr ? ts->Timestamp : 0.0f;
    // Checked before the model and the queues see anything of the update.
    if (!FiniteServerTime(t, msg.Op)) return;
    // A time too far ahead must not reach lastUpdateTime_, or the normal updates after it would be
    // dropped as running backwards. Without a stage or clock there is nothing to compare with, and
    // this check is skipped.
    if (IBattleStage* stage = BattleHelper::Stage();
        stage != nullptr && stage->Clock() != nullptr && t > stage->Clock()->CurrentTime + MAX_SERVER_LEAD) {
        orn::Logger::LogWarning("server time runs ahead: {0} at {1}", t, stage->Clock()->CurrentTime);
        return;
    }
    // An update may be late by up to one server slice and still be applied.
    if (t < lastUpdateTime_ - ClientLerpStrategy::STANDARD_SERVER_SLICE) {
        orn::Logger::LogWarning("server time runs backwards: {0} after {1}", t, lastUpdateTime_);
        return;
    }
    // The maximum keeps an accepted late update from pulling the mark back; otherwise a run of
    // late updates could each lower the limit by another slice.
    lastUpdateTime_ = std::max(lastUpdateTime_, t);
    // Shared ownership lets the barrier hits point into the message and keep it alive after this
    // method returns.
    auto shared = std::make_shared<proto::SCBattleUpdate>();
    if (!shared->ParseFromArray(msg.Value.data(), static_cast<int>(msg.Value.size()))) {
        orn::Logger::LogWarning("decode stage msg failed: {0}, {1} bytes", msg.Op, msg.Value.size());
        return;
    }
    const proto::SCBattleUpdate& m = *shared;

    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    BattleModel* model = Model();
    // Null without a game manager, or when the registered controller has another type. The steps
    // that need it are then skipped, while the bus events and queued events still go out.
    auto* mc = gm != nullptr
                   ? dynamic_cast<BattleMessageController*>(gm->GetController("BattleMessageController"))
                   : nullptr;
    Dispatch d;
    d.time = t;
    d.bus = gm != nullptr ? &gm->EventMgr() : nullptr;
    d.ctx = context_.get();
    if (mc == nullptr) orn::Logger::LogWarning("no battle message controller for server update");

    // The wire index counts from 1 and 0 means none, so 3 goes out as 2.
    if (m.tankspawnindex() != 0) d.Pre<TutorialTankRespawnEvent>(Minus1(m.tankspawnindex()), t);
    for (const auto& item : m.cast())
        d.Now(EndCastSkillEvent(std::make_shared<const SCEndCastSkillData>(ActorCastSkill(item))));
    for (const auto& item : m.manaupdate())
        d.Now(SCSpecialSkillManaUpdateEvent(item.actorid(), item.mana()));
    for (const auto& item : m.heal())
        d.Now(ActorHealEvent(item.actorid(), item.srcid(), static_cast<float>(item.totalhp())));
    for (const auto& item : m.changebarrels())
        d.Now(OtherTankBarrelChangeEvent(item));
    {
        // The hits share the decoded update.
        std::vector<std::shared_ptr<const proto::BattleBarrierHit>> hits;
        hits.reserve(static_cast<std::size_t>(m.barrierhit_size()));
        // Each pointer aims at one hit but owns the whole decoded update, so no hit is copied.
        for (const auto& hit : m.barrierhit())
            hits.emplace_back(shared, &hit);
        // Goes out even when the list is empty.
        d.Now(BarrierHitEvent(std::move(hits)));
    }
    if (mc != nullptr) {
        for (const auto& item : m.tankrespawn())
            mc->HandlePlayerRespawn(ActorRespawn(item), t);
        for (const auto& item : m.teleportmoves())
            mc->HandleActorTeleport(ActorTeleportMove(item), t);
    }
    // An inputoutput of 0 adds a buff and 1 removes it; other values are ignored. Only adding
    // needs the dictionary, since removal goes by buff and actor id.
    for (const auto& item : m.buffupdate()) {
        if (item.inputoutput() == 0) {
            const std::string* state = nullptr;
            if (model != nullptr && model->BuffReHashDic) {
                auto it = model->BuffReHashDic->find(item.buffstate());
                if (it != model->BuffReHashDic->end()) state = &it->second;
            }
            if (state == nullptr) {
                // Only this buff is lost; the rest of the update still applies.
                orn::Logger::LogWarning("unknown buff type:{0}", item.buffstate());
                continue;
            }
            d.Pre<AddBuffEvent>(item.buffid(), *state, item.actorid(), item.casterid(), item.duration(), t);
        } else if (item.inputoutput() == 1) {
            d.Pre<RemoveBuffEvent>(item.buffid(), item.actorid(), t);
        }
    }
    if (mc != nullptr) mc->HandleSkillActorRespawn(Records<SkillActorSpawn>(m.actorspawn()), t);
    d.Pre<SkillActorWarningEvent>(Records<SkillActorWarn>(m.actorwarn()), t);
    if (mc != nullptr) mc->HandleSkillSummonRespawn(Records<SkillSummonRespawn>(m.summonerspawn()), t);
    for (const auto& item : m.summonerchange())
        d.Pre<SkillSummonChangeEvent>(SkillSummonChange(item), t);
    d.Pre<SkillSummonReadyEvent>(Records<SkillSummonReady>(m.summonerready()), t);
    d.Pre<SkillSummonWarningEvent>(Records<SkillSummonWarning>(m.summonerwarning()), t);
    if (mc != nullptr) {
        // Starts go before updates, and stops follow only after the move statuses, so an effect
        // named in all three lists is handed over in that order.
        mc->HandleEffectStart(Records<EffectStart>(m.effectstart()), t);
        auto updates = Records<EffectUpdate>(m.effectupdate());
        mc->HandleEffectUpdate(updates, t);
    }
    {
        std::vector<MapElementChange> changes;
        changes.reserve(static_cast<std::size_t>(m.mapchange_size()));
        for (const auto& item : m.mapchange()) {
            MapElementChange change(item);
            // The model changes at once while the event only joins a queue, so whoever handles the
            // event later finds the model already updated.
            if (model != nullptr) model->UpdateMapElement(change);
            changes.push_back(change);
        }
        d.Pre<MapElementChangeEvent>(std::move(changes), t);
    }
    if (mc != nullptr) {
        const std::string& block = m.movestatus();
        // The span borrows the bytes of the decoded message without copying them, so it is good
        // only while that message lives.
        mc->HandleMoveStatusBytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()), t);
    }
    // Hurts wait in the post-status queue, unlike the heals above, which were emitted at once.
    for (const auto& item : m.hurt())
        d.Post<ActorHurtEvent>(item.actorid(), item.srcid(), static_cast<float>(item.totalhp()), t);
    for (const auto& item : m.bounces())
        d.Post<ActorBounceEvent>(ActorBounce(item), t);
    if (mc != nullptr) {
        auto stops = Records<EffectStop>(m.effectstop());
        mc->HandleEffectStop(stops, t);
        mc->HandleSkillSummonDismiss(Records<SkillSummonDismiss>(m.summonerdismisses()), t);
        mc->HandleSkillSummonDestroy(Records<SkillSummonDestroy>(m.summonerdestroy()), t);
        mc->HandleSkillActorDestroy(Records<SkillActorDestroy>(m.actordestroy()), t);
    }
    if (m.tankdeadindex() != 0) d.Post<TutorialTankDeadEvent>(Minus1(m.tankdeadindex()), t);
    // Camp scores are taken only from a message that also carries at least one tile, and they are
    // set before the tile event is queued.
    if (m.has_paintmatch() && m.paintmatch().tiles_size() > 0) {
        if (model != nullptr) {
            model->SetTurfScoreByCamp(1, m.paintmatch().campa());
            model->SetTurfScoreByCamp(2, m.paintmatch().campb());
        }
        d.Post<PaintTileEvent>(m.paintmatch().tiles(), t);
    }
}

} // namespace skarn
