// The image pool over the real resource manager: texture assets from a bundle built at test time.
#include <gtest/gtest.h>

#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/ImgSources.h"
#include "framework/ui/images/ResMgrImgSource.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace orn {
namespace {

std::string Png(int w, int h) {
    eng::Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

struct ImgPoolResMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    std::unique_ptr<ResMgrImgSource> src;

    void SetUp() override {
        // Texture assets need their kind registered before a bundle holding them is loaded as
        // images.
        RegisterTextureAssetKind();
        eng::BundleWriter w;
        w.Add("i1", "texture", Png(5, 7));
        w.Add("i2", "texture", Png(2, 3));
        // A text asset sits in the same bundle as the images, so one bundle yields both pooled
        // textures and a load failure.
        w.Add("t1", "text", "not an image");
        e.Cache("I", w.Bytes());
        e.Package("asset_map.txt", "i1:I\ni2:I\nt1:I\n");
        e.Package("bundle_map.txt", "X:Y\n");
        ResMgrConfig c = e.Config();
        c.asset_map_ota_file = c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_ota_file = c.bundle_map_stream_file = "bundle_map.txt";
        // The two lines above fill in the OTA names as well; blanking them leaves just the stream
        // maps named.
        c.asset_map_ota_file = c.bundle_map_ota_file = "";
        ASSERT_TRUE(e.Ready(c));
        src = std::make_unique<ResMgrImgSource>(*e.res);
        ImgSources::SetAssets(e.res.get());
        ImgSources::SetIndex(src.get());
    }
    // ImgSources was given raw pointers to src and e.res, which die with the fixture, so they are
    // dropped here first.
    void TearDown() override { ImgSources::Reset(); }
};

TEST_F(ImgPoolResMgrTest, BundleTexturesPoolWithOneReference) {
    ImgPool pool;
    std::vector<std::pair<int, int>> got;
    auto cb = [&](const std::string&, const std::shared_ptr<eng::Texture2D>& t, int c) {
        // A width of -1 stands for a null texture.
        got.emplace_back(c, t ? t->width() : -1);
    };
    pool.GetImg("i1", cb);
    pool.GetImg("i1", cb);
    pool.GetImg("t1", cb);
    ASSERT_TRUE(e.Until([&] { return got.size() == 3; }));
    EXPECT_EQ(got[0], (std::pair<int, int>{ImgPool::ERR_NO, 5}));
    EXPECT_EQ(got[1], got[0]);
    EXPECT_EQ(got[2], (std::pair<int, int>{ImgPool::ERR_IMG_LOAD_FAILED, -1}));
    // rfind with start 0 is a prefix test. Two requests for i1 leave a single entry, and the
    // failed t1 leaves none.
    EXPECT_EQ(pool.MemSnapshot().rfind("bundle imgs in pool: count:1\n1#i1:I\n", 0), 0u)
        << pool.MemSnapshot();

    std::vector<std::pair<std::string, int>> bundles;
    pool.LoadImgInBundle("I", [&](const std::string& b, int c) { bundles.emplace_back(b, c); });
    ASSERT_TRUE(e.Until([&] { return !bundles.empty(); }));
    EXPECT_EQ(bundles[0].second, ImgPool::ERR_IMG_LOAD_FAILED) << "t1 is no texture";
    // i1 was pooled already and i2 joins it, so the count is 2 even though the bundle as a whole
    // reports failure.
    EXPECT_EQ(pool.BundleImgCount(), 2u);
}

} // namespace
} // namespace orn
