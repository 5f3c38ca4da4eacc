// The reward toast: pacing of the queue, what a toast shows, and stale icon answers on pooled copies.
#include <gtest/gtest.h>

#include "framework/ui/images/ImgPool.h"
#include "framework/ui/pool/ObjectPool.h"
#include "game/ui/RedeemerToast.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

// Steps the reward toast screen frame by frame to check when queued rewards appear, what a copy
// displays and where image answers land. ReadyWithPool opens the frame with nothing queued and
// waits for the object pool; after that, Shown and LastShown read the copies in use and
// AnswerImages lets pending icons arrive. Those readers dereference the frame's logic or root, so
// they need ReadyWithPool first.
constexpr const char* ID = RedeemerToastFrameLogic::RES_ID;

class RedeemerToastTest : public UiTest {
protected:
    RedeemerToastTest() {
        AddScreen(skarnkit::RedeemerToastScreen());
        AddScreen(skarnkit::RedeemerToastItemTpl());
        orn::ImgPool::SetCurrent(&imgPool);
        // The 4 by 2 size is not square, so the rect checks can tell width from height: a swap
        // would read 2 by 4.
        imgs.AddImage("gold_s", "icons", 4, 2);
        imgs.AddImage("dia_s", "icons", 8, 8);
    }
    // This body runs before the members are destroyed, so the current-pool pointer is cleared
    // while imgPool still exists and never dangles during the base fixture's teardown.
    ~RedeemerToastTest() override { orn::ImgPool::SetCurrent(nullptr); }

    RedeemerToastFrameLogic* Logic() {
        orn::GUIFrame* f = Frame(ID);
        return f ? dynamic_cast<RedeemerToastFrameLogic*>(f->Logic()) : nullptr;
    }
    // Opens the toast screen and waits for its pool.
    void ReadyWithPool() {
        // An empty data list still opens the frame, unlike the empty protocol list tested below,
        // which opens none.
        RedeemerToastFrameLogic::ShowToast(RedeemerDataList{});
        ASSERT_TRUE(StepTo(ID, FS::Ready));
        ASSERT_TRUE(
            th().StepUntil([&] { return Logic()->toastPool() && Logic()->toastPool()->IsReady(); }, 10));
    }
    std::size_t Shown() { return Logic()->toastPool()->UsedCount(); }
    // Walks the root's children in sibling order and keeps the last active item, passing over
    // inactive copies; null when none is active.
    RedeemerToastItem* LastShown() {
        eng::SceneObject* root = Root(ID);
        RedeemerToastItem* last = nullptr;
        for (int i = 0; i < root->transform()->childCount(); ++i) {
            auto* item = root->transform()->GetChild(i)->sceneObject()->GetComponent<RedeemerToastItem>();
            if (item && item->root->activeSelf()) last = item;
        }
        return last;
    }
    void AnswerImages() {
        for (int i = 0; i < 4; ++i)
            imgs.Answer();
    }

    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
};

TEST_F(RedeemerToastTest, ToastsStartEveryPointThreeEightSeconds) {
    ReadyWithPool();
    RedeemerToastFrameLogic::ShowToast(
        {R("resource_gold", 1), R("resource_diamond", 2), R("resource_xp", 3)});
    std::vector<int> startedAt;
    // The limit of 80 frames ends the loop if a toast fails to start. At 60 frames a second a
    // toast lasts 84, so none ends inside the window and a higher count means a new start.
    for (int frame = 1; frame <= 80 && startedAt.size() < 3; ++frame) {
        const std::size_t before = Shown();
        th().Step();
        if (Shown() > before) startedAt.push_back(frame);
    }
    // 0.38 s is 22.8 frames at 60 a second, so a toast starts on every 23rd step: 23, 46, 69. The
    // first one waits the full interval too.
    EXPECT_EQ(startedAt, (std::vector<int>{23, 46, 69}));
    EXPECT_FALSE(Logic()->StartToShowToast);
    // Each toast ends after 1.4 s and its copy goes back to the pool.
    th().Step(90);
    // The loop stopped at frame 69 and the third toast needs 84 more, so the 90 steps end all
    // three with 6 to spare.
    EXPECT_EQ(Shown(), 0u);
}

TEST_F(RedeemerToastTest, ToastShowsNameAmountAndWholeTextureIcon) {
    ReadyWithPool();
    RedeemerToastFrameLogic::ShowToast({R("resource_gold", 5)});
    ASSERT_TRUE(th().StepUntil([&] { return Shown() == 1; }, 30));
    RedeemerToastItem* item = LastShown();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->redeemerName->text(), "Gold");
    EXPECT_EQ(item->redeemerQuantity->text(), "x5");
    AnswerImages();
    const auto& sprite = item->redeemerIcon->sprite;
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture().get(), imgs.Texture("gold_s"));
    EXPECT_EQ(sprite->rect().width, 4.0f);
    EXPECT_EQ(sprite->rect().height, 2.0f);
    EXPECT_EQ(sprite->pivot().x, 0.5f);
    EXPECT_EQ(sprite->pivot().y, 0.5f);
    EXPECT_TRUE(item->redeemerIcon->sceneObject()->activeSelf());
}

TEST_F(RedeemerToastTest, EmptyProtocolListMakesNoFrameAndLaterToastsAppend) {
    proto::SCRedeemerUpdate none;
    RedeemerToastFrameLogic::ShowToast(&none.redeemers());
    RedeemerToastFrameLogic::ShowToast(static_cast<const ProtoRedeemerList*>(nullptr));
    th().Step(3);
    EXPECT_EQ(Frame(ID), nullptr);

    ReadyWithPool();
    RedeemerToastFrameLogic::ShowToast({R("resource_gold", 1), R("resource_gold", 2)});
    ASSERT_TRUE(th().StepUntil([&] { return Shown() == 1; }, 30));
    proto::SCRedeemerUpdate more;
    more.add_redeemers()->set_id("resource_diamond");
    RedeemerToastFrameLogic::ShowToast(&more.redeemers());
    // One of the two gold rewards is already showing, so one still waits; the diamond joins it and
    // makes 2.
    EXPECT_EQ(Logic()->QueuedCount(), 2u);
    EXPECT_TRUE(Logic()->StartToShowToast);
}

TEST_F(RedeemerToastTest, UnknownIdIsAnnouncedWithoutIconRequest) {
    ReadyWithPool();
    RedeemerToastFrameLogic::ShowToast({R("no_such", 2)});
    ASSERT_TRUE(th().StepUntil([&] { return Shown() == 1; }, 30));
    RedeemerToastItem* item = LastShown();
    EXPECT_EQ(item->redeemerName->text(), "no_such");
    EXPECT_EQ(item->redeemerQuantity->text(), "x2");
    EXPECT_EQ(imgs.Requests("no_such"), 0);
}

TEST_F(RedeemerToastTest, IconAnswerForAnEarlierRedeemerIsIgnored) {
    ReadyWithPool();
    // Taken straight from the pool, not through the queue, so that both SetData calls hit the same
    // copy.
    eng::SceneObject* copy = Logic()->toastPool()->Get(true);
    auto* item = copy->GetComponent<RedeemerToastItem>();
    item->SetData(R("resource_gold", 1), nullptr);
    item->SetData(R("resource_diamond", 1), nullptr); // the copy is reused before the gold icon arrives
    imgs.AnswerOne("gold_s");
    EXPECT_FALSE(item->redeemerIcon->sprite) << "the gold answer lands on a copy showing diamonds";
    AnswerImages();
    ASSERT_TRUE(item->redeemerIcon->sprite);
    EXPECT_EQ(item->redeemerIcon->sprite->texture().get(), imgs.Texture("dia_s"));
}

TEST_F(RedeemerToastTest, FailedIconLogsAndKeepsTheOldOne) {
    imgs.Fail("gold_s", -3);
    ReadyWithPool();
    RedeemerToastFrameLogic::ShowToast({R("resource_gold", 5)});
    ASSERT_TRUE(th().StepUntil([&] { return Shown() == 1; }, 30));
    AnswerImages();
    // This copy never held a sprite, so the old icon that must survive the failure is the empty
    // one.
    EXPECT_FALSE(LastShown()->redeemerIcon->sprite);
    bool logged = false;
    for (const auto& l : th().Lines(eng::LogKind::Error))
        logged |= l.find("load redeemer icon err:") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace skarn::test
