// Reward flights against the real top bar: where they aim and what an arrival does with the bar Ready or
// not, and a common dialog's reward flown through the controller the shared screens find.
#include <gtest/gtest.h>

#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/pool/ObjectPool.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/garage/ui/SequenceImageFrameLogic.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/ui/CommonDialog.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/game/home/ui/TopBarFixture.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

// Frame id under which the tests look up the flight screen once the controller has opened it.
constexpr const char* FLY = SequenceImageController::RES_ID;
constexpr const char* GOLD = "container/resources_container/gold";

// Adds the flight screen, its flier template and the common dialog to the top bar fixture, so that
// a reward flight and the bar it aims at run in one frame manager.
class FlightToTopBarTest : public TopBarTest {
protected:
    FlightToTopBarTest() {
        for (auto [name, builder] :
             {std::pair{HomeTemplates::SEQUENCE_IMAGE, HomeTemplates::SequenceImage()},
              std::pair{HomeTemplates::SEQ_IMG_ITEM, HomeTemplates::SeqImgItemTpl()}}) {
            store_->Add(name, builder);
            res_->AddAsset(name, store_->bundle());
        }
        const uikit::Tpl dialog = skarnkit::CommonDialog();
        store_->Add(dialog);
        res_->AddAsset(dialog.assetName(), store_->bundle());
        ctl = gm().AddController(std::make_unique<SequenceImageController>());
        // The engine camera is read back after the override is cleared. It is then placed at z =
        // -10, in front of objects at z = 0, so that world positions project to screen points.
        gm().SceneMgr().Camera().SetEngineCamera(nullptr);
        cam = gm().SceneMgr().Camera().EngineCamera();
        cam->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    }

    // Null until the flight screen exists, which lets the wait predicates below poll it from the
    // first frame.
    SequenceImageFrameLogic* Fly() {
        orn::GUIFrame* f = fm().GetFrame(FLY);
        return f ? dynamic_cast<SequenceImageFrameLogic*>(f->Logic()) : nullptr;
    }
    // Reads 0 before the screen or its pool exists as well as after the last landing, so a test
    // waits for a positive count first and only then for 0.
    std::size_t InAir() {
        SequenceImageFrameLogic* l = Fly();
        return l && l->GoldPool() ? l->GoldPool()->UsedCount() : 0;
    }
    // Turns a screen point into the fliers' container space, the space in which their end points
    // are compared. The flight screen must already exist.
    eng::Vector2 Local(eng::Vector2 screen) {
        auto* rt =
            ui::FindComp<eng::RectTransform>(fm().GetFrame(FLY)->Root(), SequenceImageFrameLogic::CONTAINER);
        eng::Vector2 out;
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screen, nullptr, out);
        return out;
    }
    // The end point of every gold flier in the air.
    std::vector<eng::Vector3> Targets() {
        std::vector<eng::Vector3> out;
        eng::SceneObject* c = ui::FindObj(fm().GetFrame(FLY)->Root(), SequenceImageFrameLogic::CONTAINER);
        for (int i = 0; i < c->transform()->childCount(); ++i) {
            // Inactive children are skipped, because an item that is not flying can still sit in
            // the container with old data.
            eng::SceneObject* o = c->transform()->GetChild(i)->sceneObject();
            if (o->activeSelf()) out.push_back(o->GetComponent<SeqImgItem>()->CurData.To);
        }
        return out;
    }

    // Not owned: the game manager holds the controller.
    SequenceImageController* ctl = nullptr;
    eng::Camera* cam = nullptr;
};

TEST_F(FlightToTopBarTest, FliersAimAtAReadyBarsCounterAndEachArrivalGlowsWithItsSound) {
    GlobalSoundClips sounds;
    ASSERT_TRUE(sounds.Start({"afx_ui_get_gold.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    OpenBar();
    // Moves the icon so that its projected point differs from zero, the point used without a bar.
    // The assertion below confirms that the two outcomes can be told apart.
    Obj(std::string(GOLD) + "/image")->transform()->SetPosition({3.0f, 1.0f, 0.0f});
    const eng::Vector2 aim = view->GetResourceScreenPoint("resource_gold");
    ASSERT_NE(aim, eng::Vector2::zero());
    eng::Animator* glow = Anim(GOLD);
    // Opening the bar may already have driven this animator, so the count starts from an empty
    // record.
    glow->ClearCalls();
    int answers = 0;
    ctl->PlayRedeemerSeqAnim(RedeemerData("resource_gold", 250), {200.0f, 200.0f, 0.0f}, [&] { ++answers; });
    // For 250 gold four fliers must be in the air at the same moment. Their targets are read right
    // then, while they are still active.
    ASSERT_TRUE(StepUntil([&] { return InAir() == 4; }));
    const eng::Vector2 to = Local(aim);
    for (const eng::Vector3& t : Targets()) {
        EXPECT_EQ(t.x, to.x);
        EXPECT_EQ(t.y, to.y);
    }
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0; }));
    // The callback belongs to the whole flight: four landings, one answer. Glow and sound, in
    // contrast, come once per landing.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(std::count(glow->calls().begin(), glow->calls().end(), "SetTrigger:glow"), 4);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_gold.ogg"), 4u);
}

TEST_F(FlightToTopBarTest, WithoutAReadyBarFliersAimAtTheScreenOriginAndLandSilently) {
    GlobalSoundClips sounds;
    ASSERT_TRUE(sounds.Start({"afx_ui_get_gold.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    // The bar is not opened in this test, so the flight has no counter to aim at.
    int answers = 0;
    ctl->PlayRedeemerSeqAnim(RedeemerData("resource_gold", 50), {200.0f, 200.0f, 0.0f}, [&] { ++answers; });
    ASSERT_TRUE(StepUntil([&] { return InAir() == 3; }));
    // Screen point (0, 0) is not the container's local zero in general, so it takes the same
    // conversion as a real target.
    const eng::Vector2 origin = Local({0.0f, 0.0f});
    for (const eng::Vector3& t : Targets()) {
        EXPECT_EQ(t.x, origin.x);
        EXPECT_EQ(t.y, origin.y);
    }
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0; }));
    // The caller is still answered once; just the sound is left out.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_gold.ogg"), 0u);
}

TEST_F(FlightToTopBarTest, ACommonDialogsRewardFliesThroughThisController) {
    // The cast compares the interface part of the controller, which is what the seam hands out.
    ASSERT_EQ(seams::RedeemerFlight(), static_cast<IRedeemerFlight*>(ctl));
    OpenBar();
    auto data = std::make_shared<CommonDialogData>();
    data->Title = "reward";
    data->RedeemerData = std::make_shared<RedeemerData>("resource_gold", 50);
    data->PlayAnim = true;
    auto logic = CommonDialogLogic::Open(data);
    ASSERT_TRUE(StepUntil([&] { return StateOf(CommonDialogLogic::RES_ID) == FS::Ready; }));
    // The flag in the data asks for the animation; the logic's member of the same name is the
    // callable that starts it.
    ASSERT_TRUE(logic->PlayAnim);
    int completions = 0;
    logic->PlayAnim([&] { ++completions; });
    ASSERT_TRUE(StepUntil([&] { return InAir() == 3; }));
    ASSERT_TRUE(StepUntil([&] { return InAir() == 0; }));
    EXPECT_EQ(completions, 1);
    // 50 gold gives three fliers and therefore three glow triggers, while the dialog's completion
    // runs once.
    EXPECT_EQ(std::count(Anim(GOLD)->calls().begin(), Anim(GOLD)->calls().end(), "SetTrigger:glow"), 3);
}

} // namespace
} // namespace skarn::test
