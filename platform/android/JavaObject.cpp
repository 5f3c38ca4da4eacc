/*
 * Forwards calls on an object handle to the C++ proxy behind it and turns an empty handle or an
 * exception into an error result.
 */
#include <exception>

#include "platform/android/JavaClass.h"

namespace eng {

std::string JavaObject::ClassName() const { return impl_ ? impl_->ClassName() : std::string(); }

JavaCallResult JavaObject::Call(std::string_view method, std::initializer_list<JavaValue> args) const {
    return Call(method, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaCallResult JavaObject::Call(std::string_view method, std::span<const JavaValue> args) const {
    // Tested before the proxy is dereferenced; calling "show" on an empty handle gives the error
    // "null object: show".
    if (!impl_) return JavaCallResult{JAVA_CALL_FAILED, {}, "null object: " + std::string(method)};
    try {
        return impl_->Invoke(method, args);
    } catch (const std::exception& ex) {
        return JavaCallResult{JAVA_CALL_FAILED, {}, ex.what()};
    } catch (...) {
        return JavaCallResult{JAVA_CALL_FAILED, {}, "unknown exception"};
    }
}

} // namespace eng
