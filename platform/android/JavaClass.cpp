/*
 * Answers static calls on classes known by name from one process-wide table of C++ handlers.
 * Registration fills the table, a lookup by class name hands out an object holding just that name,
 * and each call searches the table again under the shared mutex, copies the handler and runs it
 * after unlocking. Scripted failures sit in a separate map that is consulted before the handlers,
 * and the built-in clipboard class keeps its text in the same shared state.
 */
#include "platform/android/JavaClass.h"

#include <exception>
#include <map>
#include <mutex>

namespace eng {

namespace {

struct Failure {
    int status;
    std::string error;
};

struct Registry {
    std::mutex mu;
    std::map<std::string, std::map<std::string, JavaStaticMethod, std::less<>>, std::less<>> classes;
    std::map<std::pair<std::string, std::string>, Failure> failures;
    std::string clipboard;

    Registry() { InstallBuiltins(); }

    // Takes no lock itself, because Reset calls it with mu already held. The two handlers do lock
    // mu when they run, so they must be called with it free: std::mutex is not recursive, and
    // CallStatic unlocks before calling for that reason.
    void InstallBuiltins() {
        auto& clip = classes[std::string(JavaBridge::CLIPBOARD_CLASS)];
        clip["setText"] = [this](std::span<const JavaValue> args) {
            JavaCallResult r;
            if (args.size() != 1 || !std::holds_alternative<std::string>(args[0])) {
                r.status = JAVA_BAD_ARGS;
                r.error = "setText expects one string";
                return r;
            }
            std::lock_guard lock(mu);
            clipboard = std::get<std::string>(args[0]);
            return r;
        };
        clip["getText"] = [this](std::span<const JavaValue> args) {
            JavaCallResult r;
            if (!args.empty()) {
                r.status = JAVA_BAD_ARGS;
                r.error = "getText takes no arguments";
                return r;
            }
            std::lock_guard lock(mu);
            r.value = clipboard;
            return r;
        };
    }
};

Registry& Reg() {
    static Registry r;
    return r;
}

} // namespace

std::string JavaCallResult::AsString() const {
    if (status != JAVA_OK) {
        return {};
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    return {};
}

std::optional<JavaClass> JavaClass::Find(std::string_view className) {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    if (reg.classes.find(className) == reg.classes.end()) {
        return std::nullopt;
    }
    // The object holds no link to the table entry, so it stays usable after UnregisterClass; its
    // calls then give JAVA_NO_METHOD unless a failure is scripted.
    return JavaClass(std::string(className));
}

JavaCallResult JavaClass::CallStatic(std::string_view method, std::initializer_list<JavaValue> args) const {
    return CallStatic(method, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaCallResult JavaClass::CallStatic(std::string_view method, std::span<const JavaValue> args) const {
    auto& reg = Reg();
    JavaStaticMethod fn;
    {
        std::lock_guard lock(reg.mu);
        // Looked up before the handlers, so a script overrides a registered method and also works
        // for a class or method nobody registered.
        auto f = reg.failures.find({name_, std::string(method)});
        if (f != reg.failures.end()) {
            return JavaCallResult{f->second.status, {}, f->second.error};
        }
        auto c = reg.classes.find(name_);
        if (c != reg.classes.end()) {
            auto m = c->second.find(method);
            if (m != c->second.end()) {
                // A copy, because another thread may replace or erase the entry once the lock is
                // released.
                fn = m->second;
            }
        }
    }
    if (!fn) {
        return JavaCallResult{JAVA_NO_METHOD, {}, "no such method: " + name_ + "." + std::string(method)};
    }
    try {
        return fn(args);
    } catch (const std::exception& ex) {
        return JavaCallResult{JAVA_CALL_FAILED, {}, ex.what()};
    } catch (...) {
        return JavaCallResult{JAVA_CALL_FAILED, {}, "unknown exception"};
    }
}

void JavaBridge::RegisterStatic(std::string_view className, std::string_view method, JavaStaticMethod fn) {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    reg.classes[std::string(className)][std::string(method)] = std::move(fn);
}

void JavaBridge::RegisterClass(std::string_view className) {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    reg.classes[std::string(className)];
}

void JavaBridge::UnregisterClass(std::string_view className) {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    auto c = reg.classes.find(className);
    if (c != reg.classes.end()) {
        reg.classes.erase(c);
    }
}

void JavaBridge::ScriptFailure(std::string_view className, std::string_view method, int status,
                               std::string_view error) {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    // Scripting the same pair again replaces the earlier entry. JAVA_OK is stored as
    // JAVA_CALL_FAILED (0 becomes -2), so a scripted call can't look successful.
    reg.failures[{std::string(className), std::string(method)}] =
        Failure{status == JAVA_OK ? JAVA_CALL_FAILED : status, std::string(error)};
}

void JavaBridge::ClearFailures() {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    reg.failures.clear();
}

void JavaBridge::Reset() {
    auto& reg = Reg();
    std::lock_guard lock(reg.mu);
    reg.classes.clear();
    reg.failures.clear();
    reg.clipboard.clear();
    reg.InstallBuiltins();
}

} // namespace eng
