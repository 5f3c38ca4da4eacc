/*
 * Brings up the script host and holds the log-in chain until it reports ready. Init starts it with
 * parameters from the application's settings, and Update polls its state on each call; a missing
 * or disabled host lets the chain pass in either place.
 */
#include "game/startup/login/StateInitLua.h"

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {
namespace {

orn::IScriptSlot* Host() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetLuaMgr() : nullptr;
}

} // namespace

orn::ScriptStartParams StateInitLua::StartParams() {
    orn::ScriptStartParams p;
    p.luaDir = AppDef::LuaDir();
    p.bindingLuaDir = AppDef::BindingLuaDir();
    p.delegateCreator = DELEGATE_CREATOR;
    p.binder = BINDER;
    p.luaCoreBundle = AppDef::LuaCoreBundle;
    p.luaGameBundle = AppDef::LuaGameBundle;
    p.luaCorePath = AppDef::LuaCoreLocalPath();
    p.luaGamePath = AppDef::LuaGameLocalPath();
    // Captures nothing, so the host may call it after this step is gone. It just logs; the dialog
    // is decided in Update from IsError.
    p.errCb = [](const std::string& msg) { orn::Logger::LogError("lua start error: {0}", msg); };
    return p;
}

void StateInitLua::Init() {
    orn::IScriptSlot* lua = Host();
    if (lua == nullptr || !lua->Enable()) {
        if (LoginSubStateManager* m = Manager()) m->NextState();
        // Returning here keeps the status text and the start call from running after the chain has
        // moved on.
        return;
    }
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) {
        logic->SetStatus(loginstatus::Loc("ID_LOGIN_STATUS_INIT_LUA"));
        logic->ShowLoopProgerss();
    }
    lua->StartLua(StartParams());
}

void StateInitLua::Update() {
    orn::IScriptSlot* lua = Host();
    if (lua == nullptr || !lua->Enable() || lua->IsReady()) {
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    // The flag stops the dialog from reopening on each update. Readiness is tested first and keeps
    // being polled, so a host that turns ready later still hands on.
    if (lua->IsError() && !showErrorDialog) {
        orn::Logger::LogError("state init lua error");
        showErrorDialog = true;
        loginstatus::OpenFatalDialog(Props());
    }
}

void StateInitLua::Stop() {
    LoginSubState::Stop();
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->HideProgressStatus();
}

} // namespace skarn
