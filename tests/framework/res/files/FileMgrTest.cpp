/*
 * Exercises a FileMgr on top of a ResLoader, with one file in the cache folder, one in the package
 * zip and one on a test HTTP server. The fixture waits until the loader is ready, so its cases
 * start with all three indexes merged. Listeners made by Fetch and Load append one text per answer
 * to a shared log, which the cases compare to check the answers, their order and their number.
 * Cache and package files answer inside the call; server files need frames stepped through env.
 * The last case uses a listener alone.
 */
#include <gtest/gtest.h>

#include "framework/res/files/FileMgr.h"
#include "framework/res/files/ResLoader.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

using orn::FileBytes;
using orn::FileFetchListener;
using orn::FileLoadListener;

struct Target : eng::Tracked {};

struct FileMgrFixture : ::testing::Test {
    // Declaration order is a dependency chain: loader is constructed from env.dl and files from
    // loader, and C++ destroys them in reverse, so env goes last.
    orn_test::ResEnv env;
    orn::ResLoader loader{env.dl};
    orn::FileMgr files{loader};
    Target target;
    std::vector<std::string> log;

    FileMgrFixture() {
        const std::string cacheDir = env.Host().root() + "/rc";
        orn_test::WriteFile(cacheDir + "/cached.bin", "cached");
        // An index line reads name:checksum|length|compressed. 6 is the byte count of "cached"; C
        // is no real digest, and the cached copy is still served.
        orn_test::WriteFile(cacheDir + "/index.txt", "cached.bin:C|6|false\n");
        EXPECT_TRUE(orn_test::WritePackageZip(
            orn_test::ResEnv::Package(),
            {{"index.txt", orn_test::IndexWriter().Add("pkg.bin", "in package").Text()},
             {"pkg.bin", "in package"}}));
        env.files.SetFile("index.txt", orn_test::IndexWriter().Add("srv.bin", "from server").Text());
        env.files.SetFile("srv.bin", "from server");
        orn::ResLoaderConfig c;
        c.cache_folder = cacheDir;
        c.enable_ota = true;
        c.ota_res_server_url = env.files.OtaBase();
        loader.Prepare(&c);
        EXPECT_TRUE(env.Until([&] { return loader.IsReady(); }));
    }
    // Logs tag:name:error:path, for example a:cached.bin:0:path. The real path is reduced to a
    // marker, so expectations do not depend on where the cache folder lies.
    FileFetchListener Fetch(const eng::Tracked* t, const std::string& tag) {
        return FileFetchListener(t, [this, tag](const std::string& name, const std::string& path, int err) {
            log.push_back(tag + ":" + name + ":" + std::to_string(err) + ":" + (path.empty() ? "-" : "path"));
        });
    }
    FileLoadListener Load(const std::string& tag) {
        return FileLoadListener(&target, [this, tag](const std::string&, const FileBytes& b, int err) {
            log.push_back(tag + ":" + std::to_string(err) + ":" +
                          (b ? std::string(b->begin(), b->end()) : "none"));
        });
    }
};

TEST_F(FileMgrFixture, CachedFileIsAnsweredInsideEachFetch) {
    files.FetchFile("cached.bin", Fetch(&target, "a"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:cached.bin:0:path"}));
    files.FetchFile("cached.bin", Fetch(&target, "b"));
    EXPECT_EQ(log.size(), 2u) << "the first load finished, so the second loads again";
}

TEST_F(FileMgrFixture, ServerFileFetchesMergeAndSkipListenersWhoseTargetIsGone) {
    auto gone = std::make_unique<Target>();
    files.FetchFile("srv.bin", Fetch(&target, "first"));
    files.FetchFile("srv.bin", Fetch(gone.get(), "gone"));
    files.FetchFile("srv.bin", Fetch(&target, "third"));
    // The target dies while its request is still waiting: no frame has been stepped since the
    // three calls, so only two answers can arrive.
    gone.reset();
    ASSERT_TRUE(env.Until([&] { return log.size() == 2; }));
    // Three more frames would let a late or repeated answer show up in the log.
    env.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first:srv.bin:0:path", "third:srv.bin:0:path"}));
    EXPECT_EQ(env.files.Count("/ota/srv.bin"), 1);
}

TEST_F(FileMgrFixture, GetFileReadsCachePackageOrNothing) {
    files.GetFile("nope.bin", Load("unknown"));
    files.GetFile("cached.bin", Load("cached"));
    files.GetFile("pkg.bin", Load("package")); // handed out as a package URL, read through the archive
    files.GetFile("../x", Load("unsafe"));
    EXPECT_EQ(log, (std::vector<std::string>{"unknown:2:none", "cached:0:cached", "package:0:in package",
                                             "unsafe:6:none"}));
}

// A throwing listener is logged; the listeners after it in the same waiting list are still answered.
TEST_F(FileMgrFixture, AThrowingListenerLeavesTheLaterOnesAnswered) {
    // auto&& lets one lambda serve both listener types, whose second argument is a path string for
    // fetches and FileBytes for loads.
    auto thrower = [](const std::string&, auto&&, int) { throw std::runtime_error("listener broke"); };
    files.FetchFile("srv.bin", Fetch(&target, "first"));
    files.FetchFile("srv.bin", FileFetchListener(&target, thrower));
    files.FetchFile("srv.bin", Fetch(&target, "third"));
    files.GetFile("srv.bin", FileLoadListener(&target, thrower));
    files.GetFile("srv.bin", Load("read"));
    ASSERT_TRUE(env.Until([&] { return log.size() == 3; }));
    env.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first:srv.bin:0:path", "third:srv.bin:0:path",
                                             "read:0:from server"}));
    EXPECT_EQ(env.log.Count("listener broke"), 2u);
    // Nothing is left waiting: a new request loads again and is answered.
    files.FetchFile("srv.bin", Fetch(&target, "again"));
    // srv.bin was cached by the first download, so this fetch is answered before it returns and no
    // frame is stepped.
    EXPECT_EQ(log.back(), "again:srv.bin:0:path");
}

TEST_F(FileMgrFixture, EmptyNamesAndEmptyListenersAreRefused) {
    files.FetchFile("", Fetch(&target, "x"));
    files.FetchFile("cached.bin", FileFetchListener());
    files.FetchFile("cached.bin", Fetch(nullptr, "null target"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(env.log.Has("illeagal file name"));
    EXPECT_TRUE(env.log.Has("listener is null"));
    EXPECT_TRUE(env.log.Has("target is null"));
}

TEST(LoadListener, AppendsUserDataAndStopsWithItsTarget) {
    orn_test::LogCapture capture;
    std::vector<std::string> seen;
    auto target = std::make_unique<Target>();
    auto l = FileFetchListener::WithUserData(
        target.get(),
        [&](const std::string& n, const std::string& p, int e, const std::string& u) {
            seen.push_back(n + p + std::to_string(e) + u);
        },
        std::string("+ud"));
    l.Invoke("n", "p", 3);
    target.reset();
    l.Invoke("n", "p", 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"np3+ud"}));
    // target is empty after the reset, so this listener has neither a target nor a function.
    FileFetchListener noFn(target.get(), FileFetchListener::Fn());
    EXPECT_TRUE(noFn.Empty());
}

} // namespace
