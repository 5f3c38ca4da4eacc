// Object handles and C++ proxies on the Java bridge: calls by method name, objects as values, no throws.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/android/JavaClass.h"

namespace {

using eng::JavaCallResult;
using eng::JavaObject;
using eng::JavaProxy;
using eng::JavaValue;

// A C++ object that answers calls by method name. It shows the possible outcomes: a number, an
// object, a thrown exception and an unknown method.
class Counter : public JavaProxy {
public:
    Counter() : JavaProxy("test.Counter") {}
    JavaCallResult Invoke(std::string_view method, std::span<const JavaValue> args) override {
        // Count and type are checked before std::get, which would throw on another type. A call to
        // "add" with wrong arguments therefore ends as JAVA_NO_METHOD.
        if (method == "add" && args.size() == 1 && std::holds_alternative<std::int32_t>(args[0])) {
            total += std::get<std::int32_t>(args[0]);
            return {eng::JAVA_OK, total, {}};
        }
        if (method == "self") return {eng::JAVA_OK, JavaObject(self.lock()), {}};
        if (method == "throw") throw std::runtime_error("thrown inside");
        return {eng::JAVA_NO_METHOD, {}, "no such method"};
    }
    std::int32_t total = 0;
    // Weak, because an owning pointer to itself would keep the counter alive for good. It has to
    // be filled in after construction, before "self" is called.
    std::weak_ptr<Counter> self;
};

TEST(JavaObjectTest, CallsByNameReturnValuesObjectsAndErrorsWithoutThrowing) {
    auto impl = std::make_shared<Counter>();
    impl->self = impl;
    JavaObject o(impl);
    EXPECT_TRUE(o.Valid());
    EXPECT_EQ(o.ClassName(), "test.Counter");
    EXPECT_EQ(std::get<std::int32_t>(o.Call("add", {std::int32_t{5}}).value), 5);
    // The total is kept between calls: 5 + 2 = 7.
    EXPECT_EQ(std::get<std::int32_t>(o.Call("add", {std::int32_t{2}}).value), 7);
    // An object comes back as a value and is the same instance.
    JavaCallResult self = o.Call("self");
    ASSERT_TRUE(std::holds_alternative<JavaObject>(self.value));
    EXPECT_TRUE(std::get<JavaObject>(self.value) == o);
    EXPECT_EQ(o.Call("missing").status, eng::JAVA_NO_METHOD);
    JavaCallResult thrown = o.Call("throw");
    // The bridge catches the exception and passes its message on as the error text.
    EXPECT_EQ(thrown.status, eng::JAVA_CALL_FAILED);
    EXPECT_EQ(thrown.error, "thrown inside");
    // An empty handle has no proxy to ask and reports a failed call.
    EXPECT_EQ(JavaObject().Call("add", {std::int32_t{1}}).status, eng::JAVA_CALL_FAILED);
    EXPECT_FALSE(JavaObject().Valid());
}

TEST(JavaObjectTest, AStaticCallMayHandOutAnObjectAndAnInterfaceClassIsFindable) {
    eng::JavaBridge::Reset();
    auto impl = std::make_shared<Counter>();
    // The handler captures impl by value, so the registration shares ownership of the counter.
    eng::JavaBridge::RegisterStatic("test.Factory", "getInstance",
                                    [impl](std::span<const JavaValue>) { return JavaCallResult{eng::JAVA_OK, JavaObject(impl), {}}; });
    // Registers a bare name without methods, which is enough for Find.
    eng::JavaBridge::RegisterClass("test.Listener");
    EXPECT_TRUE(eng::JavaClass::Find("test.Listener").has_value());
    auto cls = eng::JavaClass::Find("test.Factory");
    ASSERT_TRUE(cls.has_value());
    JavaCallResult r = cls->CallStatic("getInstance");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(std::get<JavaObject>(r.value).Proxy(), impl.get());
    // The call succeeded, but an object has no text form here, so the string is empty.
    EXPECT_EQ(r.AsString(), "");
    eng::JavaBridge::Reset();
    // Reset also drops classes registered by name alone.
    EXPECT_FALSE(eng::JavaClass::Find("test.Listener").has_value());
}

} // namespace
