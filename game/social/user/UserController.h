#pragma once
// Applies the user properties a server answer carries (BaseUserProperty): level-ups first, then the trades'
// balances, through the level-up and inventory seams; and the player's country. ID "UserController"; main
// thread only.
#include <string>

#include "framework/core/app/Modules.h"

namespace proto {
class BaseUserProperty;
}

namespace skarn {

class UserController : public orn::Controller {
public:
    static constexpr const char* GOLD_ID = "resource_gold";
    static constexpr const char* DIAMOND_ID = "resource_diamond";

    std::string ID() const override { return "UserController"; }

    // The registered controller, or null.
    static UserController* Instance();
    // UpdateBaseUserProperty on Instance; "no UserController" without one.
    static void OnRefreshBaseProperty(const proto::BaseUserProperty* base);

    // Nothing for none; else the level-ups, then the trades.
    void UpdateBaseUserProperty(const proto::BaseUserProperty* base);
    // The same, but gold and diamonds stay out of the inventory update: the caller's reward display applies
    // them.
    void UpdateUserPropertyExceptGoldAndDiamond(const proto::BaseUserProperty* base);
    // UserModel.Flag = loc, raising the flag event only on a change; "no UserModel" without the model.
    void SetUserLocation(std::string loc);
};

} // namespace skarn
