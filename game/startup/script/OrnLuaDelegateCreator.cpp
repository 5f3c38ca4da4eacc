/*
 * Holds the closed list of delegate type names and applies it when a script function is wrapped as
 * a LuaDelegate. Names match exactly, case and dots included, so an unlisted name yields no
 * delegate.
 */
#include "game/startup/script/OrnLuaDelegateCreator.h"

#include <algorithm>

namespace skarn {

const std::vector<std::string>& OrnLuaDelegateCreator::Types() {
    static const std::vector<std::string> types = {
        "System.Action",
        "System.Action_int",
        "System.Action_Orn_HttpRequest_Orn_HttpResponse",
        "Orn.Logger.LogCb",
        "Orn.EventMgr.EventHandler",
        "Orn.StreamMsgRouter.ConnectHandler",
        "Orn.StreamMsgRouter.DisconnectHandler",
        "Orn.StreamMsgRouter.ErrorHandler",
        "Orn.StreamMsgRouter.MsgHandler",
        "Orn.HttpRouter.HttpHandler",
        "Orn.GUIFrameMgr.GUIFrameStateChangedFn",
        "Orn.State.StateHandler",
        "Orn.State.PreloadHandler",
    };
    return types;
}

bool OrnLuaDelegateCreator::Knows(std::string_view type) {
    const auto& t = Types();
    return std::find(t.begin(), t.end(), type) != t.end();
}

LuaDelegatePtr OrnLuaDelegateCreator::CreateDelegate(const std::string& type, LuaRefPtr function) const {
    if (!Knows(type) || !function || !function->IsFunction()) return nullptr;
    return std::make_shared<LuaDelegate>(type, std::move(function));
}

// Removing a null `b` leaves `a` as it is. A different delegate object still counts as the same
// when it holds the same function, and `b` is tested for null before its function is read.
LuaDelegatePtr OrnLuaDelegateCreator::RemoveDelegate(const LuaDelegatePtr& a, const LuaDelegatePtr& b) const {
    if (!a || (b && (a == b || a->Function() == b->Function()))) return nullptr;
    return a;
}

} // namespace skarn
