/*
 * Passes economy news from two sources to the UserEconomyModel: level-ups pushed by the server and
 * resource changes raised on the game bus. OnStart subscribes to both and OnDestroy ends both.
 * Pushed messages are decoded and handed on one level-up at a time, while bus events are passed on
 * only when they carry a RedeemerChangeBody.
 */
#include "game/economy/EconomyController.h"

#include <any>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/UserEconomyModel.h"
#include "game/ui/SeamLookup.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

namespace {

UserEconomyModel* Economy() {
    UserEconomyModel* m = seams::FirstModel<UserEconomyModel>();
    if (m == nullptr) orn::Logger::LogWarning("no UserEconomyModel");
    return m;
}

orn::EventMgr::EventHandler Handler(EconomyController* self) {
    return orn::EventMgr::EventHandler::Bind<&EconomyController::OnResourceChangedForBus>(self);
}

} // namespace

void EconomyController::OnStart() {
    // Both registrations call back into this object, so each needs its counterpart in OnDestroy.
    push_.Register(
        orn::Opcode::SCUserLevelUp, this, [this](const orn::StreamMsg& m) { OnSCUserLevelUp(m); },
        "the economy");
    listening_.Register({{orn::GameGeneralEvents::RedeemerDictChanged(RESOURCE_TYPE), Handler(this)}});
}

void EconomyController::OnDestroy() {
    push_.Reset();
    listening_.Unregister();
}

void EconomyController::OnUserLevelUp(const ProtoLevelUpList& levelUps) {
    if (levelUps.empty()) return;
    // The model is looked up once for the whole list, giving at most one warning; without it the
    // levels are still logged.
    UserEconomyModel* m = Economy();
    for (const proto::UserLevelUp& l : levelUps) {
        orn::Logger::LogMsg("user levelup:{0}", l.level());
        if (m != nullptr) m->SetLevelUpData(l);
    }
}

void EconomyController::ResetLevelUpData() {
    if (UserEconomyModel* m = Economy()) m->SetLevelUpData(std::nullopt);
}

void EconomyController::OnSCUserLevelUp(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCUserLevelUp");
    std::optional<proto::SCUserLevelUp> m = msg.PbValue<proto::SCUserLevelUp>();
    // A message that cannot be decoded is dropped with its opcode in the log, and the model is
    // left alone.
    if (!m) {
        orn::Logger::LogWarning("decode push msg failed:{0}", msg.Op);
        return;
    }
    OnUserLevelUp(m->levelups());
}

void EconomyController::OnResourceChangedForBus(const orn::Event& e) {
    const auto* general = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null on another type instead of throwing. The result
    // points into the event, so it must not be kept after this handler returns.
    const auto* body = general ? std::any_cast<RedeemerChangeBody>(&general->body) : nullptr;
    // Any other body is the no-list case: nothing happens.
    if (body == nullptr) return;
    if (UserEconomyModel* m = Economy()) m->FilterAndUpdateRedeemers(body);
}

} // namespace skarn
