#pragma once
// A script function as a native callback of one of the delegate types scripts may make. Invoking it after
// its machine is gone does nothing; a failing script function is logged and gives no results.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "game/startup/script/LuaValue.h"

namespace skarn {

class LuaDelegate {
public:
    LuaDelegate(std::string type, LuaRefPtr fn) : type_(std::move(type)), fn_(std::move(fn)) {}
    const std::string& Type() const { return type_; }
    const LuaRefPtr& Function() const { return fn_; }
    bool Alive() const { return fn_ && fn_->Alive(); }
    std::vector<std::any> Invoke(const std::vector<std::any>& args) const;

private:
    std::string type_;
    LuaRefPtr fn_;
};
using LuaDelegatePtr = std::shared_ptr<LuaDelegate>;

} // namespace skarn
