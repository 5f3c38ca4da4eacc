// The profile's car cell, built from its shipped template on the home fixture: its look per kind, the icon
// from the image pool, and the tooltip while a finger is down.
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/social/user/ui/CarCollectionItem.h"
#include "game/social/user/ui/PlayerDetailTemplates.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace skarn::test {
namespace {

class CarCollectionItemTest : public HomeTest {
protected:
    // The pool is made current before the cell is built. The tooltip's template goes into the
    // store and is registered as an asset so that a press can open its frame. `item` comes from
    // the template itself, so the first test checks it for null.
    CarCollectionItemTest() {
        orn::ImgPool::SetCurrent(&imgPool);
        const uikit::Tpl tip = guikit::Tooltip();
        store_->Add(tip);
        res_->AddAsset(tip.assetName(), store_->bundle());
        root = eng::SceneObject::Create("cell");
        PlayerDetailTemplates::CarCollectionCell()(*root);
        item = root->GetComponent<CarCollectionItem>();
    }
    ~CarCollectionItemTest() override {
        // The cell is destroyed while the pool is still current, and only then is the pool taken
        // away.
        if (root != nullptr) eng::DestroyImmediate(root);
        orn::ImgPool::SetCurrent(nullptr);
    }
    static CarCollectionItem::CarData Data(bool locked, std::int32_t level = 1, const char* paint = "paint_a",
                                           const char* car = "car_a") {
        CarCollectionItem::CarData d;
        d.CarID = car;
        d.CarPaint = paint;
        d.IsLocked = locked;
        d.CarLevel = level;
        return d;
    }
    // Reads the object's own active flag, so a hidden parent would not show here.
    bool On(const char* path) { return ui::FindObj(root, path)->activeSelf(); }
    eng::Image* CarImg() { return ui::FindComp<eng::Image>(root, "carImg"); }
    // Null until the tooltip's frame exists with the expected logic, so the tests can wait on it.
    orn::CommonTooltipLogic* Tooltip() {
        orn::GUIFrame* f = fm().GetFrame(orn::CommonTooltipLogic::RES_ID);
        return f ? dynamic_cast<orn::CommonTooltipLogic*>(f->Logic()) : nullptr;
    }
    // Invokes the button's events directly with an empty pointer event, so no hit testing or
    // screen position is involved.
    void Press(bool down) {
        auto* b = ui::FindComp<orn::OrnPressButton>(root, "pressBtn");
        const eng::PointerEvent e{};
        if (down)
            b->onPressDown.Invoke(e);
        else
            b->onPressUp.Invoke(e);
    }

    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
    eng::SceneObject* root = nullptr;
    CarCollectionItem* item = nullptr;
};

TEST_F(CarCollectionItemTest, EachKindShowsOnlyItsPartsOnOneReusedCell) {
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->greyMaterial, nullptr);
    struct Case {
        const char* why;
        CarCollectionItem::CarData data;
        bool locked;
    };
    // Locked, owned and locked again on the same cell, so that whatever one kind switches on must
    // be switched off by the next.
    for (const Case& c : {Case{"locked", Data(true, 4), true}, Case{"owned", Data(false, 3), false},
                          Case{"locked again", Data(true, 2), true}}) {
        item->SetData(&c.data);
        EXPECT_EQ(On("lockImg"), c.locked) << c.why;
        EXPECT_EQ(On("level"), !c.locked) << c.why;
        EXPECT_TRUE(On("pressBtn")) << c.why;
        EXPECT_FALSE(On("carImg")) << c.why << ": hidden until its icon arrives";
        // An owned car must go back to no special material, or a cell reused after a locked car
        // would stay grey.
        EXPECT_EQ(item->CarImgMaterial(), c.locked ? item->greyMaterial.get() : nullptr) << c.why;
    }
    item->SetData(Data(false, 3));
    EXPECT_EQ(ui::FindComp<eng::Text>(root, "level")->text(),
              seams::LocFormatString(CarCollectionItem::LEVEL_TEXT, 3));
    // Four `SetData` calls have run by now; a handler added on each would make one press act four
    // times.
    EXPECT_EQ(ui::FindComp<orn::OrnPressButton>(root, "pressBtn")->onPressDown.Count(), 1u)
        << "attached once";
    const orn::ScrollElement other;
    // A plain scroll element that is not car data must be ignored, so the level 3 set above stays.
    item->SetData(&other);
    EXPECT_EQ(item->CurData().CarLevel, 3) << "another element type changes nothing";
}

TEST_F(CarCollectionItemTest, TheIconBecomesAWholeCentredSpriteAndAFailureLeavesItHidden) {
    // Width and height differ, so a sprite with swapped sides or a cropped rect would fail the
    // checks below.
    imgs.AddImage("icon_a", "icons", 8, 4);
    item->SetData(Data(false, 2));
    ASSERT_TRUE(StepUntil([&] {
        // The fake loader is told to answer on every step, so the test decides when an icon can
        // arrive.
        imgs.Answer();
        return On("carImg");
    }));
    const auto& sprite = CarImg()->sprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture().get(), imgs.Texture("icon_a"));
    EXPECT_FLOAT_EQ(sprite->rect().width, 8.0f);
    EXPECT_FLOAT_EQ(sprite->rect().height, 4.0f);
    EXPECT_FLOAT_EQ(sprite->pivot().x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->pivot().y, 0.5f);

    // A cell reused for a paint without a row before the answer: the late icon is not drawn.
    imgPool.Release();
    item->SetData(Data(false, 2));
    // No step runs between the two calls, so the first icon is still awaited when the cell changes
    // its paint.
    item->SetData(Data(false, 2, "paint_missing"));
    // Nothing is expected to happen, so there is no condition to wait for; a few answered steps
    // give the late icon its chance to appear.
    for (int i = 0; i < 5; ++i) {
        imgs.Answer();
        th().Step();
    }
    EXPECT_FALSE(On("carImg"));

    // The pool is released so that the icon is requested again and meets the failure instead of
    // being served from the earlier load.
    imgPool.Release();
    imgs.Fail("icon_a", orn::ImgPool::ERR_IMG_LOAD_FAILED);
    item->SetData(Data(true));
    ASSERT_TRUE(StepUntil([&] {
        imgs.Answer();
        // The image is hidden before and after a failure, so the logged line is the only sign that
        // it was handled.
        return CountContaining("load car icon err:") > 0;
    }));
    EXPECT_EQ(CountContaining("load car icon err:-11"), 1);
    EXPECT_FALSE(On("carImg"));
}

TEST_F(CarCollectionItemTest, HoldingTheCellShowsTheCarsTitleBesideItAndAGoneCellDetaches) {
    // A locked car is used on purpose: the title has to show for cars the player does not own as
    // well.
    item->SetData(Data(true));
    Press(true);
    ASSERT_TRUE(StepUntil([&] { return Tooltip() != nullptr; }));
    ASSERT_NE(Tooltip()->curConfig(), nullptr);
    EXPECT_EQ(Tooltip()->curConfig()->message, "ID_CAR_A");
    EXPECT_EQ(Tooltip()->curConfig()->alignment, orn::CommonTooltipLogic::Alignment::Horizontal);
    EXPECT_FLOAT_EQ(Tooltip()->curConfig()->offset.x, 60.0f);
    EXPECT_FLOAT_EQ(Tooltip()->curConfig()->offset.y, 60.0f);
    // Waits until the frame is fully open, so that the release below is tested on a ready tooltip
    // and not on one still loading.
    ASSERT_TRUE(StepUntil([&] { return StateOf(orn::CommonTooltipLogic::RES_ID) == FS::Ready; }));
    Press(false);
    EXPECT_TRUE(StepUntil([&] { return StateOf(orn::CommonTooltipLogic::RES_ID) != FS::Ready; }));

    auto* b = ui::FindComp<orn::OrnPressButton>(root, "pressBtn");
    ASSERT_EQ(b->onPressDown.Count(), 1u);
    // Destroys only the component. The button lives on under `root`, so its handler counts can
    // still be read, and a handler left on it would point to an item that is gone.
    eng::DestroyImmediate(item);
    EXPECT_EQ(b->onPressDown.Count(), 0u);
    EXPECT_EQ(b->onPressUp.Count(), 0u);
}

} // namespace
} // namespace skarn::test
