#pragma once
// The game's application delegate: activates the initial state when the application has started, restarts
// the whole application by reloading the start scene, and applies the policy for going to the background and
// coming back (which connections drop; after how long an absence only the server time and the connections are
// refreshed, the player's data too, or the application restarts).
// - Main thread only. Made by AppDef for each start (it owns it) with that start's configuration; the
//   application only points to it.
// - OnStart fills the networking layer's screen-blocker, toast and common-dialog slots before the initial
//   state runs; OnShutdown empties them.
// - Every event listener call is contained: an exception is logged and the next listener still runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "game/config/StartConf.h"
#include "game/ui/CommonDialog.h"

namespace skarn {

class AppDelegate : public orn::App::IAppDelegate, public IStartConfHolder {
public:
    explicit AppDelegate(StartConf start = {}) : start_(std::move(start)) {}
    const StartConf& StartConfig() const override { return start_; }

    using AppDelegateCb = std::function<void(orn::App&)>;
    static constexpr std::int64_t RestartInternal = 86400;
    static constexpr std::int64_t RefreshInterval = 300;
    static constexpr const char* LOGINDATA_PATH = "/user/logindata";

    void OnStart(orn::App& app) override;
    void OnShutdown(orn::App& app) override;
    void OnExit(orn::App& app) override;
    void OnRestart(orn::App& app) override;
    void OnPause(orn::App& app) override;
    void OnResume(orn::App& app) override;

    // Multicast events raised with the application; the game itself subscribes nothing.
    struct AppDelegateEvent {
        std::vector<AppDelegateCb> handlers;
        void operator+=(AppDelegateCb cb) {
            if (cb) handlers.push_back(std::move(cb));
        }
        void Raise(orn::App& app) const;
    };
    AppDelegateEvent OnAppStart, OnAppShutdown, OnAppPause, OnAppResume;

    std::int64_t pauseTime = 0;

private:
    void HandlePause();
    void HandleResume();
    static bool IsExempt();
    static void DisconnectChatAndPush();
    static void TryDisconnectStage();
    static void RestartApp();
    static void RefreshServerTime();
    static void ReconnectChatAndPush();
    static void RefreshBattle();
    static void RefreshData();

    CommonDialogNetHook commonDialog_;
    StartConf start_;
};

} // namespace skarn
