#pragma once
// The binding layer's binder hook: registers the exposed classes, modules and delegate constructors in a new
// machine, each once.
struct lua_State;

namespace skarn {

class OrnLuaBindler {
public:
    static constexpr const char* NAME = "OrnLuaBindler";
    void Bind(lua_State* L) const;
};

} // namespace skarn
