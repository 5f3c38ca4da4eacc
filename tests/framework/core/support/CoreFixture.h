#pragma once
// A test fixture for core tests: a fresh eng::TestHost per test, and the core's statics (application
// instance, logger, debug flag, timer host) reset before and after, so tests never leak state.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/testing/TestHost.h"

namespace orn::testing {

void ResetCoreStatics();

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture();
    ~CoreFixture() override;
    eng::TestHost& th() { return *host_; }

private:
    std::unique_ptr<eng::TestHost> host_;
};

} // namespace orn::testing
