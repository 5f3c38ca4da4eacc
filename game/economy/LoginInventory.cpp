/*
 * Finds the registered LoginModel and returns a pointer into its LoginData, so the result must not
 * outlive that model or its data.
 */
#include "game/economy/LoginInventory.h"

#include "game/config/LoginModel.h"
#include "game/ui/SeamLookup.h"
#include "protocol/login.pb.h"

namespace skarn {

const ProtoRedeemerList* LoginInventory() {
    orn::GameMgr* gm = seams::Gm();
    auto* lm = gm ? dynamic_cast<LoginModel*>(gm->GetModel(LoginModel::MODEL_ID)) : nullptr;
    if (lm == nullptr || !lm->LoginData.has_redeemer()) return nullptr;
    return &lm->LoginData.redeemer().redeemers();
}

} // namespace skarn
