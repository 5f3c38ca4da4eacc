#pragma once
// The property bag that every sub-state of one log-in chain shares: screens, URLs, tokens and server data,
// and the two log-in dialogs.
// - Main thread only; owned by the log-in state, one per chain.
// - The screens are held weakly: they die with the scene or when a sub-state destroys them.
// - The frame logic of "ui_login" is shared with the frame that shows it; sub-states test it before use.
#include <memory>
#include <string>
#include <vector>

#include "game/config/ServerInfo.h"
#include "platform/engine/scene/Object.h"
#include "protocol/device_report.pb.h"
#include "protocol/login.pb.h"

namespace eng {
class SceneObject;
}

namespace orn {
class GUIFrameInfo;
}

namespace skarn {

class LoginFrameLogic;

struct LoginSubStateSharedProps {
    eng::Weak<eng::SceneObject> LoginBG;
    eng::Weak<eng::SceneObject> Loading;
    std::shared_ptr<LoginFrameLogic> FrameLogic;
    std::string UpdateURL;
    std::string OtaURL;
    std::string Token;
    std::string DeviceID;
    std::string AuthName;
    std::string AuthData;
    ServerInfo Server;
    std::string RealmID;
    std::vector<proto::AuthUser> Users;
    std::vector<proto::AuthRealm> Realms;
    proto::AuthUserLoginResult UserLoginResponse;
    std::vector<proto::LoginMessage> Messages;
    proto::PerformanceProfile PerformanceProfile;
    std::vector<std::string> PreloadImages;
    std::shared_ptr<orn::GUIFrameInfo> ErrorDialog;
    std::shared_ptr<orn::GUIFrameInfo> FatalDialog;

    // The log-in frame logic and the two dialog descriptors ("ui_login_error", "ui_login_fatal").
    void Init();
};

} // namespace skarn
