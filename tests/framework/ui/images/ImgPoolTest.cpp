/*
 * Tests the image pool, which answers requests from images it holds and otherwise loads them from
 * a bundle or a URL. Callbacks made by the fixture collect each answer in a list, and the fakes
 * hold back results until the test calls Answer, so the state between request and result can be
 * checked. Bundle images take a reference on their asset handle, which Release and the destructor
 * give back. Failed loads are reported to the waiting callbacks and are not kept.
 */
#include "framework/ui/images/ImgPool.h"

#include <gtest/gtest.h>

#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/ui/images/ImgFakes.h"

namespace orn {
namespace {

using testing::FakeFetcher;
using testing::FakeImgRes;
using testing::MakePng;

struct Answer {
    std::string name;
    eng::Texture2D* tex;
    int code;
};

class ImgPoolTest : public testing::CoreFixture {
protected:
    ImgPool::ImgCb Record() {
        return [this](const std::string& n, const std::shared_ptr<eng::Texture2D>& t, int c) {
            // Keeps the bare pointer, not a share in the texture, so recording an answer does not
            // extend the texture's life. It may be dereferenced only while the pool still holds
            // the image.
            answers.push_back({n, t.get(), c});
        };
    }
    ImgPool::BundleCb RecordBundle() {
        return [this](const std::string& b, int c) { bundleAnswers.emplace_back(b, c); };
    }
    FakeImgRes res;
    FakeFetcher web;
    // Declared after the two fakes and so destroyed before them: the pool can still release its
    // handles while their owner exists.
    std::unique_ptr<ImgPool> pool = std::make_unique<ImgPool>();
    std::vector<Answer> answers;
    std::vector<std::pair<std::string, int>> bundleAnswers;

    std::size_t LinesWith(std::string_view part) {
        std::size_t n = 0;
        // Adds 1 for each line that contains the text, however often it occurs in that line.
        for (const auto& l : th().Lines())
            n += l.text.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(ImgPoolTest, RequestsWaitingOnOneLoadShareItsTextureAndOneReference) {
    res.AddImage("a.png");
    pool->GetImg("a.png", Record());
    // The "#2" suffix tells the two waiting callbacks apart, which shows that they are answered in
    // the order they asked.
    pool->GetImg("a.png", [this](const std::string& n, const std::shared_ptr<eng::Texture2D>& t, int c) {
        answers.push_back({n + "#2", t.get(), c});
    });
    EXPECT_EQ(res.Requests("a.png"), 1);
    EXPECT_TRUE(answers.empty());
    res.Answer();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].name, "a.png");
    EXPECT_EQ(answers[1].name, "a.png#2");
    EXPECT_EQ(answers[0].tex, res.Texture("a.png"));
    EXPECT_EQ(answers[1].tex, res.Texture("a.png"));
    EXPECT_EQ(answers[0].code, ImgPool::ERR_NO);
    // Two callers got the texture, but the pool holds the reference on behalf of both, so the
    // count is 1 and not 2.
    EXPECT_EQ(res.RefCount("a.png"), 1);

    // Pooled now: answered inside the call, with no new load.
    answers.clear();
    pool->GetImg("a.png", Record());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].tex, res.Texture("a.png"));
    EXPECT_EQ(res.Requests("a.png"), 1);

    pool->Release();
    EXPECT_EQ(res.RefCount("a.png"), 0);
}

TEST_F(ImgPoolTest, ResultCodes) {
    res.AddOrphan("orphan.png", "nobundle");
    res.AddOther("notex.png");
    res.AddImage("bad.png");
    res.Fail("bad.png", -2);
    struct Case {
        std::string name;
        int code;
    };
    // The first four rows fail before any load starts, and the last two when the load is answered.
    // "C:/x.png" is treated as an image name and not as a URL, so it is simply unknown.
    const Case cases[] = {
        {"", ImgPool::ERR_IMG_UNKNOWN},
        {"nothing.png", ImgPool::ERR_IMG_UNKNOWN},
        {"C:/x.png", ImgPool::ERR_IMG_UNKNOWN},
        {"orphan.png", ImgPool::ERR_BUNDLE_UNKNOWN},
        {"notex.png", ImgPool::ERR_IMG_LOAD_FAILED},
        {"bad.png", ImgPool::ERR_IMG_LOAD_FAILED},
    };
    for (const Case& c : cases) {
        answers.clear();
        pool->GetImg(c.name, Record());
        // For rows that were answered inside GetImg this finds nothing to do, so one loop serves
        // both kinds.
        res.Answer();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].code, c.code) << c.name;
        EXPECT_EQ(answers[0].tex, nullptr) << c.name;
    }
    EXPECT_EQ(pool->BundleImgCount(), 0u);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load img empty:notex.png"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load img err:bad.png,-2"));
    // Failures are not remembered: the next request loads again.
    pool->GetImg("notex.png", Record());
    // One request came from the table and one from the call just made.
    EXPECT_EQ(res.Requests("notex.png"), 2);
}

TEST_F(ImgPoolTest, MissingCallbackIsDroppedWithAWarning) {
    res.AddImage("a.png");
    pool->GetImg("a.png", nullptr);
    // The missing callback is noticed before the load, so nothing is requested on behalf of
    // nobody.
    EXPECT_EQ(res.Requests("a.png"), 0);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "cb is missing to get img:a.png"));
}

TEST_F(ImgPoolTest, UrlImages) {
    const std::string cached = "https://cdn.example.com/c.png";
    const std::string slow = "https://cdn.example.com/s.png";
    const std::string junk = "https://cdn.example.com/junk.png";
    const std::string missing = "https://cdn.example.com/missing.png";
    // The sizes 3x5 and 7x2 differ so that the snapshot at the end shows which image is which.
    web.Serve(cached, MakePng(3, 5), true);
    web.Serve(slow, MakePng(7, 2));
    // The download itself succeeds, but the bytes cannot be decoded, which gives a different code
    // from a failed download.
    web.Serve(junk, {1, 2, 3, 4});

    pool->GetImg(cached, Record());
    // No Answer was called: the cached URL completed within GetImg.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, ImgPool::ERR_NO);
    ASSERT_NE(answers[0].tex, nullptr);
    EXPECT_EQ(answers[0].tex->width(), 3);
    EXPECT_EQ(answers[0].tex->height(), 5);

    answers.clear();
    pool->GetImg(slow, Record());
    pool->GetImg(slow, Record());
    // The second request joins the fetch in progress, and both then receive the same texture.
    EXPECT_EQ(web.Fetches(slow), 1);
    web.Answer();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].tex, answers[1].tex);

    struct Case {
        std::string url;
        int code;
    };
    for (const Case& c :
         {Case{junk, ImgPool::ERR_NOT_IMG}, Case{missing, ImgPool::ERR_IMG_DOWNLOAD_FAILED}}) {
        answers.clear();
        pool->GetImg(c.url, Record());
        web.Answer();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].code, c.code) << c.url;
        EXPECT_EQ(answers[0].tex, nullptr);
        pool->GetImg(c.url, Record());
        EXPECT_EQ(web.Fetches(c.url), 2) << "a failure is refetched";
        // Finishes the repeated fetch, so nothing is left waiting when the next row starts.
        web.Answer();
    }
    // Only the cached and the slow image remain. The two failing URLs add nothing although each
    // was fetched twice.
    EXPECT_EQ(pool->WwwImgCount(), 2u);
    EXPECT_EQ(pool->MemSnapshot(), "bundle imgs in pool: count:0\nwww imgs in pool: count:2\n" + cached +
                                       ":3x5\n" + slow + ":7x2\n");
}

TEST_F(ImgPoolTest, RefusedUrlsFailWithoutAFetch) {
    // None of these is https, and with no host list set that is enough to refuse them. The answer
    // comes inside the call, which is why no Answer is needed.
    const std::string cases[] = {"http://cdn.example.com/a.png", "file:///etc/passwd",
                                 "ftp://x.example.com/a.png"};
    for (const std::string& url : cases) {
        answers.clear();
        pool->GetImg(url, Record());
        ASSERT_EQ(answers.size(), 1u) << url;
        EXPECT_EQ(answers[0].code, ImgPool::ERR_IMG_DOWNLOAD_FAILED) << url;
        EXPECT_EQ(web.Fetches(url), 0) << url;
    }
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "image url refused:http://cdn.example.com"));
}

TEST_F(ImgPoolTest, MemSnapshotListsInInsertionOrder) {
    EXPECT_EQ(pool->MemSnapshot(), "bundle imgs in pool: count:0\nwww imgs in pool: count:0\n");
    // The names are chosen against the alphabet: sorting would put a.png first, while the snapshot
    // must list z.png first.
    res.AddImage("z.png", "b1");
    res.AddImage("a.png", "b2");
    pool->GetImg("z.png", Record());
    pool->GetImg("a.png", Record());
    res.Answer();
    EXPECT_EQ(pool->MemSnapshot(),
              "bundle imgs in pool: count:2\n1#z.png:b1\n1#a.png:b2\nwww imgs in pool: count:0\n");
}

// Loading a bundle takes two rounds, first the bundle and then each of its images. The first
// failing image settles the result for all waiting callbacks, even if other images are still
// loading.
TEST_F(ImgPoolTest, LoadImgInBundle) {
    for (int i = 0; i < 5; ++i)
        res.AddImage("i" + std::to_string(i) + ".png", "five");
    res.Fail("i2.png", -2);
    pool->LoadImgInBundle("five", RecordBundle());
    // Joins the load in progress: two callbacks, but one bundle load.
    pool->LoadImgInBundle("five", RecordBundle());
    EXPECT_EQ(res.BundleLoads("five"), 1);
    res.Answer(); // the bundle: starts the five image loads
    EXPECT_TRUE(bundleAnswers.empty());
    res.AnswerOne("i0.png");
    res.AnswerOne("i1.png");
    EXPECT_TRUE(bundleAnswers.empty());
    // Images 0 and 1 have arrived, and 3 and 4 are still waiting. This failure alone answers both
    // callbacks at once.
    res.AnswerOne("i2.png");
    ASSERT_EQ(bundleAnswers.size(), 2u);
    EXPECT_EQ(bundleAnswers[0], (std::pair<std::string, int>{"five", ImgPool::ERR_IMG_LOAD_FAILED}));
    EXPECT_EQ(bundleAnswers[1].second, ImgPool::ERR_IMG_LOAD_FAILED);
    // Delivers i3 and i4. They are pooled, which gives four of five images, but the bundle
    // callbacks are not called again.
    res.Answer();
    EXPECT_EQ(bundleAnswers.size(), 2u) << "the callbacks were dropped";
    EXPECT_EQ(pool->BundleImgCount(), 4u) << "later images still pool";
}

TEST_F(ImgPoolTest, LoadImgInBundleCodes) {
    res.AddImage("p0.png", "done");
    res.AddEmptyBundle("hollow");
    res.AddImage("q.png", "broken");
    res.FailBundle("broken", -5);
    // Pools the only image of "done" beforehand, so the bundle request below has nothing left to
    // load.
    pool->GetImg("p0.png", Record());
    res.Answer();
    struct Case {
        std::string bundle;
        int code;
    };
    const Case cases[] = {
        {"done", ImgPool::ERR_NO},
        {"nope", ImgPool::ERR_BUNDLE_UNKNOWN},
        {"hollow", ImgPool::ERR_BUNDLE_EMPTY},
        {"broken", ImgPool::ERR_BUNDLE_LOAD_FAILED},
    };
    for (const Case& c : cases) {
        bundleAnswers.clear();
        pool->LoadImgInBundle(c.bundle, RecordBundle());
        res.Answer();
        ASSERT_EQ(bundleAnswers.size(), 1u) << c.bundle;
        EXPECT_EQ(bundleAnswers[0].second, c.code) << c.bundle;
    }
    // A bundle whose images are all pooled is answered without loading the bundle or asking for
    // its images again.
    EXPECT_EQ(res.BundleLoads("done"), 0);
    EXPECT_EQ(res.Requests("p0.png"), 1);
}

TEST_F(ImgPoolTest, ImageRequestedDuringABundleLoadComesWithIt) {
    res.AddImage("b0.png", "two");
    res.AddImage("b1.png", "two");
    pool->LoadImgInBundle("two", RecordBundle());
    // The bundle of this image is already on its way, so the request waits for it and does not
    // start a load of its own.
    pool->GetImg("b1.png", Record());
    EXPECT_EQ(res.Requests("b1.png"), 0);
    res.Answer(); // bundle in: both images requested
    res.Answer();
    // One request in total: the bundle load made it, and it serves the single caller as well.
    EXPECT_EQ(res.Requests("b1.png"), 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, ImgPool::ERR_NO);
    ASSERT_EQ(bundleAnswers.size(), 1u);
    EXPECT_EQ(bundleAnswers[0].second, ImgPool::ERR_NO);
}

// One throwing callback is logged; every other request waiting on the same image, URL or bundle is answered.
TEST_F(ImgPoolTest, AThrowingCallbackLeavesTheOthersAnswered) {
    const auto thrower = [](const std::string&, const std::shared_ptr<eng::Texture2D>&, int) {
        throw std::runtime_error("img cb broke");
    };
    res.AddImage("a.png", "two");
    res.AddImage("b.png", "two");
    const std::string url = "https://cdn.example.com/s.png";
    web.Serve(url, MakePng(2, 2));
    // The throwing callback is registered first in each pair, so the recording one is reached only
    // if the exception does not stop the round.
    pool->GetImg("a.png", thrower);
    pool->GetImg("a.png", Record());
    pool->GetImg(url, thrower);
    pool->GetImg(url, Record());
    res.AnswerOne("a.png");
    web.Answer();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].name, "a.png");
    EXPECT_EQ(answers[0].code, ImgPool::ERR_NO);
    EXPECT_EQ(answers[1].name, url);
    EXPECT_EQ(answers[1].code, ImgPool::ERR_NO);

    // a.png is already pooled from the first part, so only b.png is missing from the bundle.
    pool->LoadImgInBundle("two",
                          [](const std::string&, int) { throw std::runtime_error("bundle cb broke"); });
    pool->LoadImgInBundle("two", RecordBundle());
    res.Answer(); // the bundle: loads b.png
    res.Answer();
    ASSERT_EQ(bundleAnswers.size(), 1u);
    EXPECT_EQ(bundleAnswers[0], (std::pair<std::string, int>{"two", ImgPool::ERR_NO}));
    // One line comes from the bundle image and one from the URL image.
    EXPECT_EQ(LinesWith("img cb broke"), 2u);
    EXPECT_EQ(LinesWith("bundle cb broke"), 1u);
    // Pooled answers inside the call are contained too, and may release the pool while they hold the texture.
    pool->GetImg("a.png", thrower);
    EXPECT_EQ(LinesWith("img cb broke"), 3u);
    for (const std::string& name : {std::string("a.png"), url}) {
        pool->GetImg(name, Record()); // pooled again after the previous round's release
        web.Answer();
        res.Answer();
        // Stays 0 if the callback never runs and becomes -1 if it gets no texture, so the check
        // for a positive width rules out both.
        int width = 0;
        pool->GetImg(name, [&](const std::string&, const std::shared_ptr<eng::Texture2D>& t, int) {
            // Releasing drops the pool's own hold on the texture, so the read after it works only
            // if something else keeps the texture alive during the callback.
            pool->Release();
            width = t ? t->width() : -1;
        });
        EXPECT_GT(width, 0) << name;
    }
}

TEST_F(ImgPoolTest, LateCompletionsAfterReleaseAndDestructionDoNothing) {
    res.AddImage("a.png");
    const std::string url = "https://cdn.example.com/late.png";
    web.Serve(url, MakePng(2, 2));
    pool->GetImg("a.png", Record());
    pool->GetImg(url, Record());
    // Both loads are in progress here. Release treats their waiters differently: those for the
    // bundle image are forgotten, while the one for the URL still gets its answer.
    pool->Release();
    res.Answer();
    EXPECT_TRUE(answers.empty()) << "bundle waiters are dropped by Release";
    web.Answer();
    EXPECT_EQ(answers.size(), 1u) << "URL waiters are still answered";

    answers.clear();
    // No Answer follows before the reference is checked, so this is served from the load that
    // completed after Release, which the pool had kept.
    pool->GetImg("a.png", Record()); // pooled again after Release
    EXPECT_EQ(res.RefCount("a.png"), 1);
    res.AddImage("b.png");
    pool->GetImg("b.png", Record());
    // The load of b.png is still waiting. Its later completion must neither call the recorder nor
    // keep a reference, so the only answer left is the one for a.png.
    pool.reset();
    EXPECT_EQ(res.RefCount("a.png"), 0) << "the destructor releases";
    res.Answer();
    EXPECT_EQ(res.RefCount("b.png"), 0);
    EXPECT_EQ(answers.size(), 1u);
}

} // namespace
} // namespace orn
