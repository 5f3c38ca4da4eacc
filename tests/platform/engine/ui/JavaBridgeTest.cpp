/*
 * Checks static calls through the Java bridge: a class is found by name, a method is called by
 * name, and the outcome comes back as a result with a status, a value and an error text. Handlers
 * and scripted failures are static state of JavaBridge, so the fixture resets it before and after
 * each test. Failures inside a call show up as a status, so callers have to look at the result
 * instead of catching.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/android/JavaClass.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/SystemCopyBuffer.h"

namespace {

using eng::JavaBridge;
using eng::JavaClass;

class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { JavaBridge::Reset(); }
    void TearDown() override { JavaBridge::Reset(); }
};

TEST_F(JavaBridgeTest, ClipboardRoundTrips) {
    auto clip = JavaClass::Find("orn.plugin.Clipboard");
    ASSERT_TRUE(clip.has_value());
    EXPECT_TRUE(clip->CallStatic("setText", {std::string("player 42")}).Ok());
    eng::JavaCallResult r = clip->CallStatic("getText");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.AsString(), "player 42");
}

TEST_F(JavaBridgeTest, UnknownClassMethodAndFailuresNeverThrow) {
    EXPECT_FALSE(JavaClass::Find("orn.plugin.Nothing").has_value());
    auto clip = JavaClass::Find("orn.plugin.Clipboard");
    ASSERT_TRUE(clip.has_value());

    struct Case {
        const char* name;
        const char* method;
        std::vector<eng::JavaValue> args;
        int status;
    };
    // Added after clip was found and still reachable through it, so methods are looked up at the
    // time of the call. The class keeps its other methods.
    JavaBridge::RegisterStatic("orn.plugin.Clipboard", "explode",
                               [](std::span<const eng::JavaValue>) -> eng::JavaCallResult {
                                   throw std::runtime_error("native side fell over");
                               });
    const Case cases[] = {
        {"unknown method", "paste", {}, eng::JAVA_NO_METHOD},
        {"wrong arguments", "setText", {42}, eng::JAVA_BAD_ARGS},
        {"handler throws", "explode", {}, eng::JAVA_CALL_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::JavaCallResult r = clip->CallStatic(c.method, std::span<const eng::JavaValue>(c.args));
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.error.empty());
        // Asking a failed result for its text is allowed and gives an empty string.
        EXPECT_EQ(r.AsString(), "");
    }

    // A scripted failure takes precedence over the working handler, with the given status and
    // text, until ClearFailures() is called.
    JavaBridge::ScriptFailure("orn.plugin.Clipboard", "getText", -7, "scripted");
    eng::JavaCallResult f = clip->CallStatic("getText");
    EXPECT_EQ(f.status, -7);
    EXPECT_EQ(f.error, "scripted");
    JavaBridge::ClearFailures();
    EXPECT_TRUE(clip->CallStatic("getText").Ok());
}

TEST_F(JavaBridgeTest, RegisteredHandlersAnswerAndSystemCopyBufferIsSeparate) {
    JavaBridge::RegisterStatic("games.sample.Helper", "twice", [](std::span<const eng::JavaValue> a) {
        eng::JavaCallResult r;
        // std::get throws if the argument is not a 32-bit integer, hence the explicit std::int32_t
        // in the call below.
        r.value = std::get<std::int32_t>(a[0]) * 2;
        return r;
    });
    auto helper = JavaClass::Find("games.sample.Helper");
    ASSERT_TRUE(helper.has_value());
    EXPECT_EQ(std::get<std::int32_t>(helper->CallStatic("twice", {std::int32_t{21}}).value), 42);

    eng::TestHost th;
    eng::SystemCopyBuffer::Set("engine text");
    JavaClass::Find("orn.plugin.Clipboard")->CallStatic("setText", {std::string("device text")});
    // Setting the device clipboard leaves the engine's own copy buffer as it was.
    EXPECT_EQ(eng::SystemCopyBuffer::Get(), "engine text");
}

} // namespace
