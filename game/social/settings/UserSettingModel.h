#pragma once
// The player's server-side settings record and the product information block "prod_info"; registry id
// "UserSettingModel".
// - Main thread only. Setting is none until the log-in data is taken, then replaced whole, never edited.
// - ProdInfo is none until the block first loads; each load replaces the object.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/user.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class UserSettingModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "prod_info";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "UserSettingModel"; }

    std::optional<proto::UserSetting> Setting;
    std::optional<proto::ProdInfo> ProdInfo;

    // A setting is on when its text is exactly "y".
    static bool IsOn(std::string_view value) { return value == "y"; }

    // Setting from LoginModel::LoginData; unchanged without a log-in model or log-in data.
    void InitLoginData();
    void InitMetadata();
    // Logs "rebuild user settings config"; a block that does not decode keeps the last one.
    void Rebuild(orn::Metadata& metadata);
};

// The frequently-asked-questions block "faq"; registry id "FaqModel". Conf is none until it first loads.
class FaqModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "faq";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "FaqModel"; }

    std::optional<proto::Faq> Conf;

    void InitMetadata();
    // Logs "rebuild faq config"; a block that does not decode keeps the last one.
    void Rebuild(orn::Metadata& metadata);
};

} // namespace skarn
