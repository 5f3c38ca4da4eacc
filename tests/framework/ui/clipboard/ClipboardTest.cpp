/*
 * Covers clipboard text on two routes: the helper's Android clipboard, which calls a plug-in class
 * over the Java bridge, and the editor clipboard, which uses the engine's copy buffer. The bridge
 * is simulated, so a test can make a call fail or remove the class and then check the log and the
 * returned text.
 */
#include <gtest/gtest.h>

#include "framework/ui/clipboard/AndroidClipboard.h"
#include "framework/ui/clipboard/ClipboardHelper.h"
#include "framework/ui/clipboard/EditorClipboard.h"
#include "platform/engine/ui/SystemCopyBuffer.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

class ClipboardTest : public CoreFixture {
protected:
    // The helper's clipboard and the bridge's classes and failures are static and outlive a test,
    // so both are reset before and after each one.
    ClipboardTest() {
        eng::JavaBridge::Reset();
        ClipboardHelper::ResetForTest();
    }
    ~ClipboardTest() override {
        ClipboardHelper::ResetForTest();
        eng::JavaBridge::Reset();
    }
};

TEST_F(ClipboardTest, HelperCreatesTheAndroidClipboardOnceAndRoundTrips) {
    ClipboardHelper::SetText("player 1234");
    IClipboard* first = &ClipboardHelper::Clipboard();
    EXPECT_NE(dynamic_cast<AndroidClipboard*>(first), nullptr);
    ClipboardHelper::SetText("héllo, 世界");
    EXPECT_EQ(&ClipboardHelper::Clipboard(), first);
    EXPECT_EQ(ClipboardHelper::GetText(), "héllo, 世界");
    // It went through the plug-in class, not the engine buffer.
    EXPECT_EQ(eng::JavaClass::Find(eng::JavaBridge::CLIPBOARD_CLASS)->CallStatic("getText").AsString(),
              "héllo, 世界");
    EXPECT_EQ(eng::SystemCopyBuffer::Get(), "");
}

TEST_F(ClipboardTest, BridgeFailuresAreLoggedAndReadAsEmpty) {
    ClipboardHelper::SetText("kept");
    // Both failures are scripted after "kept" is stored, so the last line can show that the failed
    // write of "lost" changed nothing.
    eng::JavaBridge::ScriptFailure(eng::JavaBridge::CLIPBOARD_CLASS, "getText", eng::JAVA_CALL_FAILED,
                                   "no clipboard service");
    eng::JavaBridge::ScriptFailure(eng::JavaBridge::CLIPBOARD_CLASS, "setText", eng::JAVA_CALL_FAILED,
                                   "denied");
    EXPECT_EQ(ClipboardHelper::GetText(), "");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "clipboard getText failed: no clipboard service"));
    ClipboardHelper::SetText("lost");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "clipboard setText failed: denied"));
    eng::JavaBridge::ClearFailures();
    EXPECT_EQ(ClipboardHelper::GetText(), "kept");
}

TEST_F(ClipboardTest, MissingPluginClassIsLoggedAndHarmless) {
    // The class is removed before construction because the clipboard looks it up there; the error
    // is expected before any call.
    eng::JavaBridge::UnregisterClass(eng::JavaBridge::CLIPBOARD_CLASS);
    AndroidClipboard cb;
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "clipboard class not found: orn.plugin.Clipboard"));
    cb.SetText("x");
    EXPECT_EQ(cb.GetText(), "");
}

TEST_F(ClipboardTest, EditorClipboardUsesTheEngineCopyBuffer) {
    EditorClipboard cb;
    cb.SetText("copied");
    EXPECT_EQ(eng::SystemCopyBuffer::Get(), "copied");
    eng::SystemCopyBuffer::Set("from engine");
    EXPECT_EQ(cb.GetText(), "from engine");
}

} // namespace
} // namespace orn::testing
