#pragma once
// Feeds the economy model: level-ups from server answers and push 1032, and the balances of the
// inventory's "resource" change event. ID "EconomyController"; main thread only. OnUserLevelUp is virtual
// so that tests can record calls.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/events/HandlerSet.h"
#include "game/economy/PushHook.h"
#include "game/social/user/UserSeams.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class Event;
class StreamMsg;
} // namespace orn

namespace skarn {

class UserEconomyModel;

class EconomyController : public orn::Controller, public ILevelUpSink {
public:
    static constexpr const char* RESOURCE_TYPE = "resource";

    std::string ID() const override { return "EconomyController"; }
    void OnStart() override;
    void OnDestroy() override;

    // Each level-up in turn becomes the model's LevelUpData (one USER_LEVEL_UP each); empty: nothing.
    void OnUserLevelUp(const ProtoLevelUpList& levelUps) override;
    // Clears the model's LevelUpData without an event.
    void ResetLevelUpData();

    void OnSCUserLevelUp(const orn::StreamMsg& msg);
    // The inventory's "resource" event: its records into the model.
    void OnResourceChangedForBus(const orn::Event& e);

private:
    PushHook push_;
    orn::HandlerSet listening_{&seams::GameBus};
};

} // namespace skarn
