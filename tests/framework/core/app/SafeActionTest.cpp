/*
 * Checks that a callback wrapped together with a tracked object runs while that object lives and
 * does nothing afterwards. The lambdas write into locals of each test, so a string or a counter
 * shows which calls got through. For scene objects, the fixture has to be stepped between the
 * destroy request and the moment the callback falls silent.
 */
#include <gtest/gtest.h>

#include "framework/core/app/SafeAction.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using SafeActionTest = CoreFixture;

struct Target : eng::Tracked {};

TEST_F(SafeActionTest, ArgumentsPassThroughWhileTheTargetLives) {
    Target t;
    std::string seen;
    auto f0 = SafeAction::Wrap(&t, std::function<void()>([&] { seen += "0"; }));
    auto f1 = SafeAction::Wrap<int>(&t, [&](int a) { seen += std::to_string(a); });
    auto f2 = SafeAction::Wrap<int, std::string>(&t, [&](int a, std::string b) { seen += std::to_string(a) + b; });
    auto f3 = SafeAction::Wrap<int, int, const std::string&>(
        &t, [&](int a, int b, const std::string& c) { seen += std::to_string(a + b) + c; });
    f0();
    f1(1);
    f2(2, "x");
    f3(1, 2, "y");
    EXPECT_EQ(seen, "012x3y");
}

TEST_F(SafeActionTest, NoCallOnceTheTargetIsGone) {
    int calls = 0;
    auto tracked = std::make_unique<Target>();
    auto f = SafeAction::Wrap<int>(tracked.get(), [&](int) { ++calls; });
    // The wrapper was made from the raw pointer and owns nothing, so this deletes the target
    // before f runs.
    tracked.reset();
    f(1);
    EXPECT_EQ(calls, 0);

    eng::SceneObject* obj = eng::SceneObject::Create("target");
    auto g = SafeAction::Wrap(obj, std::function<void()>([&] { ++calls; }));
    eng::Destroy(obj);
    g(); // until the destroy phase the object still lives
    EXPECT_EQ(calls, 1);
    th().Step();
    g();
    EXPECT_EQ(calls, 1);

    // A null target counts as one that is gone: wrapping and calling are both allowed.
    auto n = SafeAction::Wrap(static_cast<const eng::Tracked*>(nullptr), std::function<void()>([&] { ++calls; }));
    n();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace orn::testing
