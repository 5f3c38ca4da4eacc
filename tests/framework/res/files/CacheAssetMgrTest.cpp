/*
 * These tests drive the URL cache against a test server that counts requests per path. The fixture
 * runs the cache's Update once a frame, and downloads answer only while env.Until advances frames,
 * whereas copies on disk and refused URLs answer inside GetAsset. Each answer is recorded in a
 * Got. Calling Make again on the same folder stands for a restart: what the new manager knows
 * comes from the files left there.
 */
#include <gtest/gtest.h>

#include "framework/res/files/CacheAssetMgr.h"
#include "platform/engine/time/Time.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

using orn::CacheAssetMgr;
using orn::CacheAssetStatus;

// Counting the calls shows a callback that ran twice as well as one that never ran. The frame
// stays -1 until an answer arrives.
struct Got {
    int calls = 0;
    int frame = -1;
    CacheAssetStatus st;
};

struct CacheFixture : ::testing::Test {
    orn_test::ResEnv env;
    std::string folder = env.Host().root() + "/urlcache";
    // Declared after env, so it is destroyed before the downloader it was given.
    std::unique_ptr<CacheAssetMgr> cache;

    CacheFixture() { Make(); }
    void Make() {
        // Drops the hook of the previous manager. Without this a second Make would run Update
        // twice a frame.
        env.perFrame.clear();
        cache = std::make_unique<CacheAssetMgr>(env.dl);
        cache->Prepare({folder, ""});
        env.perFrame.push_back([this] { cache->Update(); });
    }
    // The callback writes through a reference, so g has to outlive the answer.
    orn::CacheAssetCallback Into(Got& g) {
        return [&g](const std::string&, const CacheAssetStatus& st) {
            ++g.calls;
            g.frame = eng::Time::frameCount();
            g.st = st;
        };
    }
    static std::string Text(const CacheAssetStatus& st) {
        return st.result ? std::string(st.result->begin(), st.result->end()) : std::string("<none>");
    }
    // Works for both kinds of answer: if GetAsset has already called back, the wait ends at once.
    std::string Fetch(const std::string& url) {
        Got g;
        cache->GetAsset(url, Into(g));
        EXPECT_TRUE(env.Until([&] { return g.calls == 1; }));
        return Text(g.st);
    }
};

TEST_F(CacheFixture, InvalidUrlsFailAtOnce) {
    for (const std::string url : {"ftp://host/a.png", "", "HTTP://host/a.png", "https:/x"}) {
        Got g;
        cache->GetAsset(url, Into(g));
        EXPECT_EQ(g.calls, 1) << url;
        EXPECT_EQ(g.st.status, CacheAssetStatus::ST_ERROR) << url;
    }
    // A null callback must be tolerated, and neither it nor the bad URLs may start a download.
    cache->GetAsset("http://x/a", nullptr);
    EXPECT_EQ(env.dl.RunningCount(), 0u);
}

TEST_F(CacheFixture, DownloadsOnceAnswersTogetherThenServesFromDiskAfterARestart) {
    env.files.SetPath("/img/a.png", "PNGDATA");
    const std::string url = env.files.Url("/img/a.png");
    Got one, two;
    cache->GetAsset(url, Into(one));
    cache->GetAsset(url, Into(two));
    EXPECT_EQ(one.calls + two.calls, 0) << "a download answers in a later update";
    ASSERT_TRUE(env.Until([&] { return one.calls == 1; }));
    EXPECT_EQ(two.calls, 1);
    EXPECT_EQ(one.frame, two.frame);
    EXPECT_EQ(Text(one.st), "PNGDATA");
    EXPECT_EQ(Text(two.st), "PNGDATA");
    EXPECT_EQ(one.st.filePath, cache->GetCacheFile(url));
    EXPECT_EQ(env.files.Count("/img/a.png"), 1);
    // An index line is the URL, a tab, the MD5 of the content, then the compressed flag after a
    // bar.
    EXPECT_EQ(orn_test::ReadFile(folder + "/cache.md5"),
              url + "\t" + orn_test::Md5Of("PNGDATA") + "|false\n");
    EXPECT_EQ(cache->GetDownloadProgress(url), 1.0f);

    Got cached;
    cache->GetAsset(url, Into(cached));
    EXPECT_EQ(cached.calls, 1) << "answered inside GetAsset";
    EXPECT_EQ(Text(cached.st), "PNGDATA");

    cache->Shutdown();
    Make();
    EXPECT_TRUE(cache->IsLocalCached(url));
    Got again;
    cache->GetAsset(url, Into(again));
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(Text(again.st), "PNGDATA");
    // Still one request, so the new manager answered from the index and the file on disk.
    EXPECT_EQ(env.files.Count("/img/a.png"), 1);
}

TEST_F(CacheFixture, UrlsSharingALastSegmentKeepTheirOwnBytes) {
    env.files.SetPath("/a/img.png", "from a");
    env.files.SetPath("/b/img.png", "from b");
    EXPECT_EQ(Fetch(env.files.Url("/a/img.png")), "from a");
    EXPECT_EQ(Fetch(env.files.Url("/b/img.png")), "from b");
    Got g;
    cache->GetAsset(env.files.Url("/a/img.png"), Into(g));
    EXPECT_EQ(Text(g.st), "from a");
    // The name is built from the MD5 of the whole URL plus its extension. Named by last segment,
    // both would be img.png and the second download would overwrite the first.
    const std::string name = cache->GetCacheFile(env.files.Url("/a/img.png")).substr(folder.size() + 1);
    EXPECT_EQ(name, "u" + orn_test::Md5Of(env.files.Url("/a/img.png")) + ".png");
}

TEST_F(CacheFixture, OldLayoutLinesAreServedAndDamagedCopiesFetchedAgain) {
    env.files.SetPath("/old/pic.jpg", "fresh");
    const std::string url = env.files.Url("/old/pic.jpg");
    // The older layout names the file by the URL's last segment. File and index must be written
    // before Make, which reads them.
    orn_test::WriteFile(folder + "/pic.jpg", "legacy");
    orn_test::WriteFile(folder + "/cache.md5", url + "\t" + orn_test::Md5Of("legacy") + "|false\n");
    Make();
    Got g;
    cache->GetAsset(url, Into(g));
    EXPECT_EQ(g.calls, 1);
    EXPECT_EQ(Text(g.st), "legacy");
    EXPECT_EQ(env.files.Count("/old/pic.jpg"), 0);

    // The content no longer matches the MD5 in the index, so the copy is rejected and the server
    // is asked for the first time.
    orn_test::WriteFile(folder + "/pic.jpg", "tampered");
    EXPECT_EQ(Fetch(url), "fresh");
    EXPECT_EQ(env.files.Count("/old/pic.jpg"), 1);
}

TEST_F(CacheFixture, IndexLinesWithoutTabOrWithAnEmptyPartAreSkipped) {
    const std::string h = orn_test::Md5Of("x");
    // Of these lines a/1 has a space for the tab, the next has no URL, and a/2 has only a blank
    // after the tab. a/3 is valid without a flag, and a/4 shows that the flag ignores case, which
    // leaves two entries.
    cache->LoadIndexText("http://a/1 " + h + "|false\n\t" + h + "|false\nhttp://a/2\t \nhttp://a/3\t" + h +
                         "\nhttp://a/4\t" + h + "|TRUE\n\n");
    EXPECT_FALSE(cache->IsLocalCached("http://a/1"));
    EXPECT_FALSE(cache->IsLocalCached("http://a/2"));
    EXPECT_TRUE(cache->IsLocalCached("http://a/3"));
    ASSERT_TRUE(cache->IsLocalCached("http://a/4"));
    EXPECT_TRUE(cache->Entries().try_get("http://a/4")->compressed);
    EXPECT_EQ(cache->Entries().size(), 2u);
}

TEST_F(CacheFixture, FailedDownloadsAreReportedAndNotCached) {
    // No content was set for this path, so the download fails. The callback must still come, with
    // an error and no result, and the index must gain no entry.
    const std::string url = env.files.Url("/ota/missing.png");
    Got g;
    cache->GetAsset(url, Into(g));
    ASSERT_TRUE(env.Until([&] { return g.calls == 1; }));
    EXPECT_EQ(g.st.status, CacheAssetStatus::ST_ERROR);
    EXPECT_FALSE(g.st.result.has_value());
    EXPECT_FALSE(cache->IsLocalCached(url));
    EXPECT_TRUE(env.log.Has("download asset err:"));
}

} // namespace
