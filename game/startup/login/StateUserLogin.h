#pragma once
// "user_login": waits until every registered metadata blob is ready, posts "/auth/login/user" and hands
// the reply to the log-in model, the user model and the delegate, then goes on. It shows the maintenance
// and banned dialogs, and, from "evt_post_login" on, handles the push messages that ban the player (1021)
// or throw the player out (1041) for the rest of the run.
// - Main thread only. The waiting routine and the completion are bound weakly to this sub-state.
// - The "evt_post_login" handler is registered at creation and removed at destruction, with the push
//   handlers (keyed by this sub-state), so a restarted log-in leaves no handler of a freed sub-state behind.
#include <cstdint>
#include <memory>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/startup/login/LoginSubState.h"
#include "game/ui/SeamLookup.h"
#include "protocol/login.pb.h"

namespace orn {
class GUIFrameInfo;
class HttpRequest;
class HttpResponse;
class StreamMsg;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

class StateUserLogin : public LoginSubState {
public:
    static constexpr const char* NAME = "user_login";
    static constexpr const char* PATH = "/auth/login/user";
    static constexpr int REQUEST_TIMEOUT_MS = 30000;

    StateUserLogin();
    ~StateUserLogin() override;

    void Start() override;
    void Stop() override;

    void DoRequest();
    void sendRequest();
    void responseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void FinishLogin(const proto::AuthUserLoginResult& reply);
    void InitLoginModel(const proto::AuthUserLoginResult& reply);
    void InitUserModel(const proto::AuthUserLoginResult& reply);
    void OnUserBanned(orn::StreamMsgRouter& router, const orn::StreamMsg& msg);
    void OnUserKickedOut(orn::StreamMsgRouter& router, const orn::StreamMsg& msg);

    const std::shared_ptr<orn::GUIFrameInfo>& MaintenanceDialog() const { return maintenanceDialog_; }

private:
    void prepareUI();
    void OnPostLogin(const orn::Event& e);
    void UnregisterPush();
    bool AllReady() const;

    std::shared_ptr<orn::GUIFrameInfo> maintenanceDialog_;
    // Kept from the chain's shared properties: the push handlers outlive the log-in state's run.
    std::shared_ptr<orn::GUIFrameInfo> fatalDialog_;
    orn::CoroutineMgr::TimeoutHandle waitHandle_{};
    bool bannedRegistered_ = false;
    bool kickedRegistered_ = false;
    orn::HandlerSet postLoginRegistered_{&seams::GameBus};
};

} // namespace skarn
