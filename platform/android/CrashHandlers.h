#pragma once
// Stand-ins of the two crash handlers that run outside the game code: the Android class
// "com.tavo.ornlib.OrnExceptionHandler" (static "init"(folder)) and the native library's
// init_ndk_exception(folder). Both only record the folders they were given; WriteCrashFile plays a crash.
// - Thread-safe. Install registers the class on the Java bridge (again after JavaBridge::Reset).
#include <string>
#include <string_view>
#include <vector>

extern "C" void init_ndk_exception(const char* path);

namespace eng {

class CrashHandlers {
public:
    static constexpr std::string_view EXCEPTION_HANDLER_CLASS = "com.tavo.ornlib.OrnExceptionHandler";

    static void Install();
    // The folders given to "init" and to init_ndk_exception, in call order.
    static std::vector<std::string> AndroidInitPaths();
    static std::vector<std::string> NdkInitPaths();
    static void Reset();

    // Writes `<folder>/<name>` with `content`, creating the folder; false when it cannot be written.
    static bool WriteCrashFile(const std::string& folder, const std::string& name, std::string_view content);
};

} // namespace eng
