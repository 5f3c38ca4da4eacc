/*
 * Captures the call stack as text while an exception is being constructed, and turns an
 * exception's runtime type into a readable name for messages.
 */
#include "framework/core/app/Exception.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

namespace orn {

namespace {

std::string CaptureStack() {
    void* frames[32];
    int n = ::backtrace(frames, 32);
    std::string out;
    char** names = ::backtrace_symbols(frames, n);
    // A null result means the symbol table could not be allocated; the exception then carries an
    // empty trace.
    if (names == nullptr) return out;
    // Frame 0 and 1 are this function and the constructor.
    for (int i = 2; i < n; ++i) {
        out.append(names[i]);
        out.push_back('\n');
    }
    std::free(names);
    return out;
}

} // namespace

Exception::Exception(const std::string& message) : std::runtime_error(message), stack_(CaptureStack()) {}

std::string ExceptionTypeName(const std::exception& ex) {
    const char* raw = typeid(ex).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : raw;
    std::free(demangled);
    // std::throw_with_nested wraps the thrown type; show the type the code threw.
    constexpr std::string_view kNested = "std::_Nested_exception<";
    // For a nested std::runtime_error the text has 42 characters; cutting the 23-character prefix
    // and the closing bracket leaves 18.
    if (name.size() > kNested.size() && name.compare(0, kNested.size(), kNested) == 0 && name.back() == '>') {
        name = name.substr(kNested.size(), name.size() - kNested.size() - 1);
    }
    return name;
}

} // namespace orn
