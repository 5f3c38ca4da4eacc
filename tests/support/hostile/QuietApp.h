#pragma once
// The application the hostile sweeps run in, with its log silent (a sweep logs thousands of refusals), and
// the share of mutants a run keeps: ORN_HOSTILE_SHARE, or 1 (every mutant) when unset.
#include <cstdlib>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {

inline double HostileShare() {
    const char* v = std::getenv("ORN_HOSTILE_SHARE");
    return v != nullptr ? std::atof(v) : 1.0;
}

inline void StartQuietApp() {
    orn::App::AppConfig conf;
    conf.LogLevel = orn::Logger::LogLevel::None;
    orn::App::Start(conf);
    orn::Logger::SetLevel(orn::Logger::LogLevel::None);
}

// A test host with the quiet application started for the test's whole life.
class QuietAppTest : public orn::testing::CoreFixture {
protected:
    QuietAppTest() { StartQuietApp(); }
    ~QuietAppTest() override { orn::App::Destroy(); }
};

} // namespace skarn::test
