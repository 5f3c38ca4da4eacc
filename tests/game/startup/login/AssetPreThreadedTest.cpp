// The pre-log-in trackers over the real resource manager, download manager and URL cache against the
// loopback update server.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/res/files/CacheAssetMgr.h"
#include "game/startup/login/AssetPreDownloader.h"
#include "game/startup/login/AssetPreLoader.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace skarn {
namespace {

using Failure = skarn::test::FileRoutes::Failure;
using St = AssetPreTracker;

// Runs the pre-log-in downloader and loader over real managers and a loopback server. A test
// places its files on the server, in the package or in the cache, makes the resource manager
// ready, and calls Start, which lists the records still to be handled. Run then updates the
// tracker frame by frame until it is finished, and the test compares status, counts and lengths
// with the requests the server saw. Some tests feed completions in by hand instead, to fix their
// order.
struct Env {
    orn_test::BundleEnv e;
    std::unique_ptr<orn::CacheAssetMgr> cache = std::make_unique<orn::CacheAssetMgr>(e.env.dl);

    // The cache's Update joins the per-frame work, so waiting on the environment moves image
    // fetches along with the file downloads.
    Env() {
        cache->Prepare({e.env.Host().root() + "/urlcache", ""});
        e.env.perFrame.push_back([this] { cache->Update(); });
    }
    // The body is filler of the given size, not a picture. The downloader takes the expected
    // length from the number in the file name, so a test that checks lengths must keep the two
    // equal.
    std::string Img(const std::string& file, std::size_t bytes) {
        e.env.files.SetPath("/img/" + file, std::string(bytes, 'p'));
        return e.env.files.Url("/img/" + file);
    }
    // Finished is true after a failure as well as after a success, so callers check Status
    // afterwards.
    bool Run(AssetPreTracker& t) {
        return e.Until([&] {
            t.Update();
            return t.Finished();
        });
    }
};

// Flattens each record to type:name:length, so one comparison covers the content and the order of
// the list.
std::vector<std::string> Types(const AssetPreTracker& t) {
    std::vector<std::string> out;
    for (const auto& r : t.Records())
        out.push_back(r.type + ":" + r.name + ":" + std::to_string(r.length));
    return out;
}

TEST(AssetPreDownloaderTest, FetchesServerFilesAndNewImagesAndSkipsTheRest) {
    Env v;
    v.e.Serve("a.bin", std::string(1000, 'a'));
    v.e.Serve("b.bin", std::string(3000, 'b'));
    // Already in the cache, so it must be neither listed nor requested.
    v.e.Cache("c.bin", "ccc");
    ASSERT_TRUE(v.e.Ready());
    const std::string img = v.Img("p-123.png", 123);
    const std::string threeParts = v.Img("a-b-1.png", 1);
    const std::string noNumber = v.Img("a-x.png", 1);
    const std::string tooBig = v.Img("big-99999999999.png", 1);
    AssetPreDownloader d(v.e.res.get(), v.cache.get());
    // One of the eight entries survives. The empty string, the ftp address and the one without a
    // scheme are dropped silently, the three names without a usable size are logged, and the
    // second img is logged as a duplicate.
    d.Start({img, "", "ftp://h/x-1.png", "h/y-2.png", threeParts, noNumber, tooBig, img});
    EXPECT_EQ(d.Status(), St::ST_LOADING);
    EXPECT_EQ(Types(d),
              (std::vector<std::string>{"asset:a.bin:1000", "asset:b.bin:3000", "image:" + img + ":123"}));
    EXPECT_EQ(d.TotalFiles(), 3);
    // 1000 + 3000 from the two served files, plus 123 read from the image's name.
    EXPECT_EQ(d.TotalLength(), 4123);
    for (const std::string& bad : {threeParts, noNumber, tooBig})
        EXPECT_EQ(v.e.Log().Count("invalid img name to pre download:" + bad), 1u) << bad;
    EXPECT_EQ(v.e.Log().Count("invalid img name"), 3u) << "invalid URLs are skipped silently";
    EXPECT_EQ(v.e.Log().Count("duplicate pre-download entry:" + img), 1u);

    ASSERT_TRUE(v.Run(d));
    EXPECT_EQ(d.Status(), St::ST_SUCCESS);
    EXPECT_EQ(d.FinishedFiles(), 3);
    EXPECT_EQ(d.FinishedLength(), 4123);
    EXPECT_FLOAT_EQ(d.Progress(), 1.0f);
    EXPECT_EQ(v.e.env.files.Count("/ota/a.bin"), 1);
    EXPECT_EQ(v.e.env.files.Count("/ota/b.bin"), 1);
    EXPECT_EQ(v.e.env.files.Count("/ota/c.bin"), 0);
    EXPECT_EQ(v.e.env.files.Count("/img/p-123.png"), 1);
    EXPECT_EQ(v.e.env.files.Count("/img/a-x.png"), 0);

    // Everything is local now: nothing to do is success at once, and Update changes nothing.
    AssetPreDownloader again(v.e.res.get(), v.cache.get());
    again.Start({img});
    EXPECT_EQ(again.TotalFiles(), 0);
    EXPECT_EQ(again.Status(), St::ST_SUCCESS);
    EXPECT_FLOAT_EQ(again.Progress(), 1.0f);
    again.Update();
    EXPECT_FLOAT_EQ(again.Progress(), 1.0f);
    EXPECT_TRUE(again.Finished());
}

// The size is the number after the single dash in the last part of the path. 0 is a valid size, so
// only -1 means that there is none.
TEST(AssetPreDownloaderTest, ImageSizeComesFromTheName) {
    struct Case {
        const char* url;
        std::int64_t size;
    };
    // 2147483647 is the largest size accepted, and one more gives -1. A second dash in the file
    // name spoils it, so "a--1" is not read as minus one, while the dash in the host "h-1" does
    // not count.
    const Case cases[] = {
        {"https://h/a-123.png", 123},
        {"http://h/dir/a-0.jpg", 0},
        {"https://h/a-2147483647.png", 2147483647},
        {"https://h/a-2147483648.png", -1},
        {"https://h/a-b-1.png", -1},
        {"https://h/a-x.png", -1},
        {"https://h/a-.png", -1},
        {"https://h/a--1.png", -1},
        {"https://h/a-1x.png", -1},
        {"https://h/a.png", -1},
        {"https://h-1/a-5.png", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssetPreDownloader::ImageSize(c.url), c.size) << c.url;
}

// Ready is not called here, and then even the image, which does not come from the resource
// manager, is left out.
TEST(AssetPreDownloaderTest, AManagerThatIsNotReadyListsNothing) {
    Env v;
    AssetPreDownloader d(v.e.res.get(), v.cache.get());
    d.Start({v.Img("p-1.png", 1)});
    EXPECT_EQ(v.e.Log().Count("res mgr is not ready"), 1u);
    // The status stays at loading while Finished is already true, so a loop that waits on Finished
    // ends, but its end alone does not mean success.
    EXPECT_EQ(d.Status(), St::ST_LOADING);
    EXPECT_TRUE(d.Finished());
    EXPECT_EQ(d.TotalFiles(), 0);
}

// One file succeeds, while another file and the image get a server error. Failed entries count as
// finished, so all 3 are reached and the run can end.
TEST(AssetPreDownloaderTest, FailuresAreCountedLoggedAndFinal) {
    Env v;
    v.e.Serve("a.bin", "aaaa");
    v.e.Serve("f.bin", "ffff");
    v.e.env.files.Fail("/ota/f.bin", Failure::Status500);
    ASSERT_TRUE(v.e.Ready());
    const std::string img = v.Img("q-4.png", 4);
    v.e.env.files.Fail("/img/q-4.png", Failure::Status500);
    AssetPreDownloader d(v.e.res.get(), v.cache.get());
    d.Start({img});
    ASSERT_TRUE(v.Run(d));
    EXPECT_EQ(d.Status(), St::ST_FAILED);
    EXPECT_EQ(d.FinishedFiles(), 3);
    // The text stops after the comma, so the error code of the file is left open. The image's
    // code, -2, is checked exactly.
    EXPECT_EQ(v.e.Log().Count("download ota asset failed:f.bin,"), 1u);
    EXPECT_EQ(v.e.Log().Count("download cache asset failed:" + img + ",-2"), 1u);
    EXPECT_EQ(v.e.Log().Count("download ota asset failed:a.bin"), 0u);
}

// Reads record progress from a table instead of the managers, to check the weighting.
class Scripted : public AssetPreDownloader {
public:
    using AssetPreDownloader::AssetPreDownloader;
    std::map<std::string, float> progress;

protected:
    // A file that is not in the table reads as 0, so a test names only the files it wants to move.
    float FileProgress(orn::ResMgr&, const std::string& name, const std::string&) const override {
        auto it = progress.find(name);
        return it == progress.end() ? 0.0f : it->second;
    }
};

TEST(AssetPreDownloaderTest, ProgressWeighsBytesAndCompletionsCountOnce) {
    Env v;
    v.e.Serve("a.bin", std::string(1000, 'a'));
    v.e.Serve("b.bin", std::string(3000, 'b'));
    ASSERT_TRUE(v.e.Ready());
    Scripted d(v.e.res.get(), v.cache.get());
    d.Start({});
    d.progress["a.bin"] = 0.5f;
    d.Update();
    // Half of a.bin is 500 bytes out of 4000 in total, which is 0.125. Weighing the two files
    // equally would give 0.25.
    EXPECT_FLOAT_EQ(d.Progress(), 0.125f);
    EXPECT_EQ(d.FinishedLength(), 500);

    // A failure, then the last success before the next update: still failed.
    d.OnFetchFile("a.bin", "", 4);
    // Both completions arrive without an Update between them, so the success of the last file must
    // not hide the earlier failure.
    d.OnFetchFile("b.bin", "", 0);
    EXPECT_EQ(d.Status(), St::ST_FAILED);
    EXPECT_TRUE(d.Finished());
    // An unknown name is logged and not counted. The repeated b.bin belongs to a record that is
    // already finished, so the count stays at 2.
    d.OnFetchFile("zzz", "", 0);
    d.OnFetchFile("b.bin", "", 0);
    EXPECT_EQ(d.FinishedFiles(), 2);
    EXPECT_EQ(v.e.Log().Count("pre-download completion without record:zzz"), 1u);
    // The real answers arrive later and change nothing.
    v.e.Step(30);
    ASSERT_TRUE(v.e.Until([&] { return v.e.env.files.Count("/ota/b.bin") == 1; }));
    v.e.Step(30);
    EXPECT_EQ(d.FinishedFiles(), 2);
    EXPECT_EQ(d.Status(), St::ST_FAILED);
}

// With a total length of 0 there are no bytes to divide by, so progress becomes finished files
// over all files: 0 of 2, then 1 of 2.
TEST(AssetPreDownloaderTest, FilesOfNoLengthGiveProgressByFinishedCount) {
    Env v;
    v.e.Serve("z1.bin", "");
    v.e.Serve("z2.bin", "");
    ASSERT_TRUE(v.e.Ready());
    Scripted d(v.e.res.get(), v.cache.get());
    d.Start({});
    ASSERT_EQ(d.TotalFiles(), 2);
    EXPECT_EQ(d.TotalLength(), 0);
    d.Update();
    EXPECT_FLOAT_EQ(d.Progress(), 0.0f);
    d.OnFetchFile("z1.bin", "", 0);
    d.Update();
    EXPECT_FLOAT_EQ(d.Progress(), 0.5f);
}

TEST(AssetPreDownloaderTest, ATrackerGoneBeforeItsAnswersIsNotCalled) {
    Env v;
    v.e.Serve("a.bin", std::string(100, 'a'));
    ASSERT_TRUE(v.e.Ready());
    const std::string img = v.Img("g-3.png", 3);
    auto d = std::make_unique<AssetPreDownloader>(v.e.res.get(), v.cache.get());
    d->Start({img});
    // Destroyed with both requests under way. The test then waits until the server has seen them
    // and steps on, so that the answers come back to a tracker that no longer exists.
    d.reset();
    ASSERT_TRUE(v.e.Until(
        [&] { return v.e.env.files.Count("/ota/a.bin") == 1 && v.e.env.files.Count("/img/g-3.png") == 1; }));
    v.e.Step(20);
    EXPECT_EQ(v.e.Log().Count("pre-download"), 0u);
}

// Both runs list the same three names, so the answers of the first could be taken for those of the
// second. The count must end at 3, with no completion logged as lacking a record.
TEST(AssetPreDownloaderTest, AStartAgainIgnoresTheAnswersOfTheEarlierRun) {
    Env v;
    v.e.Serve("a.bin", std::string(100, 'a'));
    v.e.Serve("b.bin", std::string(100, 'b'));
    ASSERT_TRUE(v.e.Ready());
    const std::string img = v.Img("r-7.png", 7);
    AssetPreDownloader d(v.e.res.get(), v.cache.get());
    d.Start({img});
    d.Start({img});
    ASSERT_TRUE(v.Run(d));
    v.e.Step(10);
    EXPECT_EQ(d.Status(), St::ST_SUCCESS);
    EXPECT_EQ(d.FinishedFiles(), 3);
    EXPECT_EQ(v.e.Log().Count("pre-download completion"), 0u);
}

TEST(AssetPreLoaderTest, CopiesOnlyThePackageFilesIntoTheCache) {
    Env v;
    v.e.Package("s1.bin", std::string(100, 's'));
    v.e.Package("s2.bin", std::string(50, 't'));
    v.e.Serve("a.bin", "aaaa");
    orn::ResMgrConfig c = v.e.Config();
    // Turns on the copying of package files into the cache, which is the work this loader tracks.
    c.loaderConf.cache_stream_res = true;
    ASSERT_TRUE(v.e.Ready(c));
    AssetPreLoader l(v.e.res.get());
    l.Start();
    // pkeep.bin is not added by this test: the environment's package already holds it. Its one
    // byte explains the finished length of 1 + 100 + 50 = 151.
    EXPECT_EQ(Types(l), (std::vector<std::string>{"stream_asset:pkeep.bin:1", "stream_asset:s1.bin:100",
                                                  "stream_asset:s2.bin:50"}));
    ASSERT_TRUE(v.Run(l));
    EXPECT_EQ(l.Status(), St::ST_SUCCESS);
    EXPECT_FLOAT_EQ(l.Progress(), 1.0f);
    EXPECT_EQ(l.FinishedLength(), 151);
    EXPECT_EQ(orn_test::ReadFile(v.e.cacheDir + "/s1.bin"), std::string(100, 's'));
    // The server's file is not the loader's concern and must not be requested.
    EXPECT_EQ(v.e.env.files.Count("/ota/a.bin"), 0);
}

TEST(AssetPreLoaderTest, AMissingPackageEntryFails) {
    Env v;
    v.e.Package("s1.bin", "s");
    v.e.pkgIndex.Add("gone.bin", "xyz"); // listed, not in the archive
    orn::ResMgrConfig c = v.e.Config();
    c.loaderConf.cache_stream_res = true;
    ASSERT_TRUE(v.e.Ready(c));
    AssetPreLoader l(v.e.res.get());
    l.Start();
    // The missing entry still has to count as finished, or this wait would not end.
    ASSERT_TRUE(v.Run(l));
    EXPECT_EQ(l.Status(), St::ST_FAILED);
    EXPECT_EQ(v.e.Log().Count("preload file failed:gone.bin,"), 1u);
}

} // namespace
} // namespace skarn
