/*
 * Holds the event constructors that read protobuf messages, which lets the header do with forward
 * declarations, and the one that bounds a base's health ratio. Ball positions and forwards are
 * unpacked from their network form here, so listeners receive plain vectors.
 */
#include "game/battle/flow/BattleEvents.h"

#include <algorithm>

#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

MatchInfoFetchedEvent::MatchInfoFetchedEvent(std::shared_ptr<const proto::SCBattleFetchMatchInfo> m)
    : GeneralEvent(std::string(NAME)), Message(std::move(m)) {
    // With a null message the times stay 0 and the three info pointers stay null.
    if (!Message) return;
    MatchElapsedTime = Message->matchelapsedtime();
    MatchStartTime = Message->matchstarttime();
    // An unset protobuf sub-message reads as a default instance, not as null, so presence is
    // tested first; otherwise listeners could not tell absent from empty.
    if (Message->has_ballinfo()) BallInfo = &Message->ballinfo();
    if (Message->has_geminfo()) GemInfo = &Message->geminfo();
    if (Message->has_colorinfo()) ColorInfo = &Message->colorinfo();
}

OtherTankBarrelChangeEvent::OtherTankBarrelChangeEvent(const proto::ActorChangeBarrel& m)
    : GeneralEvent(std::string(NAME)), Data(m) {}

BaseHPChangeEvent::BaseHPChangeEvent(std::int32_t camp, float ratio, std::int32_t hp)
    : GeneralEvent(std::string(NAME)), Ratio(std::clamp(ratio, 0.0f, 1.0f)), Camp(camp), Hp(hp) {
    // std::clamp does not bring NaN into the range, so it gets its own test: NaN alone is unequal
    // to itself.
    if (ratio != ratio) Ratio = 0; // NaN
}

BallRespawnEvent::BallRespawnEvent(const proto::SCBattleBallRespawn& m)
    : GeneralEvent(std::string(NAME)), Pos(NetOptimizeHelper::UnTranslate3D(m.center())),
      Forward(NetOptimizeHelper::UnTranslateForward3D(m.forward())) {}

ActorThrowBallEvent::ActorThrowBallEvent(const proto::SCBattleActorThrowBall& m)
    : GeneralEvent(std::string(NAME)), SkillId(m.skillid()), CasterId(m.casterid()),
      Pos(NetOptimizeHelper::UnTranslate3D(m.center())),
      Forward(NetOptimizeHelper::UnTranslateForward3D(m.forward())) {}

ActorDropBallEvent::ActorDropBallEvent(const proto::SCBattleActorDropBall& m)
    : GeneralEvent(std::string(NAME)), DroperId(m.droperid()),
      Pos(NetOptimizeHelper::UnTranslate3D(m.center())),
      Forward(NetOptimizeHelper::UnTranslateForward3D(m.forward())) {}

BallGoalEvent::BallGoalEvent(const proto::SCBattleBallGoal& m)
    : GeneralEvent(std::string(NAME)), ActorId(m.throwerid()), ScoreCamp(m.goalcamp()) {}

// The id is read before the move because RespawnerId is declared above Mes, and members are
// initialised in declaration order.
GemRespawnEvent::GemRespawnEvent(std::shared_ptr<const proto::SCBattleGemRespawn> m)
    : GeneralEvent(std::string(NAME)), RespawnerId(m ? m->respawnerid() : 0), Mes(std::move(m)) {}

ActorPickGemEvent::ActorPickGemEvent(const proto::SCBattleActorPickGem& m)
    : GeneralEvent(std::string(NAME)), PickerId(m.pickerid()), GemId(m.gemid()) {}

// DroperId likewise has to stay declared above Mes.
ActorDropGemEvent::ActorDropGemEvent(std::shared_ptr<const proto::SCBattleActorDropGem> m)
    : GeneralEvent(std::string(NAME)), DroperId(m ? m->droperid() : 0), Mes(std::move(m)) {}

} // namespace skarn
