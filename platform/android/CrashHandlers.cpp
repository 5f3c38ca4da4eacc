/*
 * Records the folders handed to the Java and native crash handlers, and can write a crash file on
 * request. Install hooks the Java entry, while the native entry is a plain C function that needs
 * no installation. Both append to one shared record under its mutex, which the getters read and
 * Reset clears.
 */
#include "platform/android/CrashHandlers.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/android/JavaClass.h"

namespace eng {

namespace {

struct Record {
    std::mutex mu;
    std::vector<std::string> android;
    std::vector<std::string> ndk;
};

// Built on first use, so a call made during static initialisation still finds a live record.
Record& R() {
    static Record r;
    return r;
}

} // namespace

void CrashHandlers::Install() {
    JavaBridge::RegisterStatic(EXCEPTION_HANDLER_CLASS, "init", [](std::span<const JavaValue> args) {
        JavaCallResult res;
        // A call with any other argument shape gets an error result and records nothing.
        if (args.size() != 1 || !std::holds_alternative<std::string>(args[0])) {
            res.status = JAVA_BAD_ARGS;
            res.error = "init expects one string";
            return res;
        }
        std::lock_guard lock(R().mu);
        R().android.push_back(std::get<std::string>(args[0]));
        return res;
    });
}

std::vector<std::string> CrashHandlers::AndroidInitPaths() {
    // The returned copy is made before the lock is released.
    std::lock_guard lock(R().mu);
    return R().android;
}

std::vector<std::string> CrashHandlers::NdkInitPaths() {
    std::lock_guard lock(R().mu);
    return R().ndk;
}

void CrashHandlers::Reset() {
    std::lock_guard lock(R().mu);
    R().android.clear();
    R().ndk.clear();
}

bool CrashHandlers::WriteCrashFile(const std::string& folder, const std::string& name,
                                   std::string_view content) {
    std::error_code ec;
    // The error code overload keeps a failure from throwing; a folder that could not be made shows
    // up as a failed open below.
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

} // namespace eng

extern "C" void init_ndk_exception(const char* path) {
    if (path == nullptr) return;
    std::lock_guard lock(eng::R().mu);
    eng::R().ndk.emplace_back(path);
}
