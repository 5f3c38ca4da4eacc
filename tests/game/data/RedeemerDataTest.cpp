// Redeemer records: construction from protocol entries, table-backed Config and Type, list parsing.
#include <gtest/gtest.h>

#include <limits>

#include "game/data/RedeemerData.h"
#include "protocol/item_store.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/data/DataTestSupport.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using St = RedeemerData::RedeemerStatus;

// Picks the alternative by position, so no conversion can choose another one. If the order of
// alternatives in TableValue changes, this index has to follow.
TableValue Str(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}

// Gives each test a redeemers table with two known ids, resource_gold and tank_t1. Other ids used
// below, such as big, g or box_1, are absent from it on purpose or by indifference: building,
// parsing and merging records work without a table row.
class RedeemerDataTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Reset answers 0 when the table bytes were read; asserting it stops a test here instead
        // of letting the lookups fail later for an unclear reason.
        ASSERT_EQ(redeemers::Reset(Span(W::fromSchema("redeemers")
                                            .row({{"id", Str("resource_gold")}, {"type", Str("resource")}})
                                            .row({{"id", Str("tank_t1")}, {"type", Str("tank")}})
                                            .bytes())),
                  0);
    }
};

// Leaves the type unset; tests that look at the type build their entries with Trades instead.
proto::Redeemer P(const std::string& id, int q, int ctx) {
    proto::Redeemer p;
    p.set_id(id);
    p.set_quantity(q);
    p.set_context(ctx);
    return p;
}

TEST_F(RedeemerDataTest, BuiltFromProtocolEntries) {
    // The entry's context number decides the status: 0 is Ok, 1 the daily limit and 2 the total
    // limit. The negative quantity shows that amounts are taken over without clamping to zero.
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
    // The cast is needed to choose among the pointer overloads. A null entry gives a default
    // record here, whereas SetData with null, below, leaves an existing record untouched, status
    // included.
    RedeemerData fromNull(static_cast<const proto::Redeemer*>(nullptr));
    EXPECT_EQ(fromNull.ID, "");
    EXPECT_EQ(fromNull.Quantity, 0);
    EXPECT_EQ(fromNull.Status, St::Ok);

    RedeemerData kept("tank_t1", 3);
    kept.Status = St::ReachDailyLimit;
    kept.SetData(static_cast<const proto::Redeemer*>(nullptr));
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
    // At least one, not exactly one, because Config and Type are both asked for the unknown id and
    // each may log it.
    EXPECT_GE(Count("unknown redeemers id:nope"), 1);
}

TEST_F(RedeemerDataTest, ParsedListsKeepOrderAndStatus) {
    // A null list is accepted and gives an empty result, so callers need no check of their own.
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
    // Parsing does not merge: the two tank_t1 entries stay separate records, with their own
    // quantity and status.
    EXPECT_NE(list[0], list[2]);
}

TEST_F(RedeemerDataTest, TranslatorCloneAndSameness) {
    // A translator carries an id and a quantity but no status, so SetData from one puts the status
    // back to Ok even on a record that had reached a limit. Null changes nothing, which is why set
    // still holds "a" afterwards.
    const RedeemerDataTranslator t{"a", 3};
    RedeemerData fromT(&t);
    EXPECT_EQ(fromT.ID, "a");
    EXPECT_EQ(fromT.Quantity, 3);
    EXPECT_EQ(fromT.Status, St::Ok);
    RedeemerData set("x", 9);
    set.Status = St::ReachTotalLimit;
    set.SetData(&t);
    EXPECT_EQ(set.Status, St::Ok);
    set.SetData(static_cast<const RedeemerDataTranslator*>(nullptr));
    EXPECT_EQ(set.ID, "a");

    RedeemerData limited("resource_gold", 7);
    limited.Status = St::ReachDailyLimit;
    // Clone makes a new record from id and quantity and does not carry the status over: the daily
    // limit on the source becomes Ok on the copy. Cloning null gives null.
    RedeemerDataPtr c = RedeemerData::Clone(&limited);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c.get(), &limited);
    EXPECT_EQ(c->ID, "resource_gold");
    EXPECT_EQ(c->Quantity, 7);
    EXPECT_EQ(c->Status, St::Ok);
    EXPECT_EQ(RedeemerData::Clone(static_cast<const RedeemerData*>(nullptr)), nullptr);

    EXPECT_TRUE(c->IsSame(&limited)); // status ignored
    // Sameness needs a record to compare with, an equal quantity and an id equal to the letter: 7
    // against 8 fails, and so does resource_Gold against resource_gold.
    EXPECT_FALSE(c->IsSame(nullptr));
    RedeemerData other("resource_gold", 8);
    EXPECT_FALSE(c->IsSame(&other));
    RedeemerData otherId("resource_Gold", 7);
    EXPECT_FALSE(c->IsSame(&otherId));
}

TEST_F(RedeemerDataTest, JsonArraysParseSafely) {
    // A fault inside one element costs only that field: with a numeric id the quantity 2 is still
    // read, and a null element becomes a default record, so positions are kept. A text that is
    // malformed, or whose root is an object, gives an empty list and one log line, while an empty
    // text and null give an empty list silently. Quantities outside int32 are clamped: 4294967396
    // is 2^32 + 100, so plain narrowing would have turned it into a believable 100.
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> records;
        const char* log; // a message expected once, or null
    } cases[] = {
        {"", {}, nullptr},
        {"null", {}, nullptr},
        {"[]", {}, nullptr},
        {R"([{"id":"g","q":5},null])", {{"g", 5}, {"", 0}}, nullptr},
        {R"([{"q":"x"}])", {{"", 0}}, "redeemer json type mismatch: q"},
        {R"([{"id":7,"q":2}])", {{"", 2}}, "redeemer json type mismatch: id"},
        {R"([{"id":"big","q":4294967396}])",
         {{"big", 2147483647}},
         "redeemer quantity saturated:big 4294967396"},
        {R"([{"id":"low","q":-4294967396}])",
         {{"low", -2147483647 - 1}},
         "redeemer quantity saturated:low -4294967396"},
        {"[{", {}, "parse redeemer json failed:[{"},
        {R"({"id":"g"})", {}, R"(parse redeemer json failed:{"id":"g"})"},
    };
    for (const auto& c : cases) {
        // The log checks below count messages per case, so lines from the previous case must go
        // first.
        th.ClearLines();
        RedeemerDataList list;
        EXPECT_NO_THROW(list = RedeemerDataHelper::ParseRedeemerDataArray(c.text)) << c.text;
        ASSERT_EQ(list.size(), c.records.size()) << c.text;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->ID, c.records[i].first) << c.text;
            EXPECT_EQ(list[i]->Quantity, c.records[i].second) << c.text;
            EXPECT_EQ(list[i]->Status, St::Ok) << c.text;
        }
        if (c.log != nullptr) EXPECT_EQ(Count(c.log), 1) << c.text;
        // Cases that name no message must log nothing at all, not merely no parse error.
        if (c.log == nullptr) EXPECT_TRUE(Messages().empty()) << c.text;
    }
    // The error quotes at most 64 bytes of the text.
    th.ClearLines();
    // 101 bytes that are not valid JSON; the message keeps the bracket and the first 63 letters.
    const std::string longText = "[" + std::string(100, 'x');
    EXPECT_TRUE(RedeemerDataHelper::ParseRedeemerDataArray(longText).empty());
    EXPECT_EQ(Count("parse redeemer json failed:" + longText.substr(0, 64)), 1);
}

TEST_F(RedeemerDataTest, JsonObjectParse) {
    // An object without fields is a valid record with defaults, unlike the texts below, which give
    // no record at all.
    RedeemerDataPtr empty = RedeemerDataHelper::ParseRedeemerData("{}");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ID, "");
    EXPECT_EQ(empty->Quantity, 0);
    RedeemerDataPtr one = RedeemerDataHelper::ParseRedeemerData(R"({"id":"resource_gold","q":-4,"x":1})");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->ID, "resource_gold");
    EXPECT_EQ(one->Quantity, -4);
    // A single record needs an object as its root, so an array or a bare number is turned down
    // like a broken text. The count after the loop allows one logged failure for the whole test,
    // so at least four of these five are refused silently.
    for (const char* none : {"[]", "", "null", "{\"id\"", "3"})
        EXPECT_EQ(RedeemerDataHelper::ParseRedeemerData(none), nullptr) << none;
    EXPECT_EQ(CountContaining("parse redeemer json failed:"), 1);
}

// Merged trades: per id in first-seen order, one side each, sums saturated to int32; null for no trades.
TEST_F(RedeemerDataTest, TradesMergePerIdInFirstSeenOrder) {
    // resource_gold comes first because the first trade names it, and its 10 and 5 from two trades
    // add up to 15 in that place. Spent diamonds add up on their own, 6 + 2 = 8.
    ProtoTradeList trades;
    auto* a = trades.Add();
    *a->add_redeemresult() = P("resource_gold", 10, 0);
    *a->add_spendresult() = P("resource_diamond", 6, 0);
    auto* b = trades.Add();
    *b->add_redeemresult() = P("tank_t1", 1, 0);
    *b->add_redeemresult() = P("resource_gold", 5, 0);
    *b->add_spendresult() = P("resource_diamond", 2, 0);
    // One step past each end of int32: 2147483647 + 1 and -2147483648 - 1 must stay at the limit
    // and not wrap to the other sign.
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
    // A list with no trades is treated like a null one, so a caller can tell "no trades" from
    // "trades with nothing on this side", which comes next.
    ProtoTradeList none;
    EXPECT_EQ(RedeemerDataHelper::MergeSpentRedeemers(&none), nullptr);
    // Trades with nothing on the side asked give an empty list, not none.
    trades.Clear();
    trades.Add()->add_redeemresult()->set_id("resource_gold");
    auto noSpend = RedeemerDataHelper::MergeSpentRedeemers(&trades);
    ASSERT_NE(noSpend, nullptr);
    EXPECT_TRUE(noSpend->empty());
}

// One protocol entry in short form for the merge table below; ctx may be left out and is then 0.
struct Entry {
    const char* id;
    int q;
    int ctx = 0;
};
// One trade with its three lists, which Trades copies to the redeem result, spend result and
// after-change side in this order.
struct Trade {
    const char* source;
    std::vector<Entry> redeem, spend, after;
};

// Builds the protocol trades for a case. Each type is derived from its id, so the test can check
// that a merged entry carries the right type without spelling it out per case.
ProtoTradeList Trades(const std::vector<Trade>& ts) {
    ProtoTradeList out;
    for (const Trade& t : ts) {
        proto::RedeemerTradeResult* r = out.Add();
        r->set_source(t.source);
        auto fill = [](auto* list, const std::vector<Entry>& es) {
            for (const Entry& e : es) {
                proto::Redeemer* p = list->Add();
                p->set_id(e.id);
                p->set_type(std::string("type_") + e.id);
                p->set_quantity(e.q);
                p->set_context(e.ctx);
            }
        };
        fill(r->mutable_redeemresult(), t.redeem);
        fill(r->mutable_spendresult(), t.spend);
        fill(r->mutable_afterchange(), t.after);
    }
    return out;
}

// Writes each entry as id=quantity/context in list order. A null list becomes "none" and an empty
// one an empty text, so a single string comparison covers order, values and the difference between
// the two.
std::string Describe(const std::unique_ptr<ProtoRedeemerList>& l) {
    if (l == nullptr) return "none";
    std::string out;
    for (const auto& r : *l)
        out += r.id() + "=" + std::to_string(r.quantity()) + "/" + std::to_string(r.context()) + " ";
    return out;
}

TEST_F(RedeemerDataTest, MergeRulesOverTradeLists) {
    using H = RedeemerDataHelper;
    // Lets one table of cases drive all four merge functions. The excluded source is fixed to
    // "unlock_tank", so cases for Excluding have to use that name.
    enum Op { Obtained, Excluding, Spent, After };
    auto run = [](Op op, const ProtoTradeList* t) {
        switch (op) {
        case Obtained:
            return H::MergeObtainedRedeemers(t);
        case Excluding:
            return H::MergeObtainedRedeemersWithExclude(t, "unlock_tank");
        case Spent:
            return H::MergeSpentRedeemers(t);
        case After:
            return H::MergeAfterChangeRedeemers(t);
        }
        // Reached for no listed value; it gives the lambda a result on the path after the switch.
        return std::unique_ptr<ProtoRedeemerList>();
    };
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    // Obtained and spent amounts are summed per id: gold 100 and 50 around diamonds give 150,
    // still in first place. After-change amounts are balances, so the last one replaces the
    // earlier: 500 then 450 gives 450, and a final 0 or negative value stays in the list.
    // Excluding skips every entry of a matching trade, so its tank_t1 and 9 gold leave no trace. A
    // nonzero context is reported and comes out as 0.
    struct Case {
        const char* name;
        Op op;
        std::vector<Trade> trades;
        const char* merged;
        int contextWarnings = 0;
        const char* saturated = nullptr;
    } cases[] = {
        {"gold summed around diamonds",
         Obtained,
         {{"a", {{"resource_gold", 100}, {"resource_diamond", 3}}, {}, {}},
          {"b", {{"resource_gold", 50}}, {}, {}}},
         "resource_gold=150/0 resource_diamond=3/0 "},
        {"excluded source leaves no id",
         Excluding,
         {{"unlock_tank", {{"tank_t1", 1}, {"resource_gold", 9}}, {}, {}},
          {"box", {{"resource_xp", 4}}, {}, {}}},
         "resource_xp=4/0 "},
        {"other sources still merge without exclusion",
         Obtained,
         {{"unlock_tank", {{"tank_t1", 1}}, {}, {}}, {"box", {{"resource_xp", 4}}, {}, {}}},
         "tank_t1=1/0 resource_xp=4/0 "},
        {"no trades", Obtained, {}, "none"},
        {"one trade with empty lists", After, {{"a", {}, {}, {}}}, ""},
        {"contexts 1 then 0", Obtained, {{"a", {{"g", 1, 1}, {"g", 2, 0}}, {}, {}}}, "g=3/0 ", 1},
        {"spent side only",
         Spent,
         {{"a", {{"g", 1}}, {{"g", 20}}, {}}, {"b", {}, {{"g", 5}}, {}}},
         "g=25/0 "},
        {"after-change: the last value wins",
         After,
         {{"a", {}, {}, {{"resource_gold", 500}}}, {"b", {}, {}, {{"resource_gold", 450}}}},
         "resource_gold=450/0 "},
        {"after-change: a box bought then opened",
         After,
         {{"buy", {}, {}, {{"box_1", 1}}}, {"open", {}, {}, {{"box_1", 0}}}},
         "box_1=0/0 "},
        {"after-change: negative kept",
         After,
         {{"a", {}, {}, {{"g", -5}}}, {"b", {}, {}, {{"g", -3}}}},
         "g=-3/0 "},
        {"sum saturates high",
         Obtained,
         {{"a", {{"g", kMax}}, {}, {}}, {"b", {{"g", 2}}, {}, {}}},
         "g=2147483647/0 ",
         0,
         "redeemer quantity saturated:g 2147483649"},
        {"sum saturates low",
         Spent,
         {{"a", {}, {{"g", -kMax - 1}}, {}}, {"b", {}, {{"g", -1}}, {}}},
         "g=-2147483648/0 ",
         0,
         "redeemer quantity saturated:g -2147483649"},
    };
    for (const auto& c : cases) {
        // Warnings are counted per case, so those of the previous case must not remain.
        th.ClearLines();
        const ProtoTradeList trades = Trades(c.trades);
        const ProtoTradeList before = trades;
        auto merged = run(c.op, &trades);
        EXPECT_EQ(Describe(merged), c.merged) << c.name;
        EXPECT_EQ(Count("can not parse context"), c.contextWarnings) << c.name;
        // The message names the sum before clamping, as in 2147483647 + 2 = 2147483649, so the
        // addition has to be done in a type wider than int32.
        if (c.saturated != nullptr) EXPECT_EQ(Count(c.saturated), 1) << c.name;
        if (c.saturated == nullptr) EXPECT_EQ(CountContaining("saturated"), 0) << c.name;
        // Inputs untouched, types carried from the last entry.
        EXPECT_EQ(trades.size(), before.size()) << c.name;
        // The case without trades gives a null result, which must not be walked.
        if (merged != nullptr)
            for (const auto& r : *merged)
                EXPECT_EQ(r.type(), "type_" + r.id()) << c.name;
    }
    EXPECT_EQ(H::MergeAfterChangeRedeemers(nullptr), nullptr);
    EXPECT_EQ(H::MergeObtainedRedeemersWithExclude(nullptr, "x"), nullptr);
}

} // namespace
} // namespace skarn::test
