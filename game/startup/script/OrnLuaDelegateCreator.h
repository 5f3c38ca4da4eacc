#pragma once
// The binding layer's delegate-creator hook: turns a script function into a native delegate of one of the
// thirteen delegate types scripts may make.
#include <string>
#include <string_view>

#include "game/startup/script/LuaDelegate.h"

namespace skarn {

class OrnLuaDelegateCreator {
public:
    static constexpr const char* NAME = "OrnLuaDelegateCreator";
    // The type names, as their constructors are reached by scripts ("Orn.EventMgr.EventHandler").
    static const std::vector<std::string>& Types();
    static bool Knows(std::string_view type);
    // Null for a type scripts may not make or a value that is not a function.
    LuaDelegatePtr CreateDelegate(const std::string& type, LuaRefPtr function) const;
    // `a` without `b`: null when they are the same delegate (a delegate's list holds one function).
    LuaDelegatePtr RemoveDelegate(const LuaDelegatePtr& a, const LuaDelegatePtr& b) const;
};

} // namespace skarn
