#include "game/startup/script/LuaDelegate.h"

#include "framework/core/log/Logger.h"

namespace skarn {

std::vector<std::any> LuaDelegate::Invoke(const std::vector<std::any>& args) const {
    if (!Alive()) return {};
    LuaVM::CallResult r = fn_->Call(args);
    if (!r.ok) {
        orn::Logger::LogError("lua delegate {0} failed: {1}", type_, r.error);
        return {};
    }
    return std::move(r.values);
}

} // namespace skarn
