// The store layout and goods catalogue: availability windows, purchase limits, price buttons, box contents,
// the lists other screens ask for, and the new-items badge with its end-of-day timer.
#include "game/economy/StoreModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/res/metadata/Metadata.h"
#include "framework/ui/text/Localization.h"
#include "game/economy/IapModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/social/user/UserCache.h"
#include "protocol/login.pb.h"
#include "tests/game/economy/StoreTestSupport.h"

namespace skarn::test {
namespace {

// Checks the store model: what is on sale or sold out, which price is shown and charged, what a
// box holds, and when the new-items badge lights. Small builders make items, purchase logs and
// pages, which tests hand to the model through Rebuild, UpdateUserLogs or the log-in data. Items
// point to goods by id, and both the logs and the goods catalogue are looked up by that id. Time
// comes from the server clock of the fixture, which drives the sale windows, the daily limits and
// the end-of-day timer.
proto::StoreConfItem Item(const std::string& id, const std::string& timeType = "") {
    proto::StoreConfItem i;
    i.set_id(id);
    i.set_goodsid("g_" + id);
    i.set_timetype(timeType);
    return i;
}

// The item id is the same for every log, because the model files logs by good.
proto::StoreUserLog Log(const std::string& goods, std::int32_t count, std::int64_t ts) {
    proto::StoreUserLog l;
    l.set_itemid("item");
    l.set_goodsid(goods);
    l.set_count(count);
    l.set_ts(ts);
    return l;
}

void AddRedeemer(google::protobuf::RepeatedPtrField<proto::Redeemer>* list, const std::string& id,
                 std::int32_t q) {
    proto::Redeemer* r = list->Add();
    r->set_id(id);
    r->set_quantity(q);
}

class StoreModelTest : public StoreFixture {
protected:
    StoreModelTest() { store = gm().AddModel(std::make_unique<StoreModel>()); }

    // A configuration of one page per list of items; the page's `Enabled` as given.
    static proto::StoreConf
    Conf(const std::vector<std::pair<bool, std::vector<proto::StoreConfItem>>>& pages) {
        proto::StoreConf c;
        int n = 0;
        for (const auto& [enabled, items] : pages) {
            proto::StoreConfPage* p = c.add_pages();
            p->set_name("page" + std::to_string(n));
            // The counter steps here, after both names have used it, so page0 goes with link0.
            p->set_linkname("link" + std::to_string(n++));
            p->set_enabled(enabled);
            for (const auto& i : items)
                *p->add_items() = i;
        }
        return c;
    }
    std::int32_t Dot() { return dots->GetNotificationCount(GameNotificationIDs::STORE); }

    StoreModel* store = nullptr;
};

TEST_F(StoreModelTest, AvailabilityFollowsTheTimeWindowAndTheDayOfWeek) {
    const std::int64_t now = Now();
    const int today = time->GetDayOfWeek();
    // A fixed window includes its first second and excludes its last: begin = now is on sale, end
    // = now is not, and an end of 0 means no end. A daily item looks only at its list of days, so
    // an empty list is never on sale. With another type or none the window is ignored, even one
    // that starts in 100 seconds.
    struct Case {
        const char* name;
        std::string type;
        std::int64_t begin, end;
        std::vector<int> days;
        bool onSale;
    } cases[] = {
        {"fixed begins now", "fixed", now, 0, {}, true},
        {"fixed begins later", "fixed", now + 1, 0, {}, false},
        {"fixed ends now", "fixed", now - 100, now, {}, false},
        {"fixed ends later", "fixed", now - 100, now + 1, {}, true},
        {"daily today", "daily", 0, 0, {(today + 3) % 7, today}, true},
        {"daily other day", "daily", 0, 0, {(today + 1) % 7}, false},
        {"daily no days", "daily", 0, 0, {}, false},
        {"no type", "", now + 100, now + 200, {}, true},
        {"other type", "weekly", now + 100, now + 200, {}, true},
    };
    for (const Case& c : cases) {
        proto::StoreConfItem i = Item("x", c.type);
        i.set_timelimitbegin(c.begin);
        i.set_timelimitend(c.end);
        for (int d : c.days)
            i.add_dayofweek(d);
        EXPECT_EQ(store->IsItemAvailable(&i), c.onSale) << c.name;
    }
    EXPECT_FALSE(store->IsItemAvailable(nullptr));
}

TEST_F(StoreModelTest, SoldOutCountsPurchasesPerGoodAndADailyCountStartsAgain) {
    const std::int64_t today = time->GetBeginningOfDay();
    // A limit counts only when above zero, and count >= limit is sold out: 3 of 3 is, 1 of 3 is
    // not. For a daily item a log from before the start of the server day no longer counts; today
    // - 1 is the last second of yesterday, while today itself already belongs to the new day.
    struct Case {
        const char* name;
        std::string type;
        std::int32_t limit, count;
        std::int64_t ts;
        bool soldOut;
        std::int32_t countAfter;
    } cases[] = {
        {"no limit", "", 0, 9, today, false, 9},
        {"negative limit", "", -1, 9, today, false, 9},
        {"daily bought yesterday", "daily", 1, 1, today - 1, false, 0},
        {"daily bought today", "daily", 1, 1, today, true, 1},
        {"limit reached", "", 3, 3, today - DAY, true, 3},
        {"limit not reached", "", 3, 1, today, false, 1},
    };
    for (const Case& c : cases) {
        proto::StoreConfItem i = Item("x", c.type);
        i.set_amountlimit(c.limit);
        // Every row reuses the same good, so this also relies on a new log replacing the old one
        // rather than adding to it.
        store->UpdateUserLogs(Log(i.goodsid(), c.count, c.ts));
        EXPECT_EQ(store->IsItemSoldOut(&i), c.soldOut) << c.name;
        // The sold-out check writes to the log: the stale daily purchase is stored back with a
        // count of 0, while in the other rows the count stays.
        EXPECT_EQ(store->GetUserLogs().at(i.goodsid()).count(), c.countAfter) << c.name;
    }

    proto::StoreConfItem noLog = Item("fresh");
    noLog.set_amountlimit(1);
    // A good that was never bought has no log and counts as zero purchases.
    EXPECT_FALSE(store->IsItemSoldOut(&noLog));

    // Two items selling one good share its log.
    proto::StoreConfItem a = Item("a");
    proto::StoreConfItem b = Item("b");
    a.set_goodsid("shared");
    b.set_goodsid("shared");
    a.set_amountlimit(2);
    b.set_amountlimit(2);
    // The log names the good, not either item, so two purchases use up the limit of 2 for both.
    store->UpdateUserLogs(Log("shared", 2, Now()));
    EXPECT_TRUE(store->IsItemSoldOut(&a));
    EXPECT_TRUE(store->IsItemSoldOut(&b));
}

TEST_F(StoreModelTest, AmountTextShowsWhatIsLeftOrSoldOut) {
    proto::StoreConfItem i = Item("x");
    i.set_amountlimit(3);
    store->UpdateUserLogs(Log(i.goodsid(), 3, Now()));
    EXPECT_EQ(store->GetPriceButtonAmount(&i), orn::Localization::GetLocString("ID_STORE_ITEM_SOLD_OUT"));
    store->UpdateUserLogs(Log(i.goodsid(), 1, Now()));
    // The text is the amount left over the limit: 3 - 1 = 2. Without a log the full limit is left,
    // as the last check shows.
    EXPECT_EQ(store->GetPriceButtonAmount(&i), "2/3");
    proto::StoreConfItem fresh = Item("y");
    fresh.set_amountlimit(5);
    EXPECT_EQ(store->GetPriceButtonAmount(&fresh), "5/5");
}

TEST_F(StoreModelTest, PriceMapsComeFromTheProductOrTheRedeemerLists) {
    FillRows({});
    auto* iap = gm().AddModel(std::make_unique<IapModel>());
    proto::Products ps;
    proto::Product* p = ps.add_list();
    p->set_id("gem_pack");
    p->set_title("com.skarn.gems.4.99");
    iap->Rebuild(ps);

    proto::StoreConfItem noProduct = Item("iap0");
    noProduct.set_pricetype("IAP");
    // An IAP item without a product has no price at all, so the caller gets an empty result and
    // not a blank text.
    EXPECT_FALSE(store->GetPriceButtonPrice(&noProduct));
    EXPECT_FALSE(store->GetPriceButtonSalePrice(&noProduct));
    EXPECT_EQ(store->GetItemPrice(&noProduct), nullptr);

    proto::StoreConfItem iapItem = noProduct;
    iapItem.set_priceproduct("gem_pack");
    // A product price is ready-made text from the title's last two parts and carries no icon.
    EXPECT_EQ(store->GetPriceButtonPrice(&iapItem), (StorePrice{"4.99", ""}));

    proto::StoreConfItem both = Item("r");
    both.set_pricetype("redeemer");
    AddRedeemer(both.mutable_priceredeemer(), "resource_gold", 500);
    AddRedeemer(both.mutable_priceredeemer(), "resource_diamond", 9);
    AddRedeemer(both.mutable_salepriceredeemer(), "resource_diamond", 40);
    // Two price redeemers are set but the button shows only the first; the 9 diamonds do not
    // appear.
    EXPECT_EQ(store->GetPriceButtonPrice(&both), (StorePrice{"500", "icon_gold"}));
    EXPECT_EQ(store->GetPriceButtonSalePrice(&both), (StorePrice{"40", "icon_gem"}));
    const RedeemerDataPtr charged = store->GetItemPrice(&both);
    ASSERT_NE(charged, nullptr);
    // What is charged is the sale price when there is one, 40 diamonds here in place of 500 gold.
    // Once the sale list is cleared the normal price applies again.
    EXPECT_EQ(charged->ID, "resource_diamond");
    EXPECT_EQ(charged->Quantity, 40);

    both.clear_salepriceredeemer();
    EXPECT_FALSE(store->GetPriceButtonSalePrice(&both));
    EXPECT_EQ(store->GetItemPrice(&both)->ID, "resource_gold");

    proto::StoreConfItem free = Item("f");
    free.set_pricetype("free");
    AddRedeemer(free.mutable_priceredeemer(), "resource_gold", 1);
    // The price type decides, not the data: the redeemer list is filled, but this type does not
    // read it.
    EXPECT_FALSE(store->GetPriceButtonPrice(&free));
    EXPECT_EQ(store->GetItemPrice(&free), nullptr);
}

TEST_F(StoreModelTest, BoxContentsSkipGoldGroupsAndGroupsThatNeverDrop) {
    // A group that pays out only gold. It is reported by GetGoldInBox and kept out of the item
    // list and the least count.
    const std::string gold =
        R"({"id":"g","chance":1,"min":1,"max":1,"items":[{"id":"gi","redeemerId":"resource_gold","min":100,"max":200,"weight":1}]})";
    FillRows({
        {"box_gold_only", "[" + gold + "]"},
        {"box_mixed",
         "[" + gold +
             R"(,{"id":"a","chance":0.5,"min":2,"max":3,"items":[{"id":"a1","redeemerId":"tank_t1_bp","min":1,"max":5,"weight":3},{"id":"a2","redeemerId":"tank_t1_bp","min":1,"max":2,"weight":0}]},)"
             R"({"id":"never","chance":0,"min":4,"max":4,"items":[{"id":"n1","redeemerId":"tank_t1_bp","min":1,"max":1,"weight":1}]},)"
             R"({"id":"empty","chance":1,"min":0,"max":0,"items":[{"id":"e1","redeemerId":"tank_t1_bp","min":1,"max":1,"weight":1}]},)"
             R"({"id":"b","chance":1,"min":1,"max":1,"items":[{"id":"b1","redeemerId":"resource_diamond","min":0,"max":0,"weight":1},{"id":"b2","redeemerId":"resource_diamond","min":5,"max":9,"weight":2}]}])"},
        {"box_malformed", "[{\"id\":"},
        {"box_object", R"({"id":"g"})"},
    });
    // In box_mixed, group a gives a1 (a2 has weight 0), the group with chance 0 and the one with
    // max 0 are dropped, and b gives b2 (b1 yields 0 at most). The least count adds the minimums
    // of the groups that remain, 2 + 1 = 3, although a has only a 0.5 chance.
    struct Case {
        const char* id;
        std::optional<std::string> goldItem;
        std::vector<std::string> items;
        std::int32_t least;
        int errors;
    } cases[] = {
        {"box_gold_only", "gi", {}, 0, 0},      {"box_mixed", "gi", {"a1", "b2"}, 3, 0},
        {"tank_t1_bp", std::nullopt, {}, 0, 0}, {"box_malformed", std::nullopt, {}, 0, 1},
        {"box_object", std::nullopt, {}, 0, 1},
    };
    for (const Case& c : cases) {
        th().ClearLines();
        const RedeemerData box(c.id, 1);
        // The log is checked right after this first look, before the two calls further down parse
        // the same box again and add their own error lines.
        const std::optional<BoxItem> g = StoreModel::GetGoldInBox(&box);
        // One error line per look at a malformed box.
        EXPECT_EQ(CountContaining("parse box effect failed"), c.errors) << c.id;
        EXPECT_EQ(g ? std::optional<std::string>(g->id) : std::nullopt, c.goldItem) << c.id;
        std::vector<std::string> ids;
        for (const BoxItem& i : StoreModel::GetBoxItemsInBox(&box))
            ids.push_back(i.id);
        EXPECT_EQ(ids, c.items) << c.id;
        EXPECT_EQ(StoreModel::GetMinRedeemerCountInBox(&box), c.least) << c.id;
    }
    EXPECT_EQ(StoreModel::GetBoxItemsInBox(nullptr).size(), 0u);
}

TEST_F(StoreModelTest, ListsKeepPageAndItemOrderAndSkipUnknownGoods) {
    FillRows({{"box_1", "[]"}});
    // Before the first configuration the lists are empty and pages count as disabled, so callers
    // need no check of their own.
    EXPECT_TRUE(store->GetItemsPromotionInHome().empty());
    EXPECT_TRUE(store->GetItemsContainsBox().empty());
    EXPECT_FALSE(store->IsPageEnabled("link0"));

    auto* goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
    proto::StoreGoodsList list;
    auto good = [&](const std::string& id, const std::string& redeemer) {
        proto::StoreGoods* g = list.add_list();
        g->set_id(id);
        AddRedeemer(g->mutable_redeemers(), redeemer, 1);
    };
    good("g_p1", "box_1");
    good("g_p3", "resource_gold");
    good("g_p4", "box_1");
    goods->Rebuild(list);

    std::vector<proto::StoreConfItem> first = {Item("p1"), Item("p2"), Item("p3")};
    // These items go on a disabled page. They still appear in both lists: p4 through its promotion
    // flag and its box, p5 through the good it shares with p1.
    std::vector<proto::StoreConfItem> second = {Item("p4"), Item("p5")};
    first[0].set_promotioninhome(true);
    first[2].set_promotioninhome(true);
    second[0].set_promotioninhome(true);
    second[1].set_goodsid("g_p1"); // sells a box too
    store->Rebuild(Conf({{true, first}, {false, second}}));

    auto ids = [](const std::vector<const proto::StoreConfItem*>& items) {
        std::vector<std::string> out;
        for (const auto* i : items)
            out.push_back(i->id());
        return out;
    };
    EXPECT_EQ(ids(store->GetItemsPromotionInHome()), (std::vector<std::string>{"p1", "p3", "p4"}));
    // p2's good is not in the catalogue; p3's holds no box.
    EXPECT_EQ(ids(store->GetItemsContainsBox()), (std::vector<std::string>{"p1", "p4", "p5"}));
    EXPECT_TRUE(store->IsPageEnabled("link0"));
    // Pages are found by link name, and an unknown link gives the same answer as a disabled page.
    EXPECT_FALSE(store->IsPageEnabled("link1"));
    EXPECT_FALSE(store->IsPageEnabled("nothing"));
    ASSERT_NE(store->GetItemByID("p5"), nullptr);
    EXPECT_EQ(store->GetItemByID("p5")->goodsid(), "g_p1");
    EXPECT_EQ(store->GetItemByID("nope"), nullptr);
    // The catalogue lookup returns null for an unknown good, which is why p2 can be skipped above.
    EXPECT_EQ(goods->GetItem("g_p3")->redeemers(0).id(), "resource_gold");
    EXPECT_EQ(goods->GetItem("g_none"), nullptr);
}

TEST_F(StoreModelTest, BadgeLightsUntilSavedAndAgainWhenADailyItemGoesOnSale) {
    // Mid-second, as on a device: the timer's whole-second delay then ends after midnight.
    th().clock().AdvanceSeconds(0.5);
    // Ten whole seconds before the server day ends, on the day before the daily item goes on sale.
    SetServerNow(W + 4 * DAY - 10);
    const int today = time->GetDayOfWeek();
    proto::StoreConfItem tomorrow = Item("c", "daily");
    tomorrow.add_dayofweek((today + 1) % 7);
    store->Rebuild(Conf({{true, {Item("a")}}, {false, {Item("b"), tomorrow}}}));
    // Disabled pages count; the daily item is not on sale yet.
    EXPECT_EQ(store->GenerateHash(), "d8160c9b3dc20d4e931aeb4f45262155");
    // Lit because the hash of the items on sale differs from the last saved one, and nothing has
    // been saved yet.
    EXPECT_EQ(Dot(), 1);

    store->SaveHash();
    EXPECT_EQ(UserCache::GetString(StoreModel::HASH_KEY), "d8160c9b3dc20d4e931aeb4f45262155");
    EXPECT_EQ(store->GetLastHash(), "d8160c9b3dc20d4e931aeb4f45262155");
    // The dot is compared against the saved hash again here, and it goes out now that both are
    // equal.
    store->RefreshNotificationCount();
    EXPECT_EQ(Dot(), 0);

    // The end-of-day timer fires at midnight of the server day and lights the dot for the new item.
    const std::int64_t toMidnight = time->GetEndOfDay() - Now();
    // The delay is taken in whole seconds, 10 * 1000 = 10000 ms. With the clock half a second into
    // the second, midnight comes after 9.5 s and the timer after 10 s, so the new day has begun
    // when it looks.
    EXPECT_EQ(store->RefreshDelayMs(), toMidnight * 1000);
    ASSERT_EQ(toMidnight, 10);
    th().StepFor(9);
    EXPECT_EQ(Dot(), 0);
    // 9 + 1.5 = 10.5 s have now passed, so the timer has run. The daily item is on sale, the hash
    // no longer matches the saved one and the dot lights without a new configuration.
    th().StepFor(1.5);
    EXPECT_EQ(Dot(), 1);
}

TEST_F(StoreModelTest, EachRebuildLeavesOneTimerAndABadPayloadKeepsTheConfiguration) {
    store->InitMetadata();
    store->Rebuild(Conf({{true, {Item("a")}}}));
    // A copy of the timer handle, kept to see that the next rebuild stops this timer before
    // starting its own. Otherwise each update would leave one more timer running.
    const auto first = store->RefreshTimeout();
    store->Rebuild(Conf({{true, {Item("a"), Item("b")}}}));
    EXPECT_FALSE(first.IsRunning());
    EXPECT_TRUE(store->RefreshTimeout().IsRunning());
    store->SaveHash();
    // The badge is put out first, so a failed rebuild that lit it would show.
    store->RefreshNotificationCount();
    ASSERT_EQ(Dot(), 0);

    proto::MetadataInfoResp info;
    info.set_name("store");
    info.set_hash("h-bad");
    // The length is given explicitly so that exactly these three raw bytes are the payload; the
    // decode error below shows they are rejected.
    info.set_data(std::string("\x0a\xff\xff", 3));
    orn::Metadata bad("store", StoreModel::PERIOD, &info);
    th().ClearLines();
    const auto armed = store->RefreshTimeout();
    store->Rebuild(bad);
    EXPECT_EQ(Count("decode store failed"), 1);
    ASSERT_TRUE(store->GetConf());
    EXPECT_EQ(store->GetConf()->pages(0).items_size(), 2);
    EXPECT_EQ(Dot(), 0);
    EXPECT_TRUE(armed.IsRunning());
    // The same handle, still running: a payload that fails to decode returns before it touches the
    // configuration, the badge or the timer.
    EXPECT_TRUE(store->RefreshTimeout() == armed);

    // Removing the model clears its timer.
    gm().RemoveModel("StoreModel");
    // Without this the timer could fire for a model that is gone.
    EXPECT_FALSE(armed.IsRunning());
}

TEST_F(StoreModelTest, LoginLogsAreFiledByGood) {
    proto::AuthUserLoginResult data;
    // Put in first to tell the two log-in cases apart: data without logs keeps it, data with logs
    // replaces the whole map, so the size afterwards is 2 and not 3.
    store->UpdateUserLogs(Log("old", 1, 0));
    store->InitLoginData(data);
    EXPECT_EQ(store->GetUserLogs().count("old"), 1u); // no logs: nothing changes
    *data.mutable_storeuserlogs()->add_logs() = Log("g1", 2, 10);
    *data.mutable_storeuserlogs()->add_logs() = Log("g2", 1, 20);
    store->InitLoginData(data);
    ASSERT_EQ(store->GetUserLogs().size(), 2u);
    EXPECT_EQ(store->GetUserLogs().at("g1").count(), 2);
    EXPECT_EQ(store->GetUserLogs().at("g2").ts(), 20);
}

TEST_F(StoreModelTest, GoodsPayloadThatDoesNotDecodeKeepsTheCatalogue) {
    auto* goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
    proto::StoreGoodsList list;
    list.add_list()->set_id("g1");
    goods->Rebuild(list);
    proto::MetadataInfoResp info;
    info.set_name("store_goods");
    // Same rule as for the store layout: the payload is decoded before the held catalogue is
    // replaced, so g1 can still be found after the failure.
    info.set_data(std::string("\x0a\xff\xff", 3));
    orn::Metadata bad("store_goods", StoreGoodsModel::PERIOD, &info);
    goods->Rebuild(bad);
    EXPECT_NE(goods->GetItem("g1"), nullptr);
}

} // namespace
} // namespace skarn::test
