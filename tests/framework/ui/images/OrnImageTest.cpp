/*
 * Checks the image widgets by the sprite they show, whether they are enabled, what OnFinished
 * reports and how many references their assets keep. A test builds a widget with Make, gives it a
 * name, and then tells the fake resource loader or fake web fetcher to answer, so the state
 * between request and completion can be inspected. Pool widgets go through the current ImgPool,
 * which the fixture installs and removes. All widgets of a test report into the same list, so
 * tests that look at several loads clear it in between. The last two tests cover the frame
 * sequence component, which drives a separate Image on the same object.
 */
#include "framework/ui/images/OrnImage.h"

#include <gtest/gtest.h>

#include "framework/ui/images/ImgPool.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/ui/images/ImgFakes.h"

namespace orn {
namespace {

using testing::FakeFetcher;
using testing::FakeImgRes;
using testing::MakePng;

// Gives each test two bundle images, one asset that is no texture, and two web images. The sizes
// all differ (4, 8, 3 and 5 pixels wide, against 1 for the default), so a width is enough to tell
// which image is showing.
class OrnImageTest : public testing::CoreFixture {
protected:
    OrnImageTest() {
        res.AddImage("a.png", "icons", 4, 4);
        res.AddImage("b.png", "icons", 8, 8);
        res.AddOther("notex.png");
        web.Serve(urlA, MakePng(3, 3));
        web.Serve(urlB, MakePng(5, 5));
        ImgPool::SetCurrent(&pool);
    }
    // This body runs before the members are destroyed, so the global pool pointer is cleared while
    // the pool still exists.
    ~OrnImageTest() override { ImgPool::SetCurrent(nullptr); }

    // The object is inactive while the default sprite is assigned, so that sprite is already in
    // place when the widget becomes active. Tests later compare against it as the sprite an empty
    // name brings back. OnFinished is attached last, so nothing that happens during setup is
    // recorded.
    template <typename T> T* Make() {
        eng::SceneObject* so = eng::SceneObject::Create("img");
        so->SetActive(false);
        T* img = so->AddComponent<T>();
        img->SetSprite(defaultSprite);
        so->SetActive(true);
        img->OnFinished = [this](bool ok) { finished.push_back(ok); };
        return img;
    }
    // Gives null both for a missing sprite and for a sprite without a texture. The raw pointer
    // holds no reference, so calling this does not disturb the tests that watch a texture expire.
    eng::Texture2D* Shown(const OrnImage* img) const {
        return img->sprite && img->sprite->texture() ? img->sprite->texture().get() : nullptr;
    }

    const std::string urlA = "https://cdn.example.com/a.png";
    const std::string urlB = "https://cdn.example.com/b.png";
    // Members are destroyed in reverse order, so the pool goes before the fakes declared above it.
    FakeImgRes res;
    FakeFetcher web;
    ImgPool pool;
    std::shared_ptr<eng::Texture2D> defaultTex = std::make_shared<eng::Texture2D>(1, 1);
    std::shared_ptr<eng::Sprite> defaultSprite =
        eng::Sprite::Create(defaultTex, eng::Rect(0, 0, 1, 1), {0.5f, 0.5f});
    // Gets one entry for each OnFinished call. Comparing it with a one-element list therefore
    // checks both the outcome and that there was exactly one report.
    std::vector<bool> finished;
};

// The second call with the pending name returns false and adds no request, so one answer produces
// one report. Replacing the image and then destroying the widget must each bring the count of the
// asset shown until then to 0.
TEST_F(OrnImageTest, SameNameTwiceMakesOneLoad) {
    OrnImage* img = Make<OrnImage>();
    EXPECT_TRUE(img->SetAssetName("a.png"));
    EXPECT_FALSE(img->enabled());
    EXPECT_FALSE(img->SetAssetName("a.png"));
    EXPECT_EQ(res.Requests("a.png"), 1);
    res.Answer();
    EXPECT_TRUE(img->enabled());
    EXPECT_EQ(Shown(img), res.Texture("a.png"));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(res.RefCount("a.png"), 1);
    img->SetAssetName("b.png");
    res.Answer();
    EXPECT_EQ(res.RefCount("a.png"), 0) << "the previous handle is released";
    EXPECT_EQ(res.RefCount("b.png"), 1);
    eng::DestroyImmediate(img->sceneObject());
    EXPECT_EQ(res.RefCount("b.png"), 0);
}

// The empty name arrives while b.png is still pending. That request disabled the widget, and
// restoring the default sprite does not enable it again; no further answer is delivered here.
TEST_F(OrnImageTest, EmptyNameRestoresDefaultWithoutEnabling) {
    OrnImage* img = Make<OrnImage>();
    img->SetAssetName("a.png");
    res.Answer();
    img->SetAssetName("b.png");
    EXPECT_FALSE(img->SetAssetName(""));
    EXPECT_EQ(img->sprite, defaultSprite);
    EXPECT_FALSE(img->enabled());
}

// Both kinds of failure keep the last good texture, a.png, in the sprite and report false once.
// The failed load also leaves the widget disabled, unlike a failed URL load, which ends enabled.
TEST_F(OrnImageTest, FailedAndNonTextureLoads) {
    res.Fail("b.png", -2);
    OrnImage* img = Make<OrnImage>();
    img->SetAssetName("a.png");
    res.Answer();
    // Drops the true that a.png reported, so that the list holds only the outcome of the next
    // load.
    finished.clear();
    img->SetAssetName("b.png");
    res.Answer();
    EXPECT_EQ(Shown(img), res.Texture("a.png"));
    EXPECT_FALSE(img->enabled());
    EXPECT_EQ(finished, std::vector<bool>{false});

    finished.clear();
    img->SetAssetName("notex.png");
    res.Answer();
    EXPECT_EQ(Shown(img), res.Texture("a.png"));
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "Loadd asset error: notex.png"));
}

// The handle of a shown bundle texture is held as long as its sprite shows: a later completion that brings
// no texture keeps both, and the sprite's replacement (a texture, a URL image, the default) lets it go.
TEST_F(OrnImageTest, TheShownTexturesHandleIsHeldUntilItsSpriteIsReplaced) {
    enum class Then { Texture, Url, Empty };
    for (Then then : {Then::Texture, Then::Url, Then::Empty}) {
        SCOPED_TRACE(static_cast<int>(then));
        OrnImage* img = Make<OrnImage>();
        img->SetAssetName("a.png");
        res.Answer();
        img->SetAssetName("notex.png");
        res.Answer();
        EXPECT_EQ(Shown(img), res.Texture("a.png"));
        EXPECT_EQ(res.RefCount("a.png"), 1) << "the shown texture's handle is kept";
        EXPECT_EQ(res.RefCount("notex.png"), 0);
        // AssetRef follows the sprite and not the last requested name: notex.png was asked for
        // later, yet the handle is still the one for a.png.
        ASSERT_NE(img->AssetRef(), nullptr);
        EXPECT_EQ(img->AssetRef()->Name(), "a.png");
        switch (then) {
        case Then::Texture:
            img->SetAssetName("b.png");
            res.Answer();
            EXPECT_EQ(Shown(img), res.Texture("b.png"));
            EXPECT_EQ(res.RefCount("b.png"), 1);
            break;
        case Then::Url:
            img->SetAssetName(urlA);
            web.AnswerOne(urlA);
            ASSERT_NE(Shown(img), nullptr);
            EXPECT_EQ(Shown(img)->width(), 3);
            break;
        case Then::Empty:
            img->SetAssetName("");
            EXPECT_EQ(img->sprite, defaultSprite);
            break;
        }
        EXPECT_EQ(res.RefCount("a.png"), 0) << "let go with its sprite";
        eng::DestroyImmediate(img->sceneObject());
        // Holds for all three branches: b.png was loaded only in the Texture branch, where
        // destroying the widget drops its count from 1 to 0.
        EXPECT_EQ(res.RefCount("b.png"), 0);
    }
}

// Two loads in flight, answered in either order, or the second name empty: only the current name applies.
TEST_F(OrnImageTest, StaleCompletionsChangeNothing) {
    enum class Kind { Bundle, Url, Pool };
    struct Case {
        Kind kind;
        bool secondEmpty;
        bool firstArrivesFirst;
    };
    std::vector<Case> cases;
    // Three kinds, with or without a second name, in two answer orders, make 12 cases.
    for (Kind k : {Kind::Bundle, Kind::Url, Kind::Pool})
        for (bool empty : {false, true})
            for (bool order : {false, true})
                cases.push_back({k, empty, order});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.kind) << " empty:" << c.secondEmpty << " order:" << c.firstArrivesFirst);
        finished.clear();
        OrnImage* img = c.kind == Kind::Pool ? Make<OrnPoolImage>() : Make<OrnImage>();
        // Bundle gives "a.png", Url gives the full address and Pool gives "p1_a.png", which is
        // registered just below with a width of 6 so that it cannot be mistaken for b.png.
        const std::string first =
            c.kind == Kind::Url ? urlA : (c.kind == Kind::Pool ? "p1_" : "") + std::string("a.png");
        const std::string second = c.secondEmpty ? "" : (c.kind == Kind::Url ? urlB : "b.png");
        if (c.kind == Kind::Pool) res.AddImage(first, "icons", 6, 6);
        img->SetAssetName(first);
        img->SetAssetName(second);
        // An empty second name is passed through here as well. The expectations below are the same
        // whether the real answer comes before or after it.
        auto answer = [&](const std::string& n) {
            if (c.kind == Kind::Url) {
                web.AnswerOne(n);
            } else {
                res.AnswerOne(n);
            }
        };
        if (c.firstArrivesFirst) {
            answer(first);
            answer(second);
        } else {
            answer(second);
            answer(first);
        }
        // With an empty second name the outcome is the default sprite, an enabled widget and a
        // single false, even though a real image was delivered for the first name.
        if (c.secondEmpty) {
            EXPECT_EQ(img->sprite, defaultSprite);
            EXPECT_TRUE(img->enabled());
            EXPECT_EQ(finished, std::vector<bool>{false});
        } else {
            ASSERT_NE(Shown(img), nullptr);
            // The second image is 5 wide for Url and 5 + 3 = 8 for b.png in the other two kinds. A
            // stale first image would show as 3, 4 or 6.
            EXPECT_EQ(Shown(img)->width(), 5 + (c.kind == Kind::Url ? 0 : 3));
            EXPECT_TRUE(img->enabled());
            EXPECT_EQ(finished, std::vector<bool>{true});
        }
        // Pool is left out because the pool keeps a reference of its own, and Url because no
        // bundle handle is involved.
        if (c.kind == Kind::Bundle) EXPECT_EQ(res.RefCount(first), 0) << "a stale handle is not kept";
        eng::DestroyImmediate(img->sceneObject());
        // The remaining Pool cases reuse the same names, so the pool is released before the next
        // case starts.
        pool.Release();
    }
}

// A border selects the FullRect mesh and a zero border selects Tight. The border is kept as given,
// even at 33 on each side of a texture 8 wide. Both cases use b.png, and its count stays 1 after
// the first widget is gone, so widgets add no references beyond the pool's.
TEST_F(OrnImageTest, PoolSpritesTakeTheBorder) {
    struct Case {
        eng::Vector4 border;
        eng::SpriteMeshType mesh;
    };
    const Case cases[] = {{eng::Vector4(33, 0, 33, 0), eng::SpriteMeshType::FullRect},
                          {eng::Vector4(), eng::SpriteMeshType::Tight}};
    for (const Case& c : cases) {
        OrnPoolImage* img = Make<OrnPoolImage>();
        EXPECT_TRUE(img->SetAssetName("b.png", c.border));
        res.Answer();
        ASSERT_TRUE(img->sprite);
        EXPECT_EQ(img->sprite->meshType(), c.mesh);
        EXPECT_EQ(img->sprite->border(), c.border);
        EXPECT_EQ(img->sprite->rect().width, 8.0f);
        EXPECT_EQ(img->sprite->pivot(), eng::Vector2(0.5f, 0.5f));
        EXPECT_EQ(img->sprite->pixelsPerUnit(), 100.0f);
        EXPECT_TRUE(img->enabled());
        EXPECT_EQ(res.RefCount("b.png"), 1) << "the pool's reference only";
        eng::DestroyImmediate(img->sceneObject());
    }
}

// An unregistered name fails inside SetAssetName: the false is already recorded although
// res.Answer is not called. Without a current pool the call returns false and logs an error.
TEST_F(OrnImageTest, PoolFailureAndMissingPool) {
    OrnPoolImage* img = Make<OrnPoolImage>();
    img->SetAssetName("nothing.png");
    EXPECT_FALSE(img->enabled());
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load img failed:nothing.png,-10"));
    ImgPool::SetCurrent(nullptr);
    EXPECT_FALSE(img->SetAssetName("a.png"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "img pool is missing"));
}

// Web textures must not outlive their use. The three ways to lose one are each tried: another URL,
// an empty name, and destruction of the widget.
TEST_F(OrnImageTest, UrlTexturesAreFreedWhenReplacedAndWithTheWidget) {
    OrnImage* img = Make<OrnImage>();
    img->SetAssetName(urlA);
    web.Answer();
    ASSERT_NE(Shown(img), nullptr);
    EXPECT_EQ(Shown(img)->width(), 3);
    EXPECT_EQ(img->sprite->meshType(), eng::SpriteMeshType::Tight);
    // A weak pointer watches the texture without keeping it alive; a shared one would make the
    // expiry checks fail.
    std::weak_ptr<eng::Texture2D> a = img->sprite->texture();
    img->SetAssetName(urlB);
    web.Answer();
    EXPECT_TRUE(a.expired());
    std::weak_ptr<eng::Texture2D> b = img->sprite->texture();
    img->SetAssetName("");
    EXPECT_TRUE(b.expired());
    img->SetAssetName(urlA);
    web.Answer();
    std::weak_ptr<eng::Texture2D> c = img->sprite->texture();
    eng::DestroyImmediate(img->sceneObject());
    EXPECT_TRUE(c.expired());
}

// The three addresses cover bytes that are no image, an address nobody serves, and the path of
// urlA under http, which the fixture serves only under https. Each must leave the default sprite
// showing, enable the widget and report false once.
TEST_F(OrnImageTest, UrlFailuresReportFalse) {
    web.Serve("https://cdn.example.com/junk.png", {9, 9, 9});
    const std::string cases[] = {"https://cdn.example.com/junk.png", "https://cdn.example.com/none.png",
                                 "http://cdn.example.com/a.png"};
    for (const std::string& url : cases) {
        finished.clear();
        OrnImage* img = Make<OrnImage>();
        img->SetAssetName(url);
        web.Answer();
        EXPECT_EQ(img->sprite, defaultSprite) << url;
        EXPECT_TRUE(img->enabled()) << url;
        EXPECT_EQ(finished, std::vector<bool>{false}) << url;
    }
}

// All three widgets are destroyed with loads still pending, so the answers arrive with no widget
// to receive them. None may reach OnFinished. The bundle handle is dropped, while the pool still
// completes its own load and keeps the texture.
TEST_F(OrnImageTest, CompletionAfterDestructionChangesNothing) {
    OrnImage* bundle = Make<OrnImage>();
    OrnImage* url = Make<OrnImage>();
    OrnPoolImage* pooled = Make<OrnPoolImage>();
    bundle->SetAssetName("a.png");
    url->SetAssetName(urlA);
    pooled->SetAssetName("b.png");
    eng::DestroyImmediate(bundle->sceneObject());
    eng::DestroyImmediate(url->sceneObject());
    eng::DestroyImmediate(pooled->sceneObject());
    res.Answer();
    web.Answer();
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(res.RefCount("a.png"), 0);
    EXPECT_EQ(res.RefCount("b.png"), 1) << "the pool's own";
}

// Frame i is 10 + i pixels wide, so the recorded widths spell out the order of the frames. The
// image stays disabled while p3.png is missing and is enabled by that last answer itself, without
// another step.
TEST_F(OrnImageTest, SequenceLoadsAllFramesThenLoops) {
    for (int i = 0; i < 4; ++i)
        res.AddImage("p" + std::to_string(i) + ".png", "seq", 10 + i, 1);
    eng::SceneObject* so = eng::SceneObject::Create("seq");
    auto* img = so->AddComponent<eng::Image>();
    auto* seq = so->AddComponent<OrnSequenceImage>();
    seq->SetData("p", 4);
    EXPECT_EQ(seq->ImageNames(), (std::vector<std::string>{"p0.png", "p1.png", "p2.png", "p3.png"}));
    th().Step();
    EXPECT_FALSE(img->enabled());
    res.AnswerOne("p0.png");
    res.AnswerOne("p1.png");
    res.AnswerOne("p2.png");
    th().Step();
    EXPECT_FALSE(img->enabled());
    seq->SetData("p", 2);
    EXPECT_EQ(seq->ImageNames().size(), 4u) << "the same prefix is a no-op";
    res.AnswerOne("p3.png");
    EXPECT_TRUE(img->enabled());
    // The first frame is recorded before any step. Four steps then give 11, 12, 13 and, after
    // wrapping round, 10.
    std::vector<int> widths{img->sprite->texture()->width()};
    for (int i = 0; i < 4; ++i) {
        th().Step();
        widths.push_back(img->sprite->texture()->width());
    }
    EXPECT_EQ(widths, (std::vector<int>{10, 11, 12, 13, 10}));
}

// One bad frame holds back the whole sequence: q0.png loads and q1.png fails, and after three more
// steps the image is still disabled and the frames are not ready.
TEST_F(OrnImageTest, SequenceFrameFailureStaysDisabled) {
    res.AddImage("q0.png", "seq");
    res.AddImage("q1.png", "seq");
    res.Fail("q1.png", -2);
    eng::SceneObject* so = eng::SceneObject::Create("seq");
    auto* img = so->AddComponent<eng::Image>();
    auto* seq = so->AddComponent<OrnSequenceImage>();
    seq->SetData("q", 2);
    res.Answer();
    th().Step(3);
    EXPECT_FALSE(img->enabled());
    EXPECT_FALSE(seq->AreImagesReady());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "Fail to load asset q1.png"));
}

} // namespace
} // namespace orn
