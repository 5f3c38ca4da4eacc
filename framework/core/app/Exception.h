#pragma once
// Framework exception types.
// - orn::Exception keeps the stack trace taken where it was made; the logger's exception text shows it.
// - NullReferenceError: a static accessor read while there is no application instance.
#include <stdexcept>
#include <string>

namespace orn {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const std::string& StackTrace() const noexcept { return stack_; }

private:
    std::string stack_;
};

class NullReferenceError : public Exception {
public:
    using Exception::Exception;
};

// The demangled name of the dynamic type of `ex` ("std::runtime_error", "orn::NullReferenceError").
std::string ExceptionTypeName(const std::exception& ex);

} // namespace orn
