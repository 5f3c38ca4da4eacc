#pragma once
// The log-in model: the account and user log-in requests with their results, kept until shutdown (registry id
// "LoginModel"); every model of the game takes its first data from LoginData.
// - Main thread only. The setters only store: no event is raised.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "protocol/login.pb.h"

namespace skarn {

class LoginModel : public orn::Model {
public:
    static constexpr std::string_view MODEL_ID = "LoginModel";
    std::string ID() const override { return std::string(MODEL_ID); }

    proto::AuthAccountLogin AccountLoginData;
    proto::AuthAccountLoginResult AccountLoginResultData;
    proto::AuthUserLogin LoginReqData;
    proto::AuthUserLoginResult LoginData;

    void SetLoginData(const proto::AuthUserLoginResult& data) { LoginData = data; }
    void SetLoginReqData(const proto::AuthUserLogin& data) { LoginReqData = data; }
    // The first entry of LoginData's metadata list with that name; none (and an error line) otherwise.
    std::optional<proto::MetadataInfoResp> GetMetadataInfo(std::string_view name) const;
};

} // namespace skarn
