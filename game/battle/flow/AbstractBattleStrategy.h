#pragma once
// The base of the strategies: Start and Release forward to OnStart and OnRelease; the accessors find the
// battle stage (the scene manager's stage) and the match context (the network controller's).
#include "game/battle/flow/IBattleStrategy.h"

namespace skarn {

class BattleActorMgr;
class BattleContext;
class BattleNetworkController;
class IBattleStage;

class AbstractBattleStrategy : public IBattleStrategy {
public:
    void Start() override { OnStart(); }
    void Release() override { OnRelease(); }
    void OnMapUpdated() override = 0;

protected:
    virtual void OnRelease() = 0;
    virtual void OnStart() = 0;

    // Null when absent.
    static IBattleStage* stage();
    static BattleNetworkController* network();
    static BattleContext* context();
    static BattleActorMgr* actorMgr();
};

} // namespace skarn
