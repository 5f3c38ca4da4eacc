// Reward widgets: the item's view and click, and the shared, once-loaded item asset behind Redeemers.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "game/ui/RedeemerItem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

// Exercises widgets that fill a container with one item per reward, built from an item asset that
// Redeemers objects share through RedeemerItemAssetCache. SetData before the load leaves the
// container waiting until the handle arrives; after it, the items are rebuilt inside the call. The
// tests therefore step until the load is done before reading new items, and use the request count
// for ITEM to tell a shared load from a repeated one.
constexpr const char* ITEM = RedeemerItem::RedeemerItemPath;

class RedeemersTest : public UiTest {
protected:
    RedeemersTest() { AddScreen(skarnkit::RedeemerItemTpl()); }
    eng::Transform* Container(const char* name) { return eng::SceneObject::Create(name)->transform(); }
    // Every child must carry a RedeemerItem, since the component is used unchecked; a container
    // with other children can be read only after a rebuild has replaced them.
    static std::vector<std::string> Quantities(eng::Transform* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->childCount(); ++i)
            out.push_back(c->GetChild(i)->sceneObject()->GetComponent<RedeemerItem>()->rightText->text());
        return out;
    }
    bool Loaded() { return RedeemerItemAssetCache::Get()->Handle() != nullptr; }
};

TEST_F(RedeemersTest, ItemShowsIconAndQuantityAndPassesItsDataOnClick) {
    eng::Transform* c = Container("c");
    Redeemers r(c);
    r.SetData({R("resource_gold", 12), R("no_such", 3)});
    ASSERT_TRUE(th().StepUntil([&] { return c->childCount() == 2; }, 10));
    th().Step(); // items start
    auto* gold = c->GetChild(0)->sceneObject()->GetComponent<RedeemerItem>();
    auto* odd = c->GetChild(1)->sceneObject()->GetComponent<RedeemerItem>();
    EXPECT_EQ(gold->redeemerImg->AssetName(), "gold_s");
    EXPECT_EQ(gold->rightText->text(), "12");
    EXPECT_TRUE(gold->rightObj->activeSelf());
    EXPECT_FALSE(gold->bottomObj->activeSelf());
    EXPECT_EQ(odd->redeemerImg->AssetName(), "");
    EXPECT_EQ(odd->rightText->text(), "3");

    RedeemerDataPtr clicked;
    gold->redeemerBtn->onClick.Invoke(); // no click action: nothing
    gold->SetRedeemerData(gold->curData, [&](const RedeemerDataPtr& d) { clicked = d; });
    gold->redeemerBtn->onClick.Invoke();
    // Pointers are compared: the click hands back the very object the item holds, not an equal
    // copy.
    EXPECT_EQ(clicked, gold->curData);
}

TEST_F(RedeemersTest, ObjectsAskingBeforeTheLoadShareOneRequest) {
    eng::Transform* a = Container("a");
    eng::Transform* b = Container("b");
    Redeemers ra(a), rb(b);
    ra.SetData({R("resource_gold", 1)});
    rb.SetData({R("resource_gold", 2), R("resource_diamond", 3)});
    ASSERT_TRUE(th().StepUntil([&] { return Loaded(); }, 10));
    EXPECT_EQ(res().RequestCount(ITEM), 1);
    // No further step follows the load: both waiting objects have built their items by the time
    // the handle is seen.
    EXPECT_EQ(Quantities(a), std::vector<std::string>{"1"});
    EXPECT_EQ(Quantities(b), (std::vector<std::string>{"2", "3"}));

    // Loaded: rebuilt at once from the new list; an empty list empties the container.
    rb.SetData({R("resource_xp", 9)});
    EXPECT_EQ(Quantities(b), std::vector<std::string>{"9"});
    rb.SetData({});
    EXPECT_EQ(b->childCount(), 0);
    // Four SetData calls in all, still one request.
    EXPECT_EQ(res().RequestCount(ITEM), 1);
}

TEST_F(RedeemersTest, FailedLoadLeavesTheContainerAndTheNextSetDataRetries) {
    eng::Transform* c = Container("c");
    eng::SceneObject::Create("old", c);
    res().Fail(ITEM, -3);
    Redeemers r(c);
    r.SetData({R("resource_gold", 1)});
    th().Step(5);
    EXPECT_EQ(c->childCount(), 1);
    EXPECT_EQ(c->GetChild(0)->sceneObject()->name(), "old");
    res().ClearFailures();
    r.SetData({R("resource_gold", 4)});
    ASSERT_TRUE(th().StepUntil([&] { return Loaded(); }, 10));
    // A failed load is not kept as a result: 1 failed request plus 1 retry makes 2.
    EXPECT_EQ(res().RequestCount(ITEM), 2);
    EXPECT_EQ(Quantities(c), std::vector<std::string>{"4"});
}

TEST_F(RedeemersTest, SharedHandleIsReleasedAtShutdown) {
    {
        Redeemers r(Container("c"));
        r.SetData({R("resource_gold", 1)});
        ASSERT_TRUE(th().StepUntil([&] { return Loaded(); }, 10));
    }
    // Kept past the application, which owns the resource manager and its handles.
    std::shared_ptr<const orn::IAssetHandle> h = res().SharedHandle(ITEM);
    ASSERT_EQ(h.get(), RedeemerItemAssetCache::Get()->Handle());
    // The Redeemers object is gone, so the one reference left belongs to the cache. The pointer h
    // only keeps the handle object alive and is not counted, which lets the count be read after
    // Destroy.
    EXPECT_EQ(h->RefCount(), 1);
    orn::App::Destroy();
    EXPECT_EQ(h->RefCount(), 0);
}

TEST_F(RedeemersTest, AnObjectGoneBeforeTheLoadIsSkipped) {
    eng::Transform* c = Container("c");
    {
        Redeemers r(c);
        r.SetData({R("resource_gold", 1)});
    }
    ASSERT_TRUE(th().StepUntil([&] { return Loaded(); }, 10));
    // The load outlives the object that asked for it and still fills the cache, but builds nothing
    // in the container.
    EXPECT_EQ(c->childCount(), 0);
}

} // namespace
} // namespace skarn::test
