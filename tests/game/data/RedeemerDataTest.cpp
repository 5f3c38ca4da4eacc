// Redeemer records: construction from protocol entries, table-backed Config and Type, list parsing.
#include <gtest/gtest.h>

#include <limits>

#include "game/data/RedeemerData.h"
#include "protocol/item_store.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using St = RedeemerData::RedeemerStatus;

TableValue Str(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}

class RedeemerDataTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(redeemers::Reset(Span(W::fromSchema("redeemers")
                                            .row({{"id", Str("resource_gold")}, {"type", Str("resource")}})
                                            .row({{"id", Str("tank_t1")}, {"type", Str("tank")}})
                                            .bytes())),
                  0);
    }
};

proto::Redeemer P(const std::string& id, int q, int ctx) {
    proto::Redeemer p;
    p.set_id(id);
    p.set_quantity(q);
    p.set_context(ctx);
    return p;
}

TEST_F(RedeemerDataTest, BuiltFromProtocolEntries) {
    struct Case {
        int context;
        St status;
    } cases[] = {{0, St::Ok}, {1, St::ReachDailyLimit}, {2, St::ReachTotalLimit}};
    for (const auto& c : cases) {
        const proto::Redeemer p = P("resource_gold", -7, c.context);
        RedeemerData r(&p);
        EXPECT_EQ(r.ID, "resource_gold");
        EXPECT_EQ(r.Quantity, -7);
        EXPECT_EQ(r.Status, c.status) << c.context;
    }
    RedeemerData fromNull(static_cast<const proto::Redeemer*>(nullptr));
    EXPECT_EQ(fromNull.ID, "");
    EXPECT_EQ(fromNull.Quantity, 0);
    EXPECT_EQ(fromNull.Status, St::Ok);

    RedeemerData kept("tank_t1", 3);
    kept.Status = St::ReachDailyLimit;
    kept.SetData(nullptr);
    EXPECT_EQ(kept.ID, "tank_t1");
    EXPECT_EQ(kept.Quantity, 3);
    EXPECT_EQ(kept.Status, St::ReachDailyLimit);
}

TEST_F(RedeemerDataTest, ConfigAndTypeFollowTheTable) {
    struct Case {
        const char* id;
        const char* type;
        bool known;
    } cases[] = {{"resource_gold", "resource", true}, {"tank_t1", "tank", true}, {"nope", "", false}};
    for (const auto& c : cases) {
        RedeemerData r(c.id, 1);
        EXPECT_EQ(r.Config() != nullptr, c.known) << c.id;
        EXPECT_EQ(r.Type(), c.type) << c.id;
    }
    EXPECT_GE(Count("unknown redeemers id:nope"), 1);
}

TEST_F(RedeemerDataTest, ParsedListsKeepOrderAndStatus) {
    EXPECT_TRUE(RedeemerDataHelper::ParseRedeemerDataList(nullptr).empty());
    proto::SCRedeemerUpdate msg;
    *msg.add_redeemers() = P("tank_t1", 1, 0);
    *msg.add_redeemers() = P("resource_gold", 50, 2);
    *msg.add_redeemers() = P("tank_t1", 2, 1);
    const RedeemerDataList list = RedeemerDataHelper::ParseRedeemerDataList(&msg.redeemers());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->ID, "tank_t1");
    EXPECT_EQ(list[1]->ID, "resource_gold");
    EXPECT_EQ(list[1]->Quantity, 50);
    EXPECT_EQ(list[1]->Status, St::ReachTotalLimit);
    EXPECT_EQ(list[2]->Quantity, 2);
    EXPECT_NE(list[0], list[2]);
}

// Merged trades: per id in first-seen order, one side each, sums saturated to int32; null for no trades.
TEST_F(RedeemerDataTest, TradesMergePerIdInFirstSeenOrder) {
    ProtoTradeList trades;
    auto* a = trades.Add();
    *a->add_redeemresult() = P("resource_gold", 10, 0);
    *a->add_spendresult() = P("resource_diamond", 6, 0);
    auto* b = trades.Add();
    *b->add_redeemresult() = P("tank_t1", 1, 0);
    *b->add_redeemresult() = P("resource_gold", 5, 0);
    *b->add_spendresult() = P("resource_diamond", 2, 0);
    auto* c = trades.Add();
    *c->add_redeemresult() = P("big", std::numeric_limits<std::int32_t>::max(), 0);
    *c->add_redeemresult() = P("big", 1, 0);
    *c->add_redeemresult() = P("low", std::numeric_limits<std::int32_t>::min(), 0);
    *c->add_redeemresult() = P("low", -1, 0);
    auto describe = [](const std::unique_ptr<ProtoRedeemerList>& l) {
        std::string out;
        for (const auto& r : *l)
            out += r.id() + "=" + std::to_string(r.quantity()) + " ";
        return out;
    };
    auto obtained = RedeemerDataHelper::MergeObtainedRedeemers(&trades);
    ASSERT_NE(obtained, nullptr);
    EXPECT_EQ(describe(obtained), "resource_gold=15 tank_t1=1 big=2147483647 low=-2147483648 ");
    auto spent = RedeemerDataHelper::MergeSpentRedeemers(&trades);
    ASSERT_NE(spent, nullptr);
    EXPECT_EQ(describe(spent), "resource_diamond=8 ");
    EXPECT_EQ(RedeemerDataHelper::MergeObtainedRedeemers(nullptr), nullptr);
    ProtoTradeList none;
    EXPECT_EQ(RedeemerDataHelper::MergeSpentRedeemers(&none), nullptr);
    // Trades with nothing on the side asked give an empty list, not none.
    trades.Clear();
    trades.Add()->add_redeemresult()->set_id("resource_gold");
    auto noSpend = RedeemerDataHelper::MergeSpentRedeemers(&trades);
    ASSERT_NE(noSpend, nullptr);
    EXPECT_TRUE(noSpend->empty());
}

} // namespace
} // namespace skarn::test
