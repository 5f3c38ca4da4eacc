#pragma once
// The scripting a test world offers on any of its paths: answer a code instead of the real answer, or hold the
// answer until the next release. Not locked itself: the world calls it under its own mutex and wakes held
// requests on its own condition variable after a release.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace skarn::test {

class PathGate {
public:
    // Code 0 restores the real answer.
    void Fail(const std::string& path, std::int32_t code) { fail_[path] = code; }
    void Hold(const std::string& path, bool hold) {
        if (hold) {
            hold_.insert(path);
        } else {
            hold_.erase(path);
        }
    }
    // Frees every held request; notify the condition variable after unlocking.
    void ReleaseAll() {
        hold_.clear();
        ++releases_;
    }

    // With `lk` held on the world's mutex: waits out a hold on `path` (until a release, or until `stopping()`:
    // then code -1), then gives the scripted code, or nothing for the real answer. The release generation is
    // read under the same lock as the request's record, so a release right after a seen request frees it.
    template <class Stopping>
    std::optional<std::int32_t> Pass(const std::string& path, std::condition_variable& cv,
                                     std::unique_lock<std::mutex>& lk, Stopping stopping) {
        if (hold_.count(path) != 0) {
            const std::uint64_t seen = releases_;
            cv.wait(lk, [&] { return stopping() || releases_ != seen; });
            if (stopping()) return -1;
        }
        if (auto it = fail_.find(path); it != fail_.end() && it->second != 0) return it->second;
        return std::nullopt;
    }

private:
    std::map<std::string, std::int32_t> fail_;
    std::set<std::string> hold_;
    std::uint64_t releases_ = 0;
};

} // namespace skarn::test
