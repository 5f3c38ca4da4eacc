// Reward flights: fliers per reward, the caller's one answer, where fliers start, fly and land, the frame's
// and pools' readiness, drops on destroy, and the images asked for ahead of the first flight.
#include <gtest/gtest.h>

#include <map>

#include "framework/ui/images/ImgPool.h"
#include "framework/ui/pool/ObjectPool.h"
#include "game/data/RedeemerData.h"
#include "game/garage/ui/SeqImgItem.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/garage/ui/SequenceImageFrameLogic.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

using SIC = SequenceImageController;
constexpr const char* FLY = SIC::RES_ID;

// The top bar as the flights see it: fixed aim points, glows written to a shared journal.
class RecordingBar : public orn::View, public ITopBar {
public:
    std::string ID() const override { return "TopBarView"; }
    void RegisterTopBarStyle(const std::string&, TopBarStyle, const std::string&) override {}
    void OpenFrame() override {}
    // An id with no entry aims at zero instead of failing, so a test that checks landing spots
    // depends on the points the fixture fills in.
    eng::Vector2 GetResourceScreenPoint(const std::string& id) override {
        auto it = points.find(id);
        return it == points.end() ? eng::Vector2::zero() : it->second;
    }
    // The journal pointer must be set before the first flier lands. Glows go into the same list as
    // the callers' "done" lines, so one comparison can check the order of both.
    void PlayResourceGlowAnim(const std::string& id) override { journal->push_back("glow " + id); }
    void UpdateOfferBtn() override {}
    std::map<std::string, eng::Vector2> points;
    std::vector<std::string>* journal = nullptr;
};

// Fixture that runs the real controller and frame logic over fake images and a recording top bar.
// Fly() makes a request, the stepping helpers let the frame load and the fliers land, and the
// results are read from the journal and the two pools.
class SequenceImageTest : public HomeTest {
protected:
    SequenceImageTest() {
        // Both templates have to be in the store and known to the resource layer before a flight:
        // one builds the frame, the other the fliers its pools clone.
        for (auto [name, builder] :
             {std::pair{HomeTemplates::SEQUENCE_IMAGE, HomeTemplates::SequenceImage()},
              std::pair{HomeTemplates::SEQ_IMG_ITEM, HomeTemplates::SeqImgItemTpl()}}) {
            store_->Add(name, builder);
            res_->AddAsset(name, store_->bundle());
        }
        // The current image pool is a global pointer to a member of this fixture, so the
        // destructor has to clear it again.
        orn::ImgPool::SetCurrent(&imgPool);
        // The file names are the sequence prefix, an index from 0 and ".png". The coin sequence
        // ends at index 14 and the diamond one at 13, which the preload test relies on.
        for (int i = 0; i < SIC::GOLD_SEQ_IMG_NUM; ++i)
            imgs.AddImage("rotation_coin_" + std::to_string(i) + ".png", "seq");
        for (int i = 0; i < SIC::DIAMOND_SEQ_IMG_NUM; ++i)
            imgs.AddImage("rotation_diamond_" + std::to_string(i) + ".png", "seq");
        // A fixed seed makes values drawn from the engine's generator repeat from run to run.
        eng::Random::InitState(7);
        // The manager takes ownership of the bar and the controller; the fixture keeps plain
        // pointers to them.
        bar = gm().AddView(std::make_unique<RecordingBar>());
        bar->journal = &journal;
        bar->points["resource_gold"] = {1500.0f, 1000.0f};
        bar->points["resource_diamond"] = {1700.0f, 1000.0f};
        ctl = gm().AddController(std::make_unique<SequenceImageController>());
    }
    // The flag is cleared first, while the members still exist, so an answer that comes during the
    // rest of the teardown no longer writes to the journal. This body runs before the base fixture
    // takes the application down.
    ~SequenceImageTest() override {
        *alive = false;
        // The recorded handlers call back into this fixture through InAir(), so they are removed
        // before its members go.
        for (auto id : stateHandlers)
            fm().RemoveStateChangedHandler(id);
        orn::ImgPool::SetCurrent(nullptr);
    }

    // Null while the frame does not exist, which is also how it looks after a destroy.
    SequenceImageFrameLogic* Logic() {
        orn::GUIFrame* f = fm().GetFrame(FLY);
        return f ? dynamic_cast<SequenceImageFrameLogic*>(f->Logic()) : nullptr;
    }
    // The frame's state alone is not enough, because the pools load their template separately. The
    // order of the checks keeps the null logic from being used.
    bool Ready() { return StateOf(FLY) == FS::Ready && Logic() != nullptr && Logic()->PoolsReady(); }
    // A request whose answers go to the journal as "done <tag>".
    void Fly(const std::string& id, int q, eng::Vector3 from, const std::string& tag) {
        // Flights dropped when the application goes answer after the fixture.
        ctl->PlayRedeemerSeqAnim(RedeemerData(id, q), from, [this, tag, alive = alive] {
            // The callback holds its own copy of the shared flag, so the flag outlives the fixture
            // and can be read before `this` is touched.
            if (*alive) journal.push_back("done " + tag);
        });
    }
    // Zero means "nothing flying" but also "no frame yet" or "pools not loaded". A wait for zero
    // therefore proves a landing only after fliers were seen, or together with another sign such
    // as a "done" line.
    std::size_t InAir() {
        SequenceImageFrameLogic* l = Logic();
        if (l == nullptr || l->GoldPool() == nullptr || l->DiamondPool() == nullptr) return 0;
        return l->GoldPool()->UsedCount() + l->DiamondPool()->UsedCount();
    }
    // The fliers handed out now, from both pools.
    std::vector<SeqImgItem*> Fliers() {
        std::vector<SeqImgItem*> out;
        orn::GUIFrame* f = fm().GetFrame(FLY);
        eng::SceneObject* c = f ? ui::FindObj(f->Root(), SequenceImageFrameLogic::CONTAINER) : nullptr;
        if (c == nullptr) return out;
        // Clones resting in the pools are told apart by being inactive, so the active children of
        // the container are the ones in use.
        for (int i = 0; i < c->transform()->childCount(); ++i) {
            eng::SceneObject* o = c->transform()->GetChild(i)->sceneObject();
            if (o->activeSelf()) out.push_back(o->GetComponent<SeqImgItem>());
        }
        return out;
    }
    // Converts a screen point into the container's own space, the space in which From and To are
    // given. The frame must already exist. The null camera is the form used for an overlay canvas.
    eng::Vector2 Local(float x, float y) {
        auto* rt =
            ui::FindComp<eng::RectTransform>(fm().GetFrame(FLY)->Root(), SequenceImageFrameLogic::CONTAINER);
        eng::Vector2 out;
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {x, y}, nullptr, out);
        return out;
    }
    // Matches whole lines, so "done a" does not count "done ab".
    int Count(const std::string& line) {
        return static_cast<int>(std::count(journal.begin(), journal.end(), line));
    }

    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
    RecordingBar* bar = nullptr;
    SequenceImageController* ctl = nullptr;
    std::vector<std::string> journal;
    // Shared rather than a plain bool because pending answers may be run or dropped after the
    // fixture is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Kept here rather than removed in the test body, so that a failed ASSERT, which returns
    // early, still leaves them to the destructor.
    std::vector<orn::GUIFrameMgr::HandlerId> stateHandlers;
};

TEST(SequenceImageCount, FliersByQuantity) {
    // The rows fit one flier per full hundred plus two, held between 3 and 12: 199 gives 1 + 2 =
    // 3, 200 gives 2 + 2 = 4 and 1000 gives 10 + 2 = 12. Zero and negative amounts still get the
    // minimum, and the largest 64-bit amount must reach the cap without wrapping.
    const std::pair<std::int64_t, int> cases[] = {{50, 3},
                                                  {100, 3},
                                                  {150, 3},
                                                  {199, 3},
                                                  {200, 4},
                                                  {250, 4},
                                                  {1000, 12},
                                                  {5000, 12},
                                                  {0, 3},
                                                  {-7, 3},
                                                  {std::numeric_limits<std::int64_t>::max(), 12}};
    for (auto [q, n] : cases)
        EXPECT_EQ(SIC::FlierCount(q), n) << q;
}

TEST_F(SequenceImageTest, OtherRewardsAnswerAtOnceAndFlyNothing) {
    for (const char* id : {"resource_xp", "", "car_a"}) {
        Fly(id, 500, {0.0f, 0.0f, 0.0f}, id);
        // Read with no step in between, so the answer has to come from inside the request itself.
        EXPECT_EQ(journal.back(), std::string("done ") + id);
    }
    // A few steps give a wrongly queued open the time to show up before the frame is checked.
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(FLY), nullptr);
    EXPECT_EQ(CountContaining("SeqImgItem"), 0);
}

TEST_F(SequenceImageTest, TheCallerHearsAtTheFirstArrivalBeforeItsGlowAndEveryArrivalGlowsOnce) {
    // The start has a z of 9 so that the later check for zero shows that depth is dropped. A
    // quantity of 250 gives four fliers.
    Fly("resource_gold", 250, {400.0f, 300.0f, 9.0f}, "gold");
    ASSERT_TRUE(StepUntil([&] { return InAir() == 4; }));
    // Worked out only now because the conversion needs the frame's container, which did not exist
    // before the flight.
    const eng::Vector2 from = Local(400.0f, 300.0f);
    const eng::Vector2 to = Local(1500.0f, 1000.0f);
    const std::vector<SeqImgItem*> fliers = Fliers();
    ASSERT_EQ(fliers.size(), 4u);
    for (SeqImgItem* f : fliers) {
        const SeqImgItem::SeqImgData& d = f->CurData;
        EXPECT_EQ(d.SeqImgPrefix, "rotation_coin_");
        EXPECT_EQ(d.SeqImgNum, 15);
        // Each flier starts at a scattered spot, up to 130 units from the requested point on each
        // axis, while all four share one exact target.
        EXPECT_LE(std::abs(d.From.x - from.x), 130.0f);
        EXPECT_LE(std::abs(d.From.y - from.y), 130.0f);
        EXPECT_EQ(d.From.z, 0.0f);
        EXPECT_EQ(d.To.x, to.x);
        EXPECT_EQ(d.To.y, to.y);
        EXPECT_EQ(d.To.z, 0.0f);
        EXPECT_GE(d.Duration, 0.5f);
        EXPECT_LE(d.Duration, 1.0f);
        EXPECT_GE(d.Delay, 0.0f);
        EXPECT_LE(d.Delay, 0.4f);
        // The running tween must aim at the same target as the data, not just carry it along.
        EXPECT_EQ(f->tweenPos->to.x, to.x);
    }
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0; }));
    // The request is answered once, by the first flier to arrive and ahead of that flier's glow.
    // The other three arrivals add only their glow.
    EXPECT_EQ(journal, (std::vector<std::string>{"done gold", "glow resource_gold", "glow resource_gold",
                                                 "glow resource_gold", "glow resource_gold"}));
    EXPECT_EQ(CountContaining("SeqImgItem animation finish callback "), 4);
    EXPECT_EQ(Logic()->GoldPool()->UnusedCount(), 12u) << "every flier is back in its pool";
}

TEST_F(SequenceImageTest, EarlyRequestsWaitInOrderAndLaterOnesStartAtOnceFromGrowingPools) {
    Fly("resource_gold", 50, {100.0f, 100.0f, 0.0f}, "a");
    Fly("resource_diamond", 250, {100.0f, 100.0f, 0.0f}, "b");
    // The logic is there right after the first request, but its pools are not, so both requests
    // wait in the queue.
    EXPECT_EQ(Logic()->QueuedCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return InAir() > 0; }));
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Logic()->QueuedCount(), 0u);
    // Both counts are read at the first moment anything flies: 50 gives three coins and 250 gives
    // four diamonds, so the whole queue was emptied together.
    EXPECT_EQ(Logic()->GoldPool()->UsedCount(), 3u);
    EXPECT_EQ(Logic()->DiamondPool()->UsedCount(), 4u);
    // Two more full requests while these fly: started in the same call, the gold pool grows past its 12.
    Fly("resource_gold", 5000, {100.0f, 100.0f, 0.0f}, "c");
    Fly("resource_gold", 5000, {100.0f, 100.0f, 0.0f}, "d");
    // The three coins of "a" are still up, so 3 + 12 + 12 = 27. No step is taken since the
    // requests, so the pool has to grow during the call.
    EXPECT_EQ(Logic()->GoldPool()->UsedCount(), 27u);
    EXPECT_EQ(Logic()->GoldPool()->capacity(), 27);
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0; }));
    for (const char* tag : {"done a", "done b", "done c", "done d"})
        EXPECT_EQ(Count(tag), 1) << tag;
    EXPECT_EQ(Count("glow resource_gold"), 27);
    EXPECT_EQ(Count("glow resource_diamond"), 4);
    // The first answers come in request order.
    EXPECT_LT(std::find(journal.begin(), journal.end(), "done a"),
              std::find(journal.begin(), journal.end(), "done b"));
}

TEST_F(SequenceImageTest, ARequestToAHiddenFrameReopensItAndFliesOnceItIsIn) {
    Fly("resource_gold", 50, {100.0f, 100.0f, 0.0f}, "a");
    // The "done a" count is needed because InAir() is also zero before the frame has loaded.
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0 && Count("done a") == 1; }));
    fm().Close(FLY);
    ASSERT_TRUE(StepUntil([&] { return StateOf(FLY) == FS::Hide; }));
    std::vector<std::pair<FS, std::size_t>> seen;
    // Notes how many fliers were up at each state change of this frame, so the check below can
    // look at the moment of the transition in.
    stateHandlers.push_back(fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS s) {
        if (info && info->ID == FLY) seen.emplace_back(s, InAir());
    }));
    Fly("resource_diamond", 150, {100.0f, 100.0f, 0.0f}, "b");
    ASSERT_TRUE(StepUntil([&] { return StateOf(FLY) == FS::Ready; }));
    EXPECT_EQ(InAir(), 3u);
    // Without a recorded state the loop below would check nothing and still pass.
    ASSERT_FALSE(seen.empty()) << "opened by id";
    for (const auto& [s, n] : seen)
        if (s == FS::TransitionIn) EXPECT_EQ(n, 0u) << "nothing flies before the transition in ends";
}

TEST_F(SequenceImageTest, DestroyingTheFrameAnswersQueuedAndFlyingRequestsOnceWithoutGlow) {
    // Queued: the frame and its pools are still loading.
    Fly("resource_diamond", 500, {100.0f, 100.0f, 0.0f}, "queued 1");
    Fly("resource_gold", 500, {100.0f, 100.0f, 0.0f}, "queued 2");
    ASSERT_EQ(Logic()->QueuedCount(), 2u);
    fm().Destroy(FLY);
    th().Step(3);
    ASSERT_EQ(fm().GetFrame(FLY), nullptr);
    // Queued requests are answered in request order although none of their fliers ever started.
    EXPECT_EQ(journal, (std::vector<std::string>{"done queued 1", "done queued 2"}));
    // Flying: none has arrived yet.
    journal.clear();
    Fly("resource_gold", 50, {100.0f, 100.0f, 0.0f}, "flying");
    ASSERT_TRUE(StepUntil([&] { return InAir() == 3; }));
    // Makes sure the single answer expected below comes from the destroy and not from an early
    // arrival.
    ASSERT_TRUE(journal.empty());
    fm().Destroy(FLY);
    // Long stepping gives a leftover tween or callback the chance to add a second answer or a
    // glow.
    th().Step(90);
    EXPECT_EQ(journal, std::vector<std::string>{"done flying"}) << "no glow, nothing arrives later";
    EXPECT_EQ(res_->RefCount(HomeTemplates::SEQ_IMG_ITEM), 0) << "the pools' templates are released";
}

TEST_F(SequenceImageTest, AFlierOfUnknownKindGoesBackToTheDiamondPool) {
    Fly("resource_diamond", 50, {100.0f, 100.0f, 0.0f}, "warm");
    // The warm-up flight loads the pools, and Ready() keeps the wait from ending while InAir() is
    // zero only because they are missing.
    ASSERT_TRUE(StepUntil([&] { return Ready() && InAir() == 0; }));
    SeqImgItem::SeqImgData d;
    d.Duration = 0.5f;
    d.SeqImgPrefix = "rotation_star_";
    d.SeqImgNum = 3;
    int arrived = 0;
    // Counts only calls that hand over a flier, so a null argument would leave the wait below
    // unfinished.
    d.FinishCallback = [&](SeqImgItem* f) { arrived += f != nullptr; };
    // Goes straight to the frame logic, past the controller, with a prefix that belongs to neither
    // pool.
    Logic()->AddSeqImgAndPlayAnim(d, 2);
    EXPECT_EQ(Logic()->DiamondPool()->UsedCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return arrived == 2; }));
    EXPECT_EQ(Logic()->DiamondPool()->UsedCount(), 0u);
    // The gold pool still has its full twelve, so neither flier was returned there by mistake.
    EXPECT_EQ(Logic()->GoldPool()->UnusedCount(), 12u);
    EXPECT_EQ(CountContaining("unknown type. use diamond pool by default."), 2);
}

TEST_F(SequenceImageTest, PreloadOpensOrReopensTheFrameAndEveryCloneAsksForItsImagesAhead) {
    ctl->Preload();
    EXPECT_FALSE(ctl->IsPreloadFinished());
    ASSERT_TRUE(StepUntil([&] { return ctl->IsPreloadFinished(); }));
    // Waited for separately, since the preload may count as finished before the pools have made
    // their clones.
    ASSERT_TRUE(StepUntil([&] { return Ready(); }));
    // Before any flight: each image of both sequences was asked of the source.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(imgs.Requests("rotation_coin_" + std::to_string(i) + ".png"), 1) << i;
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(imgs.Requests("rotation_diamond_" + std::to_string(i) + ".png"), 1) << i;
    // The diamond sequence has 14 images, so index 14 lies just past its end and must not be asked
    // for.
    EXPECT_EQ(imgs.Requests("rotation_diamond_14.png"), 0);

    ctl->Preload(); // Ready: at once
    EXPECT_TRUE(ctl->IsPreloadFinished());
    fm().Close(FLY);
    ASSERT_TRUE(StepUntil([&] { return StateOf(FLY) == FS::Hide; }));
    ctl->Preload();
    ASSERT_TRUE(StepUntil([&] { return ctl->IsPreloadFinished(); }));
    EXPECT_NE(StateOf(FLY), FS::Hide) << "reopened by id";
}

TEST_F(SequenceImageTest, TheSharedScreensFindThisController) {
    // The cast comes first because the interface part of an object may sit at another address than
    // the object itself.
    EXPECT_EQ(seams::RedeemerFlight(), static_cast<IRedeemerFlight*>(ctl));
}

} // namespace
} // namespace skarn::test
