#pragma once
// Static calls on named "Java" classes, answered by registered C++ handlers (the headless bridge).
// - Find(name) gives none for a class nobody registered.
// - CallStatic never throws: an unknown method, a scripted failure or a handler's exception gives an error
//   status with a message; success is JAVA_OK with the handler's value.
// - Registration, failure scripts and calls are thread-safe; a handler runs outside the registry lock, so it
//   may call the bridge itself.
// - Built in: "orn.plugin.Clipboard" with "setText"(string) and "getText"() -> string over an in-memory
// string.
// - Objects: a JavaObject is a handle on an instance whose calls by method name go to a JavaProxy (a C++
//   implementation, e.g. an SDK stand-in or a listener the game hands to Java). Proxies are called from any
//   thread and keep their own locks; Call never throws.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class JavaObject;
class JavaProxy;
struct JavaCallResult;

using JavaValue =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, JavaObject>;

// A handle on a Java object; empty when default-made. Copies share the instance.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<JavaProxy> impl) : impl_(std::move(impl)) {}

    bool Valid() const { return impl_ != nullptr; }
    JavaProxy* Proxy() const { return impl_.get(); }
    // The interface or class name the instance implements; empty for an empty handle.
    std::string ClassName() const;
    JavaCallResult Call(std::string_view method, std::initializer_list<JavaValue> args = {}) const;
    JavaCallResult Call(std::string_view method, std::span<const JavaValue> args) const;

    bool operator==(const JavaObject& o) const { return impl_ == o.impl_; }

private:
    std::shared_ptr<JavaProxy> impl_;
};

inline constexpr int JAVA_OK = 0;
inline constexpr int JAVA_NO_METHOD = -1;
inline constexpr int JAVA_CALL_FAILED = -2;
inline constexpr int JAVA_BAD_ARGS = -3;

struct JavaCallResult {
    int status = JAVA_OK;
    JavaValue value;
    std::string error;

    bool Ok() const { return status == JAVA_OK; }
    // The string value, or empty when the call failed or returned something else.
    std::string AsString() const;
};

// An instance implemented in C++: receives calls by method name, from any thread.
class JavaProxy {
public:
    explicit JavaProxy(std::string className) : className_(std::move(className)) {}
    virtual ~JavaProxy() = default;
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& ClassName() const { return className_; }
    // JAVA_NO_METHOD for a method the instance does not have.
    virtual JavaCallResult Invoke(std::string_view method, std::span<const JavaValue> args) = 0;

private:
    std::string className_;
};

using JavaStaticMethod = std::function<JavaCallResult(std::span<const JavaValue> args)>;

class JavaClass {
public:
    static std::optional<JavaClass> Find(std::string_view className);

    const std::string& Name() const { return name_; }
    JavaCallResult CallStatic(std::string_view method, std::initializer_list<JavaValue> args = {}) const;
    JavaCallResult CallStatic(std::string_view method, std::span<const JavaValue> args) const;

private:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// The handler registry behind JavaClass.
class JavaBridge {
public:
    static constexpr std::string_view CLIPBOARD_CLASS = "orn.plugin.Clipboard";

    static void RegisterStatic(std::string_view className, std::string_view method, JavaStaticMethod fn);
    // Makes the class findable without static methods (an interface a proxy implements).
    static void RegisterClass(std::string_view className);
    static void UnregisterClass(std::string_view className);
    // The next calls of (class, method) fail with `status` and `error` until cleared.
    static void ScriptFailure(std::string_view className, std::string_view method, int status,
                              std::string_view error);
    static void ClearFailures();
    // Back to the built-in classes only, with an empty clipboard and no failure scripts.
    static void Reset();
};

} // namespace eng
