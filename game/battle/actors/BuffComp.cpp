/*
 * Keeps two maps in step: the active buffs by id, and a count of them per state. Adding raises the
 * count and then runs the add trigger; removing erases the buff, lowers the count and then runs
 * the remove trigger. Both triggers read the count after the change, so 1 on an add means the
 * first buff of its state and 0 on a removal means the last. A snapshot goes through the same two
 * paths.
 */
#include "game/battle/actors/BuffComp.h"

#include <array>
#include <charconv>
#include <unordered_set>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/actors/PlayerBuffAfxComp.h"
#include "game/battle/actors/PlayerBuffSfxComp.h"
#include "game/data/Tables.h"

namespace skarn {

namespace {
constexpr std::array<std::string_view, 4> FREEZE_STATES = {"buff_state_frozen", "buff_state_stun",
                                                           "buff_state_tiny_stun", "buff_state_weapon_disabled"};

void EmitOnBus(const orn::Event& e) {
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr) gm->EventMgr().EmitEvent(e);
}
} // namespace

bool BuffComp::IsFreezeState(std::string_view buffState) {
    for (auto s : FREEZE_STATES)
        if (s == buffState) return true;
    return false;
}

// The whole id must parse as a number that fits: "12" gives 12, while "12a", an empty id or an
// overflowing one gives 0.
std::int32_t BuffComp::OwnerActorId() const {
    if (Owner() == nullptr) return 0;
    const std::string& id = Owner()->ID();
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
    return ec == std::errc() && end == id.data() + id.size() ? v : 0;
}

bool BuffComp::IsLocal() const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && Owner() != nullptr && Owner()->ID() == std::to_string(m->LocalPlayerId);
}

std::int32_t BuffComp::CountOf(const std::string& buffState) const {
    auto it = buffCount_.find(buffState);
    return it == buffCount_.end() ? 0 : it->second;
}

void BuffComp::AddBuff(std::int32_t buffId, const std::string& buffState, std::int32_t actorId,
                       std::int32_t casterId, float duration) {
    // A repeat must not reach the count: one removal ends the id, so a second increment would
    // never be taken back.
    if (buffDic_.contains(buffId)) return;
    auto row = buff_states::GetById(buffState);
    // The text is shown for each new id, even when another buff of the same state is already
    // active.
    if (row && row->display_info && IsLocal()) {
        const eng::Color color = row->category == "buff"     ? eng::Color(0, 1, 0, 1)
                                 : row->category == "debuff" ? eng::Color(1, 0, 0, 1)
                                                             : eng::Color(1, 1, 1, 1);
        EmitOnBus(ActorInfoEvent(OwnerActorId(), row->desc, color, ActorInfoEvent::Category::Buff));
    }
    // Raised before the trigger, which takes a count of 1 as the first buff of the state.
    buffCount_[buffState] += 1;
    BattleBuffMessage msg;
    msg.BuffId = buffId;
    msg.BuffState = buffState;
    msg.ActorId = actorId;
    msg.CastActorId = casterId;
    msg.Duration = duration;
    TriggerAddBuff(msg);
    buffDic_.insert_or_assign(buffId, std::move(msg));
}

void BuffComp::TriggerAddBuff(const BattleBuffMessage& msg) {
    if (IsFreezeState(msg.BuffState)) {
        BattleActorFreezeMessage m;
        m.ActorId = OwnerActorId();
        m.BuffState = msg.BuffState;
        EmitOnBus(StartFreezeEvent(m));
    }
    // With two buffs of one state, the second add finds a count of 2 and stops here, so the
    // effects start once. The freeze event above is sent for both.
    if (CountOf(msg.BuffState) != 1 || Owner() == nullptr) return;
    if (auto* sfx = Owner()->CompMgr().GetComp<PlayerBuffSfxComp>()) sfx->AddBuffSFX(msg);
    if (IsLocal()) {
        if (auto* afx = Owner()->CompMgr().GetComp<PlayerBuffAfxComp>()) afx->AddBuffAFX(msg);
    }
}

void BuffComp::RemoveBuff(std::int32_t buffId, std::int32_t actorId) {
    (void)actorId;
    RemoveBuff(buffId);
}

void BuffComp::RemoveBuff(std::int32_t buffId) {
    auto it = buffDic_.find(buffId);
    if (it == buffDic_.end()) return;
    // A copy, because the erase destroys the stored message and the trigger still needs it.
    const BattleBuffMessage msg = it->second;
    buffDic_.erase(buffId);
    auto c = buffCount_.find(msg.BuffState);
    if (c != buffCount_.end()) {
        // An entry that reaches 0 stays in the map, since the trigger looks it up to learn that
        // the last buff of the state has gone.
        c->second -= 1;
        if (c->second < 0) {
            orn::Logger::LogError("invalid buff count:{0}", msg.BuffState);
            c->second = 0;
        }
    }
    TriggerRemoveBuff(msg);
}

void BuffComp::TriggerRemoveBuff(const BattleBuffMessage& msg) {
    if (IsFreezeState(msg.BuffState)) {
        BattleActorFreezeMessage m;
        m.ActorId = OwnerActorId();
        m.BuffState = msg.BuffState;
        EmitOnBus(StopFreezeEvent(m));
    }
    auto c = buffCount_.find(msg.BuffState);
    // Of two buffs of one state, the first removal leaves 1 and stops here; the second leaves 0
    // and takes the effects down.
    if (c == buffCount_.end() || c->second != 0 || Owner() == nullptr) return;
    if (auto* sfx = Owner()->CompMgr().GetComp<PlayerBuffSfxComp>()) sfx->RemoveBuffSFX(msg);
    if (IsLocal()) {
        if (auto* afx = Owner()->CompMgr().GetComp<PlayerBuffAfxComp>()) afx->RemoveBuffAFX(msg);
    }
}

// Removals run before additions. If a state's only buff is replaced by one with a new id, its
// count goes from 1 to 0 and back to 1, so its effects are stopped and started again.
void BuffComp::SetInfo(const std::vector<BattleBuffInfo>& infos, std::int32_t actorId) {
    std::unordered_set<std::int32_t> wanted;
    for (const auto& i : infos) wanted.insert(i.BuffId);
    // Gathered first because RemoveBuff erases from the map this loop walks.
    std::vector<std::int32_t> gone;
    for (const auto& [id, msg] : buffDic_)
        if (!wanted.contains(id)) gone.push_back(id);
    for (std::int32_t id : gone) RemoveBuff(id);
    for (const auto& i : infos) {
        if (buffDic_.contains(i.BuffId)) continue; // also a repeated id: the first entry stands
        // A buff that enters here carries duration 0; one already active keeps the message it was
        // added with.
        AddBuff(i.BuffId, i.BuffState.value_or(std::string()), actorId, i.CasterId, 0);
    }
}

// True when no buff is active; otherwise a single state that does not allow hiding is enough to
// refuse it.
bool BuffComp::GetHiddenInGrass() const {
    for (const auto& [id, msg] : buffDic_) {
        auto row = buff_states::GetById(msg.BuffState);
        if (!row || !row->hidden_in_grass) return false;
    }
    return true;
}

} // namespace skarn
