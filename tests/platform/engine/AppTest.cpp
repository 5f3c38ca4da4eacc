/*
 * Checks what a running engine tells the game about its surroundings: its directories, the device
 * facts, opened URLs, debug output and the immediate GUI record. Each test builds a TestHost
 * first, since the static calls on Paths, Device, Application and Debug are read here against the
 * host that is alive. What a test changes through those statics is then read back through them or
 * through the host's log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/debug/ImmediateGui.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

namespace fs = std::filesystem;

// Compares the paths as text and never touches the disk. With root /a, the path /a/b becomes "b"
// and passes, while /c becomes "../c" and fails. An empty result means that no relative form
// exists, and it counts as outside.
bool Under(const std::string& p, const std::string& root)
{
    const auto rel = fs::path(p).lexically_relative(root);
    return !rel.empty() && rel.native().rfind("..", 0) != 0;
}

TEST(AppTest, PathsLieUnderTheRootAndExist)
{
    // Declared outside the block so that the path can still be checked once the host is gone.
    std::string root;
    {
        eng::TestHost th;
        root = th.root();
        for (const std::string* p : {&eng::Paths::persistentDataPath(), &eng::Paths::temporaryCachePath(),
                                     &eng::Paths::dataPath()}) {
            EXPECT_TRUE(Under(*p, root)) << *p;
            EXPECT_TRUE(fs::is_directory(*p)) << *p;
        }
        EXPECT_TRUE(Under(eng::Paths::packageArchivePath(), root));
        EXPECT_EQ(eng::Paths::streamingAssetsPath(), "jar:file://" + eng::Paths::packageArchivePath() + "!/assets");
        EXPECT_EQ(eng::Application::persistentDataPath(), eng::Paths::persistentDataPath());
    }
    EXPECT_FALSE(fs::exists(root)); // removed on teardown
}

TEST(AppTest, DeviceFactsFromConfigAndChangeable)
{
    eng::TestHostOptions o;
    o.device.systemLanguage = "German";
    o.device.deviceModel = "Phone X";
    eng::TestHost th(o);
    EXPECT_EQ(eng::Application::platform(), eng::PlatformKind::Desktop);
    EXPECT_FALSE(eng::Application::isEditor());
    EXPECT_EQ(eng::Device::systemLanguage(), "German");
    EXPECT_EQ(eng::Device::deviceModel(), "Phone X");
    EXPECT_EQ(eng::Device::deviceUniqueIdentifier(), "test-device-0001");
    EXPECT_EQ(eng::Device::internetReachability(), eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    eng::Device::SetReachability(eng::NetworkReachability::NotReachable);
    EXPECT_EQ(eng::Application::internetReachability(), eng::NetworkReachability::NotReachable);
    ASSERT_EQ(eng::Device::NetworkInterfaces().size(), 2u);
    eng::Device::SetNetworkInterfaces(std::vector<eng::NetworkInterfaceInfo>{{"wlan0", {"10.0.0.2"}, "", true, false}});
    EXPECT_EQ(eng::Device::NetworkInterfaces().at(0).name, "wlan0");
    eng::Device::SetNetworkInterfaces(std::nullopt); // from the system: at least loopback
    bool loopback = false;
    for (const auto& i : eng::Device::NetworkInterfaces())
        loopback |= i.loopback;
    EXPECT_TRUE(loopback);
}

TEST(AppTest, DeviceIdIsRandomAndStoredOnce)
{
    eng::TestHostOptions o;
    // With no id configured the device has to make one of its own. keepRoot leaves the directory
    // in place after the first host, so that the second can find the id stored there.
    o.device.deviceUniqueIdentifier.clear();
    o.keepRoot = true;
    std::string id, root;
    {
        eng::TestHost th(o);
        id = eng::Device::deviceUniqueIdentifier();
        root = th.root();
        EXPECT_EQ(id.size(), 32u);
        // A restart keeps the root, so the id must be read back and not made anew.
        th.Restart();
        EXPECT_EQ(eng::Device::deviceUniqueIdentifier(), id);
    }
    {
        eng::TestHostOptions again = o;
        again.rootDir = root;
        eng::TestHost th(again);
        EXPECT_EQ(eng::Device::deviceUniqueIdentifier(), id);
    }
    // These options name no rootDir, so this host gets a root without a stored id and must make a
    // different one.
    eng::TestHostOptions fresh = o;
    fresh.keepRoot = false;
    eng::TestHost other(fresh);
    EXPECT_NE(eng::Device::deviceUniqueIdentifier(), id);
    // The first root was kept on purpose, so the test has to delete it itself.
    fs::remove_all(root);
}

TEST(AppTest, OpenUrlIsRecordedForWebSchemesOnly)
{
    eng::TestHost th;
    struct Case {
        const char* url;
        bool recorded;
    };
    const Case cases[] = {{"https://example.org/a?b=c", true}, {"HTTP://example.org", true},
                          {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
                          {"market://details?id=x", false},    {"", false}};
    size_t n = 0;
    for (const Case& c : cases) {
        eng::Application::OpenURL(c.url);
        // Adds 1 for a URL that should be recorded and 0 otherwise, so the expected size after
        // each case runs 1, 2, 2, 2, 2, 2.
        n += c.recorded;
        ASSERT_EQ(eng::Application::OpenedUrls().size(), n) << c.url;
        if (c.recorded)
            EXPECT_EQ(eng::Application::OpenedUrls().back(), c.url);
    }
    // One warning for each of the four refused URLs, the empty one included.
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), 4);
}

TEST(AppTest, DebugRecorderAndGuiRecord)
{
    struct Gui : eng::Behaviour {
        int clicks = 0;
        void OnGUI() override
        {
            eng::ImmediateGui::Label({0, 0, 100, 20}, "fps: 60");
            if (eng::ImmediateGui::Button({0, 20, 100, 20}, "Reset"))
                ++clicks;
        }
    };
    eng::TestHost th;
    auto* g = eng::SceneObject::Create("gui")->AddComponent<Gui>();
    th.Step();
    ASSERT_EQ(eng::ImmediateGui::Calls().size(), 2u);
    EXPECT_EQ(eng::ImmediateGui::Calls()[0].text, "fps: 60");
    EXPECT_TRUE(eng::ImmediateGui::Calls()[0].insideOnGUI);
    // The click waits for the next Button call with this text and is used up by it: two frames
    // follow, but the count rises only once.
    eng::ImmediateGui::ClickNext("Reset");
    th.Step(2);
    EXPECT_EQ(g->clicks, 1);
    EXPECT_EQ(eng::ImmediateGui::Calls().size(), 2u); // each frame's record replaces the last

    eng::Debug::DrawLine({0, 0, 0}, {1, 0, 0}, eng::Color::red(), 2.0f);
    eng::Debug::DrawRay({0, 0, 0}, {0, 2, 0});
    eng::Debug::Break();
    ASSERT_EQ(eng::Debug::Lines().size(), 2u);
    // A ray is stored as a line whose end is start plus direction, here (0,0,0) + (0,2,0).
    EXPECT_EQ(eng::Debug::Lines()[1].end, eng::Vector3(0, 2, 0));
    // One step and then two more have run, so a line drawn now carries frame 3.
    EXPECT_EQ(eng::Debug::Lines()[0].frame, 3);
    EXPECT_EQ(eng::Debug::BreakCount(), 1);
    eng::Debug::LogWarning("careful");
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "careful"));
    eng::Debug::LogException(std::length_error("too long"));
    EXPECT_TRUE(th.HasLine(eng::LogKind::Exception, "std::length_error: too long"));
}

} // namespace
