#pragma once
// The server's profile limits (metadata block "profile") and the player's change counters (from the log-in
// result); registry id "UserProfileModel".
// - Main thread only. Limits are 0 and LikePrice empty until the block is read; counters 0 until InitData.
// - LikePrice empty means every like is free.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/data/RedeemerData.h"

namespace orn {
class Metadata;
}

namespace skarn {

class UserProfileModel : public orn::Model {
public:
    static constexpr const char* USER_PROFILE_METADATA_NAME = "profile";
    static constexpr const char* METADATA_NAME = USER_PROFILE_METADATA_NAME;
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "UserProfileModel"; }

    std::int32_t SelfDescCharLimit = 0;
    std::int32_t MaxFreeLikeNum = 0;
    std::int32_t ChangeNickNameLimit = 0;
    std::int32_t ChangeLocLimit = 0;
    std::int32_t NikeNameCharLimit = 0;
    std::int32_t NikeNameMinCharLength = 0;
    RedeemerDataList LikePrice;
    std::int32_t NickNameChangedCount = 0;
    std::int32_t LocChangeCount = 0;

    bool CanChangeNickName() const { return NickNameChangedCount < ChangeNickNameLimit; }
    bool CanChangeLoc() const { return LocChangeCount < ChangeLocLimit; }

    // Registers "profile" (a name already registered is left alone).
    void InitMetadata();
    // Logs "rebuild profile:<hash>"; a block that does not decode keeps the limits.
    void Rebuild(orn::Metadata& metadata);
    // Both counters from LoginModel::LoginData; nothing without a log-in model.
    void InitData();
    // Removes "profile" from the metadata service, then the model's own teardown.
    void OnDestroy() override;
};

} // namespace skarn
