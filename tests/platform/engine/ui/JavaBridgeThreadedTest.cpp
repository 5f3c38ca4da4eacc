/*
 * Puts the bridge's static tables under load: four workers write and read the clipboard while the
 * main thread registers, scripts, clears and unregisters. The workers share nothing with the test
 * except two atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/android/JavaClass.h"

namespace {

// Calls from worker threads while handlers are registered and failures scripted: no race, no torn text.
TEST(JavaBridgeThreadedTest, ConcurrentCallsRegistrationAndScripts) {
    eng::JavaBridge::Reset();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([w, &stop, &bad] {
            auto clip = eng::JavaClass::Find("orn.plugin.Clipboard");
            // Each worker writes 32 copies of its own letter, 'a' to 'd'. Another worker may write
            // between set and get, so the check asks for 32 equal letters and not for this text.
            std::string mine(32, static_cast<char>('a' + w));
            for (int i = 0; i < 2000 && !stop; ++i) {
                clip->CallStatic("setText", {mine});
                eng::JavaCallResult r = clip->CallStatic("getText");
                // A scripted failure can hit this call at any moment, so a failed result is
                // expected and skipped.
                if (r.Ok()) {
                    const std::string s = r.AsString();
                    if (s.size() != 32 || s.find_first_not_of(s[0]) != std::string::npos) {
                        ++bad;
                    }
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        eng::JavaBridge::RegisterStatic("games.sample.Echo", "echo", [](std::span<const eng::JavaValue> a) {
            return eng::JavaCallResult{0, a[0], {}};
        });
        eng::JavaBridge::ScriptFailure("orn.plugin.Clipboard", "getText", -3, "busy");
        eng::JavaBridge::ClearFailures();
        eng::JavaBridge::UnregisterClass("games.sample.Echo");
    }
    // Ends the workers early; they must be joined before bad is read and before the captured
    // locals go away.
    stop = true;
    for (auto& t : workers) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
    eng::JavaBridge::Reset();
}

} // namespace
