// The store pages: which items a page shows, what each cell shows (titles, prices, contents, box ranges,
// count-downs) and what a tap on a cell buys.
#include <gtest/gtest.h>

#include "game/economy/IapModel.h"
#include "tests/game/store/StoreScreenFixture.h"

namespace skarn::test {
namespace {

// Opens the store screen from configurations built in each test and reads back its scene nodes:
// their active flags, texts and images. A test sets the goods, any purchases already made and the
// page configuration, then calls Open. A test that tries several configurations closes the screen
// in between, and node pointers are fetched again after each opening. Helpers turn a cell's price
// nodes into one short string so that a table row can state it. Taps go to a recording purchase
// object, which shows the chosen buy method and the nodes handed to it.
void Sale(proto::StoreConfItem& i, std::int32_t q) {
    proto::Redeemer* r = i.add_salepriceredeemer();
    r->set_id("resource_diamond");
    r->set_quantity(q);
}

class StorePages : public StoreScreenTest {
protected:
    // Hides the base fixture's Page, which builds a page configuration, so the tests reach that
    // one as StoreScreenTest::Page. An index past the last opened page gives null.
    eng::SceneObject* Page(int i = 0) {
        const auto pages = Pages();
        return i < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(i)] : nullptr;
    }
    // The first cell carries no number: 0 gives Items/Item and 2 gives Items/Item (2).
    static std::string CellName(int i) {
        return i == 0 ? "Items/Item" : "Items/Item (" + std::to_string(i) + ")";
    }
    eng::SceneObject* Cell(int i, int page = 0) { return ui::FindObj(Page(page), CellName(i)); }
    // What a shown price node holds: "text|icon", "text" without an icon.
    static std::string PriceOf(eng::SceneObject* node) {
        std::string out = TextOf(node, "Wrapper/Text");
        // The icon part is added only for an active icon, so 500 gold reads 500|icon_gold and a
        // product price reads just 4.99.
        if (Active(node, "Wrapper/Icon")) out += "|" + ImageOf(node, "Wrapper/Icon");
        return out;
    }
    // The shown parts of a price root, in order.
    static std::string ShownPrice(eng::SceneObject* root) {
        // The first active node decides and the later ones are not looked at, so a result of
        // Prices2 does not prove that Price is hidden.
        if (Active(root, "Free")) return "Free";
        if (Active(root, "Prices2"))
            return "Prices2 " + TextOf(root, "Prices2/Count/Text") + " " +
                   PriceOf(ui::FindObj(root, "Prices2/Sale"));
        if (Active(root, "Prices"))
            return "Prices " + PriceOf(ui::FindObj(root, "Prices/Raw")) + " " +
                   PriceOf(ui::FindObj(root, "Prices/Sale"));
        if (Active(root, "Price")) return "Price " + PriceOf(ui::FindObj(root, "Price"));
        return "none";
    }
};

TEST_F(StorePages, ARegularPageShowsUpToFourItemsOnSale) {
    struct Case {
        const char* name;
        std::vector<proto::StoreConfItem> items;
        // The items that have goods; an item in the configuration but not here, such as x, must
        // not appear.
        std::vector<std::string> goods;
        std::vector<std::pair<std::string, std::int32_t>> bought;
        std::vector<std::string> shownTitles; // cells 0..3, "" for hidden
    };
    // With a limit of 1 and one purchase, sold disappears while keep stays because it is marked
    // visible when out of stock; late is held back by a start 100 after NOW.
    proto::StoreConfItem limited = Item("sold");
    limited.set_amountlimit(1);
    proto::StoreConfItem keep = Item("keep");
    keep.set_amountlimit(1);
    keep.set_visibleifoutofstock(true);
    proto::StoreConfItem late = Item("late");
    late.set_timetype("fixed");
    late.set_timelimitbegin(NOW + 100);
    const std::vector<Case> cases = {
        {"six on sale",
         {Item("a"), Item("b"), Item("c"), Item("d"), Item("e"), Item("f")},
         {"a", "b", "c", "d", "e", "f"},
         {},
         {"title a", "title b", "title c", "title d"}},
        {"two on sale", {Item("a"), Item("b")}, {"a", "b"}, {}, {"title a", "title b", "", ""}},
        {"unknown good, sold out, not yet on sale",
         {Item("x"), limited, keep, late, Item("a")},
         {"sold", "keep", "late", "a"},
         {{"g_sold", 1}, {"g_keep", 1}},
         {"title keep", "title a", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goods(c.goods);
        Conf({StoreScreenTest::Page("P", "regular", "p", c.items)});
        // Purchases are counted under the goods id, which is g_ plus the item id.
        for (const auto& [g, n] : c.bought)
            Bought(g, n);
        Open();
        ASSERT_EQ(Pages().size(), 1u);
        std::vector<std::string> titles;
        for (int i = 0; i < 4; ++i) {
            eng::SceneObject* cell = Cell(i);
            if (!Active(cell)) {
                titles.push_back("");
                continue;
            }
            titles.push_back(Active(cell, "TitleRed") ? TextOf(cell, "TitleRed/Text")
                                                      : TextOf(cell, "TitleBlue/Text"));
        }
        std::vector<std::string> want = c.shownTitles;
        want.resize(4);
        EXPECT_EQ(titles, want);
        Close();
    }

    // Nothing to show: no page, no tab.
    Goods({"a"});
    // Page P has an item without goods and page B has no items at all; either one is dropped.
    Conf({StoreScreenTest::Page("P", "regular", "p", {Item("x")}),
          StoreScreenTest::Page("B", "bundle", "b", {})});
    Open();
    EXPECT_EQ(logic->PageCount(), 0);
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(StorePages, PricesAndTitlesFollowTheLimitAndTheSalePrice) {
    auto* iap = gm().AddModel(std::make_unique<IapModel>());
    proto::Products ps;
    proto::Product* p = ps.add_list();
    p->set_id("gems_1");
    // The shown price 4.99 is the tail of this title.
    p->set_title("com.test.gems.4.99");
    iap->Rebuild(ps);

    proto::StoreConfItem limited = Item("limited");
    limited.set_amountlimit(5);
    Sale(limited, 40);
    proto::StoreConfItem both = Item("both");
    Sale(both, 40);
    proto::StoreConfItem normal = Item("normal");
    proto::StoreConfItem free = Item("free");
    free.set_pricetype("free");
    proto::StoreConfItem bought = Item("iap");
    bought.set_pricetype("IAP");
    bought.set_priceproduct("gems_1");
    Goods({"limited", "both", "normal", "free", "iap"});
    Bought("g_limited", 2);
    // A regular page shows four items at most, so the fifth gets a page of its own.
    Conf({StoreScreenTest::Page("P", "regular", "p", {limited, both, normal, free}),
          StoreScreenTest::Page("Q", "regular", "q", {bought})});
    Open();
    ASSERT_EQ(Pages().size(), 2u);
    // A limit of 5 with 2 bought shows 3/5 under the red title, with the sale price but no raw
    // price. Without a limit both prices show under the blue title.
    struct Case {
        int page, cell;
        bool red;
        std::string price;
    } cases[] = {
        {0, 0, true, "Prices2 3/5 40|icon_gem"},
        {0, 1, false, "Prices 500|icon_gold 40|icon_gem"},
        {0, 2, false, "Price 500|icon_gold"},
        {0, 3, false, "Free"},
        {1, 0, false, "Price 4.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + ":" + std::to_string(c.cell));
        eng::SceneObject* cell = Cell(c.cell, c.page);
        EXPECT_EQ(Active(cell, "TitleRed"), c.red);
        EXPECT_EQ(Active(cell, "TitleBlue"), !c.red);
        EXPECT_EQ(ShownPrice(ui::FindObj(cell, "Content")), c.price);
    }
}

TEST_F(StorePages, RegularCellsShowQuantitiesDescriptionsAndBoxRanges) {
    // The first three flags go into the item and the rest is expected. A description shows for an
    // ordinary item with its quantity hidden, while a special box shows its range and no
    // description. Equal ends collapse, so 200 to 200 reads 200.
    struct Case {
        const char* name;
        std::string redeemer;
        bool special, hideQuantity, showDesc;
        bool quantity, desc;
        std::string range; // "" when hidden
        std::string picture;
    } cases[] = {
        {"plain", "bp", false, false, false, true, false, "", "Content/Icon"},
        {"quantity hidden, description shown", "bp", false, true, true, false, true, "", "Content/Icon"},
        {"quantity hidden, no description", "bp", false, true, false, false, false, "", "Content/Icon"},
        {"special box 100 to 300", "box_wide", true, false, true, false, false, "100-300", "Content/Icon2"},
        {"special box 200 to 200", "box_flat", true, true, true, false, false, "200", "Content/Icon2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::StoreConfItem i = Item("a");
        i.set_specialstyle(c.special);
        i.set_hidequantity(c.hideQuantity);
        i.set_showdesc(c.showDesc);
        Goods({"a"}, c.redeemer, 3);
        Conf({StoreScreenTest::Page("P", "regular", "p", {i})});
        Open();
        eng::SceneObject* cell = Cell(0);
        EXPECT_EQ(Active(cell, "Content/Quantity"), c.quantity);
        // The text is filled in even for rows where the quantity node is hidden.
        EXPECT_EQ(TextOf(cell, "Content/Quantity/Text"), "3");
        EXPECT_EQ(Active(cell, "Content/Desc"), c.desc);
        EXPECT_EQ(Active(cell, "Content/Quantity2"), !c.range.empty());
        if (!c.range.empty()) EXPECT_EQ(TextOf(cell, "Content/Quantity2/Text"), c.range);
        EXPECT_TRUE(Active(cell, c.picture));
        EXPECT_FALSE(Active(cell, c.picture == "Content/Icon" ? "Content/Icon2" : "Content/Icon"));
        Close();
    }

    // The row fills an empty title, the description and the picture; a missing row is logged.
    Goods({"a"}, "bp");
    proto::StoreGoodsList list = *goods->Items();
    list.mutable_list(0)->clear_title();
    goods->Rebuild(list);
    proto::StoreConfItem i = Item("a");
    i.set_hidequantity(true);
    i.set_showdesc(true);
    Conf({StoreScreenTest::Page("P", "regular", "p", {i})});
    Open();
    EXPECT_EQ(TextOf(Cell(0), "TitleBlue/Text"), "Blueprint");
    EXPECT_EQ(TextOf(Cell(0), "Content/Desc"), "A blueprint");
    EXPECT_EQ(ImageOf(Cell(0), "Content/Icon"), "bp_large");
    Close();
    // The configuration from above stays in force and only the goods change. The missing row must
    // not remove the cell.
    Goods({"a"}, "no_such_row");
    Open();
    EXPECT_EQ(CountContaining("redeemer not found.no_such_row"), 1);
    EXPECT_TRUE(Active(Cell(0)));
}

TEST_F(StorePages, BundleSlotsShowThreeEntriesThemselvesOrThePacksEffect) {
    // One pack whose effect lists gold 100 and bp 3.
    Goods({"a"}, "pack", 1);
    Conf({StoreScreenTest::Page("B", "bundle", "b", {Item("a")})});
    Open();
    eng::SceneObject* items = ui::FindObj(Page(), "Items");
    EXPECT_TRUE(Active(items, "Content/Bg/Slot0/Icon"));
    EXPECT_EQ(TextOf(items, "Content/Bg/Slot0/Quantity/Text"), "100");
    EXPECT_EQ(ImageOf(items, "Content/Bg/Slot0/Quantity/Image"), "icon_gold");
    EXPECT_EQ(TextOf(items, "Content/Bg/Slot1/Quantity/Text"), "3");
    EXPECT_EQ(ImageOf(items, "Content/Bg/Slot1/Icon"), "bp_large");
    EXPECT_FALSE(Active(items, "Content/Bg/Slot2/Icon"));
    EXPECT_FALSE(Active(items, "Content/Bg/Slot2/Quantity"));
    Close();

    proto::StoreGoodsList list;
    proto::StoreGoods* g = list.add_list();
    g->set_id("g_a");
    for (auto [id, q] :
         {std::pair{"resource_gold", 7}, std::pair{"bp", 8}, std::pair{"resource_diamond", 9}}) {
        proto::Redeemer* r = g->add_redeemers();
        r->set_id(id);
        r->set_quantity(q);
    }
    goods->Rebuild(list);
    proto::StoreConfItem hidden = Item("a");
    // Hiding quantities turns the node off but leaves its text set, which lets the loop below tell
    // the slots apart by 7, 8 and 9.
    hidden.set_hidequantity(true);
    Conf({StoreScreenTest::Page("B", "bundle", "b", {hidden})});
    Open();
    items = ui::FindObj(Page(), "Items");
    for (int s = 0; s < 3; ++s) {
        const std::string slot = "Content/Bg/Slot" + std::to_string(s);
        EXPECT_TRUE(Active(items, slot + "/Icon")) << s;
        EXPECT_FALSE(Active(items, slot + "/Quantity")) << s;
        EXPECT_EQ(TextOf(items, slot + "/Quantity/Text"), std::to_string(7 + s));
    }
}

TEST_F(StorePages, ADailyItemCountsDownToTheEndOfTheServerDayAndThenShowsItsMask) {
    proto::StoreConfItem daily = Item("d");
    daily.set_timetype("daily");
    // Every weekday is on, so the result does not depend on the day the test clock falls on.
    for (int d = 0; d < 7; ++d)
        daily.add_dayofweek(d);
    Goods({"d"});
    Conf({StoreScreenTest::Page("P", "regular", "p", {daily})});
    Open();
    eng::SceneObject* cell = Cell(0);
    ASSERT_TRUE(Active(cell));
    EXPECT_TRUE(Active(cell, "Content/timer"));
    EXPECT_FALSE(Active(cell, "Content/Label"));
    EXPECT_FALSE(Active(cell, "Content/Mask"));
    // Taken before the clock moves: once the end is reached, the day's end could be the next one.
    const std::int64_t end = time->GetEndOfDay();
    // Two short of the end the item is still on sale, and at the end itself it is over, so the end
    // is not part of the day.
    deviceNow = end - 2;
    th().Step(3);
    EXPECT_FALSE(Active(cell, "Content/Mask"));
    deviceNow = end;
    th().Step(3);
    EXPECT_TRUE(Active(cell, "Content/Mask"));
}

TEST_F(StorePages, TapsBuyThroughTheFlowOfTheLayoutAndASoldOutItemOnlyToasts) {
    proto::StoreConfItem sold = Item("sold");
    sold.set_amountlimit(1);
    sold.set_visibleifoutofstock(true);
    Goods({"r", "sold", "b", "s"});
    Bought("g_sold", 1);
    Conf({StoreScreenTest::Page("R", "regular", "r", {Item("r"), sold}),
          StoreScreenTest::Page("B", "bundle", "b", {Item("b")}),
          StoreScreenTest::Page("S", "single", "s", {Item("s")})});
    Open();
    ASSERT_EQ(Pages().size(), 3u);
    EXPECT_TRUE(Active(Cell(1), "Content/Mask")) << "sold out";
    Click(Cell(0));
    Click(Page(1), "Items/Content/ButtonBuy");
    Click(Page(2), "Items/Content/ButtonBuy");
    // The regular page goes through BuyItemWithConfirm, while the bundle and single pages call
    // BuyItem directly.
    EXPECT_EQ(purchase->calls, (std::vector<std::string>{"BuyItemWithConfirm:r", "BuyItem:b", "BuyItem:s"}));
    // lastUi keeps the nodes of the latest call, here the tap on the single page; the controller
    // uses such nodes to update the cell after a buy.
    EXPECT_EQ(purchase->lastUi.at("mask").Get(), ui::FindObj(Page(2), "Items/Content/Mask"));
    EXPECT_EQ(purchase->lastUi.at("amount").Get(),
              ui::FindObj(Page(2), "Items/Content/ButtonBuy/Prices2/Count/Text"));

    purchase->calls.clear();
    // Cell 1 stays on the page although sold out, so the tap does reach it and only the toast
    // answers.
    Click(Cell(1));
    EXPECT_TRUE(purchase->calls.empty());
    ASSERT_FALSE(hooks.toast.shown.empty());
    EXPECT_EQ(hooks.toast.shown.back(), "<ID_STORE_ITEM_SOLD_OUT_TOAST>");
}

} // namespace
} // namespace skarn::test
