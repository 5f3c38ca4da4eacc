#pragma once
// The battle's post effects, recorded (headless): the blur switch, allowed by the performance profile, and
// the camera's post-effect instance whose Blur.iterations the dead-blur routine drives.
// - Main thread only. TurnOffBlur turns every post effect off when no other is on (the blur is the only
//   one here).
#include <cstdint>

namespace skarn {

class PerformanceMgr;

class PostFxMgr {
public:
    struct BlurSettings {
        std::int32_t iterations = 0;
    };
    struct Instance {
        BlurSettings Blur;
        bool enabled = false; // any post effect on
    };

    explicit PostFxMgr(const PerformanceMgr* perf = nullptr) : perf_(perf) {}

    void TurnOnBlur();
    void TurnOffBlur();
    Instance* GetInstance() { return &instance_; }
    bool BlurOn() const { return blurOn_; }
    // How often each switch was asked (tests and diagnostics).
    std::int32_t TurnOnCount() const { return turnOns_; }
    std::int32_t TurnOffCount() const { return turnOffs_; }

private:
    const PerformanceMgr* perf_;
    Instance instance_;
    bool blurOn_ = false;
    std::int32_t turnOns_ = 0;
    std::int32_t turnOffs_ = 0;
};

} // namespace skarn
