/*
 * Runs the stored script function; a dead machine and a failed call both give an empty list, but
 * only the failure is logged.
 */
#include "game/startup/script/LuaDelegate.h"

#include "game/startup/script/LuaBinding.h"

namespace skarn {

std::vector<std::any> LuaDelegate::Invoke(const std::vector<std::any>& args) const {
    if (!Alive()) return {};
    LuaVM::CallResult r = fn_->Call(args);
    if (!r.ok) {
        lua::LogLine("lua delegate " + type_ + " failed: " + r.error);
        return {};
    }
    return std::move(r.values);
}

} // namespace skarn
