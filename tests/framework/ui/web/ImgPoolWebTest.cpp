// The image pool through the real URL cache and download manager against the loopback test server.
#include <gtest/gtest.h>
#include <zlib.h>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/ImgSources.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/TestServer.h"
#include "server/files/FileRoutes.h"

namespace orn {
namespace {

std::string Png(int w, int h) {
    eng::Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// Appends v with its highest byte first, the order PNG uses for integers: 5000 is 0x1388 and
// becomes 00 00 13 88.
void PutBE(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A signature and an IHDR chunk claiming a 5000 x 5000 RGBA image, then IEND.
std::string HugeHeader() {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    PutBE(chunk, 5000);
    PutBE(chunk, 5000);
    // The explicit length keeps the three zero bytes; built from a plain C string, the text would
    // stop at the first of them.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // A chunk's length counts its data alone: 4 + 4 + 5 = 13. The CRC below covers the type name
    // too, so it runs over all 17 bytes of chunk.
    PutBE(s, 13);
    s += chunk;
    PutBE(s, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
    PutBE(s, 0);
    s += "IEND";
    PutBE(s, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("IEND"), 4)));
    return s;
}

skarn::test::TestServerConfig ServerConfig(bool https) {
    skarn::test::TestServerConfig c;
    c.https = https;
    return c;
}

class ImgPoolWebTest : public testing::CoreFixture {
protected:
    // With `https` the server also serves HTTPS and the download manager trusts its certificate.
    explicit ImgPoolWebTest(bool https = false) : server(ServerConfig(https)) {
        server.Start();
        CoroutineMgr::Init();
        DownloadMgrConfig c;
        if (https) c.trusted_certificates_pem = server.CertificatePem();
        dl.Prepare(&c);
        cache = std::make_unique<CacheAssetMgr>(dl);
        cache->Prepare({th().root() + "/imgcache", ""});
        // Stepping the host drives the downloads: each Update phase advances the download manager
        // first, then the cache built on it.
        hook = th().host().AddPhaseHook(eng::Phase::Update, [this] {
            dl.Update();
            cache->Update();
        });
        ImgSources::SetFetcher(
            [this](const std::string& url, ImgUrlCallback cb) { cache->GetAsset(url, cb); });
    }
    ~ImgPoolWebTest() override {
        // The fetcher and the phase hook both capture this fixture, so they are removed before its
        // members go. The host list is static state and is emptied so that the next test starts
        // with no host allowed.
        ImgSources::Reset();
        ImageUrlPolicy::SetAllowedHosts({});
        th().host().RemovePhaseHook(hook);
        dl.Shutdown();
        CoroutineMgr::DeInit();
        server.Stop();
    }
    // Filled in by the callback from Into. Width and height stay 0 when the answer carries no
    // texture.
    struct Got {
        int calls = 0;
        int code = 1;
        int w = 0, h = 0;
    };
    // The callback keeps a reference to g, so g has to outlive the request.
    ImgPool::ImgCb Into(Got& g) {
        return [&g](const std::string&, const std::shared_ptr<eng::Texture2D>& t, int c) {
            ++g.calls;
            g.code = c;
            if (t) {
                g.w = t->width();
                g.h = t->height();
            }
        };
    }
    // Steps frames until the first answer arrives; a false result means that none came within the
    // limit.
    bool Until(Got& g) {
        return th().StepUntil([&] { return g.calls > 0; }, 5'000'000);
    }

    // Declaration order matters: files is built on server and cache works on dl, and members are
    // destroyed in reverse, so each user goes before what it uses.
    skarn::test::TestServer server;
    skarn::test::FileRoutes files{server};
    DownloadMgr dl;
    std::unique_ptr<CacheAssetMgr> cache;
    eng::PhaseHookId hook{};
    ImgPool pool;
};

TEST_F(ImgPoolWebTest, RefusedUrlsNeverReachTheServer) {
    files.SetPath("/img/a.png", Png(4, 3));
    // One plain URL whose host is not allow-listed, and two file URLs, with and without the
    // slashes.
    const std::string cases[] = {files.Url("/img/a.png"), "file:///etc/hosts", "file:img/a.png"};
    for (const std::string& url : cases) {
        Got g;
        pool.GetImg(url, Into(g));
        ASSERT_TRUE(Until(g)) << url;
        EXPECT_EQ(g.code, ImgPool::ERR_IMG_DOWNLOAD_FAILED) << url;
    }
    // The image does exist on the server, so a count of 0 and an empty request list show that the
    // refusal came before any network access.
    EXPECT_EQ(files.Count("/img/a.png"), 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ImgPoolWebTest, AllowListedHttpHostIsFetchedAndPooledAtItsSize) {
    ImageUrlPolicy::SetAllowedHosts({"127.0.0.1"});
    files.SetPath("/img/a.png", Png(6, 9));
    files.SetPath("/img/huge.png", HugeHeader());
    Got g;
    pool.GetImg(files.Url("/img/a.png"), Into(g));
    ASSERT_TRUE(Until(g));
    EXPECT_EQ(g.code, ImgPool::ERR_NO);
    EXPECT_EQ(g.w, 6);
    EXPECT_EQ(g.h, 9);
    EXPECT_EQ(files.Count("/img/a.png"), 1);

    Got again;
    pool.GetImg(files.Url("/img/a.png"), Into(again));
    // There is no stepping between the request and this check, so an answer delayed by even one
    // frame would fail it.
    EXPECT_EQ(again.calls, 1) << "pooled: answered inside GetImg";

    Got huge;
    pool.GetImg(files.Url("/img/huge.png"), Into(huge));
    ASSERT_TRUE(Until(huge));
    // The download itself succeeds; the content is what gets rejected, hence a different code from
    // a failed download. The count stays at 1 because the rejected image is not pooled.
    EXPECT_EQ(huge.code, ImgPool::ERR_NOT_IMG);
    EXPECT_EQ(pool.WwwImgCount(), 1u);

    files.SetPath("/img/gone.png", Png(1, 1));
    // The path has a valid image, so the failure can come only from the forced status 500.
    files.Fail("/img/gone.png", skarn::test::FileRoutes::Failure::Status500);
    Got missing;
    pool.GetImg(files.Url("/img/gone.png"), Into(missing));
    ASSERT_TRUE(Until(missing));
    EXPECT_EQ(missing.code, ImgPool::ERR_IMG_DOWNLOAD_FAILED);
}

class ImgPoolHttpsTest : public ImgPoolWebTest {
protected:
    ImgPoolHttpsTest() : ImgPoolWebTest(true) {}
};

// HTTPS needs no allow-listing; the certificate is checked against the configured one, and the file
// lands in the URL cache, so a fresh pool is answered from disk without asking the server again.
TEST_F(ImgPoolHttpsTest, PinnedHttpsImageIsFetchedThroughTheUrlCache) {
    ASSERT_GT(server.HttpsPort(), 0);
    files.SetPath("/img/s.png", Png(5, 7));
    const std::string url = server.HttpsUrl() + "/img/s.png";
    Got g;
    pool.GetImg(url, Into(g));
    ASSERT_TRUE(Until(g));
    EXPECT_EQ(g.code, ImgPool::ERR_NO);
    EXPECT_EQ(g.w, 5);
    EXPECT_EQ(g.h, 7);
    ASSERT_EQ(files.Count("/img/s.png"), 1);
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].https);

    // This pool has no images of its own but shares the fetcher set in ImgSources, so its request
    // goes to the same URL cache.
    ImgPool fresh;
    Got cached;
    fresh.GetImg(url, Into(cached));
    // Unlike a pooled image, a file from the cache may take some frames to arrive, so the test
    // steps until it does.
    ASSERT_TRUE(Until(cached));
    EXPECT_EQ(cached.code, ImgPool::ERR_NO);
    EXPECT_EQ(cached.w, 5);
    EXPECT_EQ(files.Count("/img/s.png"), 1) << "served from the URL cache";
}

} // namespace
} // namespace orn
