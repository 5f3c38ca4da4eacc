#pragma once
// The one place where the game's modules are created and registered, in the log-in's waves (core, pre-login,
// metadata wiring, audio, post-login), and where the game starts once the log-in has finished.
// - Main thread only. Owned by the log-in state; the modules belong to the game manager.
// - A module whose OnStart throws stays unregistered: the throw is logged with its ID and the wave goes on.
// - A restarted log-in wires each metadata entry and each table's rebuild handler once.
// - DoStart waits at most 60 s for the texts, then 60 s for the reconnection overlay; a time-out logs
//   "start game timeout: ..." and opens the fatal dialog.
// - Deferred work (DoStart, reconnect timers, rebuild handlers) reaches modules through the game manager or
//   weak handles, never through a pointer that may outlive them.
#include <cstdint>

#include "game/startup/login/ILoginDelegate.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class LoginState;

// Sets StartupFactories::loginState: a log-in state driven by a LoginDelegate.
void InstallLoginDelegateFactory();

class LoginDelegate : public ILoginDelegate, public eng::Tracked {
public:
    static constexpr double START_WAIT_SECONDS = 60.0;
    static constexpr int PUSH_RECONNECT_MS = 3000;
    static constexpr int CHAT_RECONNECT_MS = 10000;

    void Start(LoginState& st) override;
    bool IsReady() override;
    void OnPreLogin() override;
    void OnAuthInit(const proto::AuthInitResult& msg) override;
    void OnOrnMgrsFinish() override;
    void OnAccountLogin(const proto::AuthAccountLoginResult& msg) override;
    void OnUserLogin(const proto::AuthUserLoginResult& msg) override;
    void OnPostLogin() override;
    void OnFailedLogin() override;
    void Destroy() override;

    void InitLoginData();
    void AddPushAndChatListener();
    void PostEnterTutorialMatch();
    // Runs DoStart on the main loop: waits for the texts and the reconnection overlay, then starts the game.
    void StartGame();
    // The last step of DoStart: home, the pending match or the tutorial match, from the log-in data.
    void Route();

private:
    void InitMetadata();
    void InitAudio();
    void ResetMetadata(const proto::AuthUserLoginResult& msg);
    eng::Routine DoStart();
    void StartFailed(const char* what);

    LoginState* state_ = nullptr;
    bool listenersAdded_ = false;
};

} // namespace skarn
