#pragma once
// The log-in messages panel "ui_login_msg": one item per message; closing it moves the log-in on.
// - Main thread only. The close handlers are removed when the frame is destroyed.
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"
#include "protocol/login.pb.h"

namespace eng {
class Button;
class SceneObject;
} // namespace eng

namespace skarn {

class LoginMsgFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_login_msg";
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    void SetData(std::vector<proto::LoginMessage> data);
    const std::vector<proto::LoginMessage>& Data() const { return data_; }

private:
    eng::Weak<eng::SceneObject> container_;
    eng::Weak<eng::SceneObject> msg_;
    eng::Weak<eng::Button> btnClose_;
    std::vector<proto::LoginMessage> data_;
};

// The realm list "ui_login_select_realm": one button per realm; a click picks it and moves the log-in on.
class LoginSelectRealmLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_login_select_realm";
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void SetData(const std::vector<proto::AuthRealm>& realms, const std::vector<proto::AuthUser>& users);

private:
    void Pick(const std::string& realmId);
    eng::Weak<eng::SceneObject> proto_;
};

} // namespace skarn
