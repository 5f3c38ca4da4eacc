#pragma once
// One Lua machine: a counting allocator with a cap (a refused allocation is a Lua memory error), every call
// made with lua_pcall under a traceback handler, functions found by dotted name, and a liveness token that
// delegates check before they touch the machine.
// - Main thread only. Nothing raised inside Lua ever unwinds a C++ frame: calls into Lua are protected, and
//   C functions registered by the binding layer catch their C++ exceptions before raising.
#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace skarn {

class LuaVM {
public:
    static constexpr std::size_t DEFAULT_CAP = std::size_t{256} << 20;
    // Alive while its machine is; delegates keep a weak_ptr to it.
    struct Life {
        lua_State* L = nullptr;
        LuaVM* vm = nullptr;
    };
    // The result of a protected call: ok, or the Lua message (with its traceback).
    struct CallResult {
        bool ok = true;
        std::string error;
        std::vector<std::any> values;
    };

    struct Budget;
    explicit LuaVM(std::size_t cap = DEFAULT_CAP);
    ~LuaVM();
    LuaVM(const LuaVM&) = delete;
    LuaVM& operator=(const LuaVM&) = delete;

    lua_State* State() const { return L_; }
    std::weak_ptr<Life> Token() const { return life_; }
    std::size_t MemoryBytes() const;
    std::size_t Cap() const;

    // Opens a C module through its opener: stores it in package.loaded and as the global `name`.
    bool OpenModule(const char* name, int (*opener)(lua_State*), std::string* error);
    void AddSearchPath(const std::string& dir);
    // Runs a file of the search folders (or an absolute one) and returns its results.
    CallResult DoFile(const std::string& path);
    CallResult DoString(const std::string& code, const std::string& chunkName = "=chunk");
    // Pushes the value at the dotted name ("events.broadcast"); true when it is a function (else nothing
    // pushed).
    bool PushFunction(std::string_view dotted) const;
    bool HasFunction(const std::string& dotted) const;
    // A global name kept interned in the registry, and the global function of such a name: the per-frame
    // lookup then neither hashes nor compares the name.
    int InternName(std::string_view name);
    bool PushGlobalFunction(int nameRef) const;
    // Calls the function on top of the stack with the arguments, under the traceback handler.
    CallResult CallTop(const std::vector<std::any>& args, int nresults = -1);
    // Calls the function below `nargs` values the caller pushed.
    CallResult CallPushed(int nargs, int nresults = -1);
    // The same, dropping every result (the per-frame calls); false with `error` set.
    bool CallPushedNoResults(int nargs, std::string* error);
    // Calls the function of the dotted name (false with "unknown lua func" handled by the caller).
    CallResult Call(const std::string& dotted, const std::vector<std::any>& args);
    void FullGC();
    // Keeps the traceback handler in the stack's bottom slot (an empty stack only), so that calls made at
    // the stack's top level find it without pushing it.
    void ReserveHandlerSlot();
    const std::vector<std::string>& SearchPaths() const { return searchPaths_; }
    // True while a call into the machine is running (it must not be disposed then).
    bool Busy() const { return depth_ > 0; }

    // The traceback handler: the message with a stack traceback appended.
    static int Traceback(lua_State* L);
    // Runs `nargs` arguments below the function on top with the handler; leaves results on the stack.
    static int PCall(lua_State* L, int nargs, int nresults, std::string* error);

private:
    std::unique_ptr<Budget> budget_;
    lua_State* L_ = nullptr;
    std::shared_ptr<Life> life_;
    std::vector<std::string> searchPaths_;
    int depth_ = 0;
};

} // namespace skarn
