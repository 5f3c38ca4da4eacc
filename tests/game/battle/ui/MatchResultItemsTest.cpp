// The result screen's chest and resource items over their shipped templates.
#include "framework/ui/images/OrnImage.h"
#include "game/battle/ui/MatchResultRewardItems.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// Each test builds a shipped template, lays an item over its root and reads the widgets back by
// path. The readers are static because they need nothing but the root.
class MatchResultItemsTest : public MatchResultTest {
protected:
    // The caller owns the returned root and has to destroy it.
    eng::SceneObject* Build(const eng::Tpl& tpl) {
        eng::SceneObject* root = eng::SceneObject::Create(tpl.name());
        tpl.Builder()(*root);
        return root;
    }
    // A missing object counts as hidden. A check for hidden therefore proves something only if the
    // same path is also seen shown, as the two chest passes do.
    static bool Shown(eng::SceneObject* root, const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeSelf();
    }
    static std::string Text(eng::SceneObject* root, const char* path) {
        auto* t = ui::FindComp<eng::Text>(root, path);
        return t ? t->text() : "<none>";
    }
    static std::string Icon(eng::SceneObject* root, const char* path) {
        auto* i = ui::FindComp<orn::OrnImage>(root, path);
        return i ? i->AssetName() : "<none>";
    }
};

TEST_F(MatchResultItemsTest, TheChestShowsOneWithSlotsFreeAndItsPriceWithSlotsFull) {
    proto::Chest chest;
    chest.set_chestid("c1");
    // The icon name is built from the box's id and not from the chest's: "chest_wood" becomes
    // "chest_wood_l".
    chest.mutable_box()->set_id("chest_wood");
    chest.set_duration(5400);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        // Set before the item is filled, since the item chooses between count and price by it.
        chestModel->full = full;
        eng::SceneObject* root = Build(BattleTemplates::ChestItem());
        ASSERT_NE(root, nullptr);
        MatchResultChestItem item(root);
        item.SetChestData(chest);
        EXPECT_EQ(Icon(root, "icon_bg/icon"), "chest_wood_l");
        // Checked in both passes: the price icon gets its asset even while it is hidden.
        EXPECT_EQ(Icon(root, "price_text/price_icon"), "resource_diamond_l");
        EXPECT_EQ(Shown(root, "count_text"), !full);
        for (const char* p :
             {"icon_bg/full_mask", "icon_bg/full_icon", "price_text", "price_text/price_icon"})
            EXPECT_EQ(Shown(root, p), full) << p;
        if (full) {
            // The duration of 5400 costs 9, one for each 600, the same rate as in the dialog's
            // price.
            EXPECT_EQ(Text(root, "price_text"), "9");
        } else {
            EXPECT_EQ(Text(root, "count_text"), "1");
        }
        eng::DestroyImmediate(root);
        item.UpdateView(); // the root is gone: nothing to fill
    }
}

TEST_F(MatchResultItemsTest, AResourceShowsItsIconAndAmountAndNothingWithoutAReward) {
    eng::SceneObject* root = Build(BattleTemplates::ResourceItem());
    MatchResultResourceItem item(root);
    // No reward leaves the amount empty rather than "0", and the same item can still be filled
    // afterwards.
    item.SetData(nullptr);
    EXPECT_EQ(Text(root, "count_text"), "");
    proto::Redeemer gold;
    gold.set_id("resource_gold");
    gold.set_quantity(250);
    item.SetData(&gold);
    EXPECT_EQ(Text(root, "count_text"), "250");
    EXPECT_EQ(Icon(root, "icon_bg/icon"), "resource_gold_l");
    eng::DestroyImmediate(root);
}

} // namespace
} // namespace skarn::test
