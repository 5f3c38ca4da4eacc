/*
 * Turns each server update into events on the battle context's queues while keeping the last known
 * position and facing per actor. Spawns seed those records, moves and teleports derive a facing
 * from them and overwrite them, and ends remove them, so messages have to be handled in the order
 * they happened. A move block is first parsed whole into scratch maps and only then applied to
 * records, components and the status event. Effect updates and stops depend on a start stored
 * earlier under the same id.
 */
#include "game/battle/flow/BattleMessageController.h"

#include <array>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/ServerStateComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"

namespace skarn {

namespace {

// Reads big-endian values; every read fails once the block is exhausted, never past it.
class BlockReader {
public:
    explicit BlockReader(std::span<const std::uint8_t> b) : b_(b) {}
    bool U(std::size_t n, std::uint32_t& out) {
        // pos_ grows only after this check, so it stays at or below the size and the unsigned
        // subtraction cannot wrap. A failed read leaves pos_ and out as they were.
        if (b_.size() - pos_ < n) return false;
        out = 0;
        // Earlier bytes move up by eight bits each round: 0x01 followed by 0x02 gives 1 * 256 + 2
        // = 258.
        for (std::size_t i = 0; i < n; ++i)
            out = (out << 8) | b_[pos_ + i];
        pos_ += n;
        return true;
    }
    bool I32(std::int32_t& out) {
        std::uint32_t u = 0;
        if (!U(4, u)) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

// Bits 0 to 5 of the flag byte stand for tanks 1 to 6; the decoder does not look at bit 6.
constexpr int TANK_SLOTS = 6;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

} // namespace

// A context given at construction wins. Otherwise the network controller is asked on each call and
// nothing is cached, so a context replaced there is picked up by the next message.
BattleContext* BattleMessageController::Context() const {
    if (context_ != nullptr) return context_;
    orn::GameMgr* gm = Gm();
    auto* network =
        gm != nullptr ? dynamic_cast<BattleNetworkController*>(gm->GetController("BattleNetworkController")) : nullptr;
    return network != nullptr ? network->Context() : nullptr;
}

void BattleMessageController::Reset() {
    ClearServerPosRecords();
    ClearForwardRecords();
    ClearEffectIDRecords();
}

namespace {

// Dropped without a context.
template <typename Event, typename Q, typename... Args>
void Enqueue(BattleContext* ctx, Q BattleContext::*q, Args&&... args) {
    if (ctx != nullptr) (ctx->*q).push_back(std::make_shared<Event>(std::forward<Args>(args)...));
}

} // namespace

// Goes straight to the game's event manager instead of a context queue. The records then move to
// the spawn point, so the next move is measured from there and not from the tank's old position.
void BattleMessageController::HandlePlayerRespawn(const ActorRespawn& record, float time) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(ActorRespawnEvent(record, time));
    SetServerPosRecrod(record.ActorId, record.ServerPostion);
    SetForwardRecord(record.ActorId, record.ServerForward);
}

void BattleMessageController::HandleActorTeleport(const ActorTeleportMove& record, float time) {
    BattleActorMoveStatus status;
    status.ActorId = record.ActorId;
    status.ServerPosition = record.ServerPosition;
    // The facing becomes the direction from the old position to the target, and the target becomes
    // the base for the next move.
    SetEntityStatusForward(status);
    Enqueue<SkillTeleportEvent>(Context(), &BattleContext::mapPostStatusEventQueue, record.SkillId, status, time);
}

void BattleMessageController::HandleSkillActorRespawn(std::span<const SkillActorSpawn> records, float time) {
    // Seeded even without a context, so the first move of a new actor has a position to measure
    // from. The batch then travels as one event, while the ends below queue one per record.
    for (const SkillActorSpawn& r : records) {
        SetServerPosRecrod(r.ActorId, r.ServerPostion);
        SetForwardRecord(r.ActorId, r.ServerForward);
    }
    Enqueue<SkillActorRespawnEvent>(Context(), &BattleContext::mapPreStatusEventQueue, records, time);
}

void BattleMessageController::HandleSkillSummonRespawn(std::span<const SkillSummonRespawn> records, float time) {
    for (const SkillSummonRespawn& r : records) {
        SetServerPosRecrod(r.ActorId, r.ServerPosition);
        SetForwardRecord(r.ActorId, r.ServerForward);
    }
    Enqueue<SkillSummonRespawnEvent>(Context(), &BattleContext::mapPreStatusEventQueue, records, time);
}

void BattleMessageController::HandleSkillActorDestroy(std::span<const SkillActorDestroy> records, float time) {
    BattleContext* ctx = Context();
    // Dropping both records keeps a later actor with the same id from inheriting this one's
    // position and facing.
    for (const SkillActorDestroy& r : records) {
        RemoveServerPosRecord(r.ActorId);
        RemoveForwardRecord(r.ActorId);
        Enqueue<SkillActorDestroyEvent>(ctx, &BattleContext::mapPostStatusEventQueue, r, time);
    }
}

void BattleMessageController::HandleSkillSummonDismiss(std::span<const SkillSummonDismiss> records, float time) {
    BattleContext* ctx = Context();
    for (const SkillSummonDismiss& r : records) {
        RemoveServerPosRecord(r.ActorId);
        RemoveForwardRecord(r.ActorId);
        Enqueue<SkillSummonDismissEvent>(ctx, &BattleContext::mapPostStatusEventQueue, r, time);
    }
}

void BattleMessageController::HandleSkillSummonDestroy(std::span<const SkillSummonDestroy> records, float time) {
    BattleContext* ctx = Context();
    for (const SkillSummonDestroy& r : records) {
        RemoveServerPosRecord(r.ActorId);
        RemoveForwardRecord(r.ActorId);
        Enqueue<SkillSummonDestroyEvent>(ctx, &BattleContext::mapPostStatusEventQueue, r, time);
    }
}

void BattleMessageController::HandleEffectStart(std::span<const EffectStart> records, float time) {
    BattleContext* ctx = Context();
    for (const EffectStart& r : records) {
        SetEffectRecord(r.EffectId, r);
        Enqueue<SkillEffectStartEvent>(ctx, &BattleContext::mapPreStatusEventQueue, r, time);
    }
}

void BattleMessageController::HandleEffectUpdate(std::span<EffectUpdate> records, float time) {
    BattleContext* ctx = Context();
    for (EffectUpdate& r : records) {
        auto it = effectRerords.find(r.EffectId);
        if (it == effectRerords.end()) {
            orn::Logger::LogWarning("no effect record to update!");
            continue;
        }
        r.EffectStart = it->second;
        Enqueue<SkillEffectUpdateEvent>(ctx, &BattleContext::mapPreStatusEventQueue, r, time);
    }
}

void BattleMessageController::HandleEffectStop(std::span<EffectStop> records, float time) {
    BattleContext* ctx = Context();
    for (EffectStop& r : records) {
        auto it = effectRerords.find(r.EffectId);
        if (it == effectRerords.end()) {
            orn::Logger::LogWarning("no effect record to stop!");
            continue;
        }
        r.EffectStart = it->second;
        // Queued before the record is erased, because the event needs the stored start. A second
        // stop for the same id in the batch finds nothing and is dropped with the warning.
        Enqueue<SkillEffectStopEvent>(ctx, &BattleContext::mapPostStatusEventQueue, r, time);
        RemoveEffectRecord(r.EffectId);
    }
}

// Run when a parse fails, so that entries read before the break cannot be taken for a complete
// block.
void BattleMessageController::ClearScratch() {
    tankCoveMove.clear();
    tankPartMove.clear();
    singleBulletMove.clear();
    twiceBulletMove.clear();
    duplicates_.clear();
}

bool BattleMessageController::DoCodeMoveArray(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < MIN_BLOCK) return false;
    BlockReader r(bytes);
    std::uint32_t flags = 0;
    r.U(1, flags);
    tankCoveMove.clear();
    tankPartMove.clear();
    duplicates_.clear();
    // One bit decides for the whole block, so at most one of the two tank maps gets entries. Flags
    // 0x83 announce tanks 1 and 2 with 3-byte cells, 6 bytes in all; 0x03 announces the same tanks
    // with 2-byte offsets, 4 bytes.
    const bool absolute = (flags & 0x80u) != 0;
    for (int i = 0; i < TANK_SLOTS; ++i) {
        if ((flags & (1u << i)) == 0) continue;
        std::uint32_t v = 0;
        if (!r.U(absolute ? 3 : 2, v)) return ClearScratch(), false;
        (absolute ? tankCoveMove : tankPartMove).insert_or_assign(i + 1, static_cast<std::int32_t>(v));
    }
    singleBulletMove.clear();
    std::uint32_t count = 0;
    if (!r.U(1, count)) return ClearScratch(), false;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t number = 0;
        std::int32_t code = 0;
        if (!r.U(1, number) || !r.I32(code)) return ClearScratch(), false;
        const std::int32_t id = NetOptimizeHelper::GetBulletId(static_cast<std::int32_t>(number));
        // try_emplace keeps the first code for an id, and the repeat is noted for a later warning.
        // Its code still had to be read to bring the reader to the next entry.
        if (!singleBulletMove.try_emplace(id, code).second) duplicates_.push_back(id);
    }
    twiceBulletMove.clear();
    if (!r.U(1, count)) return ClearScratch(), false;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t number = 0;
        std::int32_t first = 0, second = 0;
        if (!r.U(1, number) || !r.I32(first) || !r.I32(second)) return ClearScratch(), false;
        const std::int32_t id = NetOptimizeHelper::GetBulletId(static_cast<std::int32_t>(number));
        if (!twiceBulletMove.try_emplace(id, first, second).second) duplicates_.push_back(id);
    }
    return true;
}

void BattleMessageController::HandleMoveStatusBytes(std::span<const std::uint8_t> bytes, float time) {
    ActorStatusMap single;
    ActorStatusListMap parts;
    const auto queue = [&] {
        if (BattleContext* ctx = Context())
            ctx->mapStatusEventQueue.push_back(
                std::make_shared<MapStatusEvent>(std::move(single), std::move(parts), time));
    };
    // DoCodeMoveArray would refuse such a block too, but then the warning for a broken block would
    // be logged.
    if (bytes.size() < MIN_BLOCK) return queue();
    // Read once for the block's positions: the map's extent is two table lookups.
    const NetOptimizeHelper::Frame frame = NetOptimizeHelper::CurrentFrame();
    if (!frame.grid.IsUsable()) {
        orn::Logger::LogWarning("bad move block: grid not usable");
        return queue();
    }
    // Parsing ends before the first record changes, which is how a broken block leaves the state
    // untouched.
    if (!DoCodeMoveArray(bytes)) {
        orn::Logger::LogWarning("bad move block: ends inside an entry");
        return queue();
    }
    // One allocation per map for the whole block.
    single.reserve(tankCoveMove.size() + tankPartMove.size() + singleBulletMove.size());
    parts.reserve(twiceBulletMove.size());
    // A projectile number repeated in one list: the later entry is dropped.
    for (std::int32_t id : duplicates_)
        orn::Logger::LogWarning("already have status:{0}", id);

    // The duplicate test comes first so that a dropped entry does not shift the records. The
    // facing must be filled in before RefreshServerStateComp copies it to the component.
    const auto add = [&](std::int32_t id, eng::Vector3 pos) {
        if (single.contains(id)) {
            orn::Logger::LogWarning("already have status:{0}", id);
            return;
        }
        BattleActorMoveStatus s;
        s.ActorId = id;
        s.ServerPosition = pos;
        SetEntityStatusForward(s);
        RefreshServerStateComp(s, time);
        single.insert_or_assign(id, s);
    };
    for (const auto& [id, cell] : tankCoveMove) {
        const eng::Vector2 p = NetOptimizeHelper::UnTranslate2D(frame, cell);
        add(id, {p.x, p.y, 0});
    }
    for (const auto& [id, offset] : tankPartMove) {
        auto rec = serverPosRecords.find(id);
        if (rec == serverPosRecords.end()) {
            orn::Logger::LogWarning("no record for tank:{0}", id);
            continue;
        }
        // The offset counts from the cell of the last recorded position, so that position is
        // turned back into a cell, moved and decoded again. When DAdd reports failure the tank is
        // skipped and keeps its old record.
        const auto [cell, ok] = NetOptimizeHelper::DAdd(
            NetOptimizeHelper::Translate2D(frame, rec->second.x, rec->second.y), offset);
        if (!ok) {
            orn::Logger::LogWarning("dadd false for tank:{0}", id);
            continue;
        }
        const eng::Vector2 p = NetOptimizeHelper::UnTranslate2D(frame, cell);
        add(id, {p.x, p.y, 0});
    }
    for (const auto& [id, code] : singleBulletMove)
        add(id, NetOptimizeHelper::UnTranslate3D(frame, code));
    // Two positions of one projectile, in order. The second is measured from the first, which
    // SetEntityStatusForward has just stored: from (0,0,0) through (3,0,0) to (3,4,0) the facings
    // are (1,0,0) and (0,1,0), and the component ends with the second.
    for (const auto& [id, codes] : twiceBulletMove) {
        auto& list = parts.try_emplace(id).first->second;
        for (std::int32_t code : {codes.first, codes.second}) {
            BattleActorMoveStatus s;
            s.ActorId = id;
            s.ServerPosition = NetOptimizeHelper::UnTranslate3D(frame, code);
            SetEntityStatusForward(s);
            list.push_back(s);
            RefreshServerStateComp(s, time);
        }
    }
    queue();
}

// Fills in the facing from the step since the last record, then makes this position the new base.
// From (1,1,0) to (4,5,0) the step is (3,4,0) with length 5, so the facing is (0.6,0.8,0).
void BattleMessageController::SetEntityStatusForward(BattleActorMoveStatus& status) {
    const std::int32_t id = status.ActorId;
    auto rec = serverPosRecords.find(id);
    if (rec != serverPosRecords.end()) {
        const eng::Vector3 d = status.ServerPosition - rec->second;
        // A zero step has no direction, so an actor that stood still keeps its last facing. With
        // none stored, ServerForward stays as the caller passed it.
        if (d.sqrMagnitude() == 0) {
            auto fwd = forwardRecords.find(id);
            if (fwd != forwardRecords.end()) {
                status.ServerForward = fwd->second;
            } else {
                orn::Logger::LogWarning("no invalid forward");
            }
        } else {
            status.ServerForward = d.normalized();
            SetForwardRecord(id, status.ServerForward);
        }
    } else {
        orn::Logger::LogWarning("no server pos record to calculate this actor's forward:{0}", id);
    }
    // Must follow the subtraction above. It also runs when there was no record, so the next status
    // has a base.
    SetServerPosRecrod(id, status.ServerPosition);
}

// Without an actor or component this does nothing; the records and the status event still carry
// the move. Only x and y reach the component.
void BattleMessageController::RefreshServerStateComp(const BattleActorMoveStatus& status, float time) {
    orn::GameMgr* gm = Gm();
    if (!gm) return;
    orn::Actor* actor = gm->SceneMgr().GetActor(static_cast<std::int64_t>(status.ActorId));
    if (!actor) return;
    auto* comp = actor->CompMgr().GetComp<ServerStateComp>();
    if (!comp) return;
    comp->Timestamp = time;
    comp->SetPosition({status.ServerPosition.x, status.ServerPosition.y});
    comp->Forward = {status.ServerForward.x, status.ServerForward.y};
}

} // namespace skarn
