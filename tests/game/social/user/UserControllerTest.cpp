// The user controller's order (level-ups, then trades), the gold-and-diamond exclusion and the country; the
// per-user keys of the cache over file prefs.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/social/user/UserCache.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/app/Prefs.h"
#include "protocol/item_store.pb.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/social/user/UserSinkDoubles.h"

namespace skarn {
namespace {

using test::FakeEconomy;
using test::FakeInventory;

// Runs the real controller beside two sink doubles that write into one journal, so the order of
// calls across both sinks can be compared as a single list.
class UserControllerTest : public orn::testing::CoreFixture {
protected:
    UserControllerTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::Start(orn::App::AppConfig{});
        gm().AddController(std::make_unique<FakeEconomy>(&journal));
        gm().AddController(std::make_unique<FakeInventory>(&journal));
        // The manager owns the controller, so this pointer is dead once the controller is removed
        // or the application destroyed.
        ctl = gm().AddController(std::make_unique<UserController>());
    }
    // This body runs before the members are destroyed, so the doubles are gone before the journal
    // they point to.
    ~UserControllerTest() override { orn::App::Destroy(); }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Counts the captured lines that end with the text, whatever stands before it. The length is
    // compared first because the unsigned subtraction would wrap on a shorter line. Earlier lines
    // stay in the count, so a test that provokes the same message twice expects 1 and then 2.
    int Count(const std::string& text) {
        int n = 0;
        for (const auto& l : th().Lines())
            n += l.text.size() >= text.size() &&
                 l.text.compare(l.text.size() - text.size(), text.size(), text) == 0;
        return n;
    }
    // Makes a property with one level-up to level 5 and one trade result for each inner list. An
    // empty inner list still adds a trade, only without changes, so {{gold}, {}} is seen by the
    // sink as "trades 2".
    static proto::BaseUserProperty Base(std::vector<std::vector<std::pair<const char*, int>>> trades) {
        proto::BaseUserProperty b;
        b.add_levelups()->set_level(5);
        for (const auto& t : trades) {
            proto::RedeemerTradeResult* tr = b.add_trades();
            for (const auto& [id, q] : t) {
                proto::Redeemer* r = tr->add_afterchange();
                r->set_id(id);
                r->set_quantity(q);
            }
        }
        return b;
    }

public:
    // Public because a test body is a class derived from the fixture, and a derived class may not
    // form &UserControllerTest::OnFlag to a protected member.
    void OnFlag(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* body = g ? std::any_cast<std::string>(&g->body) : nullptr;
        journal.push_back("flag " + (body ? *body : std::string("<none>")));
    }

protected:
    std::vector<std::string> journal;
    UserController* ctl = nullptr;
};

TEST_F(UserControllerTest, LevelUpsComeBeforeTrades) {
    ASSERT_EQ(UserController::Instance(), ctl);
    const proto::BaseUserProperty b = Base({{{"resource_gold", 1}}, {}});
    UserController::OnRefreshBaseProperty(&b);
    EXPECT_EQ(journal, (std::vector<std::string>{"levelup 5", "trades 2"}));
    journal.clear();
    // A null property reaches neither sink.
    UserController::OnRefreshBaseProperty(nullptr);
    EXPECT_TRUE(journal.empty());
}

// In the mixed case the two trades arrive as one inventory line: gold and diamonds are dropped,
// and box_1, given as 1 and then as 0, keeps the later 0. With nothing but gold and diamonds the
// inventory is still called, with an empty list; with no trades at all it is not called.
TEST_F(UserControllerTest, GoldAndDiamondsStayOutOfTheExclusiveUpdate) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<const char*, int>>> trades;
        std::vector<std::string> expected;
    } cases[] = {
        {"mixed",
         {{{"resource_gold", 100}, {"box_1", 1}},
          {{"resource_diamond", 3}, {"box_1", 0}, {"resource_xp", 40}}},
         {"levelup 5", "inventory box_1=0 resource_xp=40"}},
        {"only gold and diamonds",
         {{{"resource_gold", 100}, {"resource_diamond", 3}}},
         {"levelup 5", "inventory"}},
        {"no trades", {}, {"levelup 5"}},
    };
    for (const auto& c : cases) {
        journal.clear();
        const proto::BaseUserProperty b = Base(c.trades);
        ctl->UpdateUserPropertyExceptGoldAndDiamond(&b);
        EXPECT_EQ(journal, c.expected) << c.name;
    }
}

// Each missing sink is logged once and the call returns normally; the missing economy does not
// keep the inventory from being tried.
TEST_F(UserControllerTest, WithoutTheSinksTheCallerGoesOn) {
    gm().RemoveController("EconomyController");
    gm().RemoveController("InventoryController");
    const proto::BaseUserProperty b = Base({{{"resource_gold", 1}}});
    ctl->UpdateBaseUserProperty(&b);
    EXPECT_EQ(Count("no EconomyController"), 1);
    EXPECT_EQ(Count("no InventoryController"), 1);
    gm().RemoveController("UserController");
    // The static entry is used here because ctl no longer points to a live controller.
    UserController::OnRefreshBaseProperty(&b);
    EXPECT_EQ(Count("no UserController"), 1);
}

// Without a user model, or with an empty uid, the key comes back unprefixed and a line is logged,
// which makes two lines by the second check. Once the uid is "1001" the key becomes
// "1001:store_item_hash" and the count stays at 2.
TEST_F(UserControllerTest, CacheKeysArePrefixedWithTheUid) {
    EXPECT_EQ(UserCache::Prefix("store_item_hash"), "store_item_hash");
    EXPECT_EQ(Count("Cannot get uid"), 1);
    auto* user = gm().AddModel(std::make_unique<UserModel>());
    ASSERT_NE(user, nullptr);
    user->Uid = "";
    EXPECT_EQ(UserCache::Prefix("store_item_hash"), "store_item_hash");
    EXPECT_EQ(Count("Cannot get uid"), 2);
    user->Uid = "1001";
    EXPECT_EQ(UserCache::Prefix("store_item_hash"), "1001:store_item_hash");
    UserCache::SetString("store_item_hash", "abc");
    EXPECT_TRUE(UserCache::HasKey("store_item_hash"));
    EXPECT_EQ(eng::Prefs::GetString("1001:store_item_hash"), "abc");
    EXPECT_FALSE(eng::Prefs::HasKey("store_item_hash"));
    user->Uid = "1002";
    EXPECT_FALSE(UserCache::HasKey("store_item_hash"));
    EXPECT_EQ(UserCache::GetString("store_item_hash", "none"), "none");
    EXPECT_EQ(Count("Cannot get uid"), 2);
    // The prefs are kept in files, so the keys are removed here and not left behind for another
    // test.
    eng::Prefs::DeleteAll();
}

TEST_F(UserControllerTest, EveryCacheOperationFollowsThePrefixAndSurvivesANewHost) {
    auto* user = gm().AddModel(std::make_unique<UserModel>());
    user->Uid = "42";
    UserCache::SetInt("FRIEND_LIKE_COST_IGNORE_CONFIRM", 1);
    UserCache::SetFloat("zoom", 1.5f);
    EXPECT_EQ(eng::Prefs::GetInt("42:FRIEND_LIKE_COST_IGNORE_CONFIRM"), 1);
    EXPECT_EQ(eng::Prefs::GetFloat("42:zoom"), 1.5f);
    EXPECT_FALSE(eng::Prefs::HasKey("FRIEND_LIKE_COST_IGNORE_CONFIRM"));

    // Another account on the device sees none of them.
    user->Uid = "43";
    // A key that this account lacks reads as 0 unless the caller passes a fallback, although 42
    // has 1 stored under the same name.
    EXPECT_EQ(UserCache::GetInt("FRIEND_LIKE_COST_IGNORE_CONFIRM"), 0);
    EXPECT_EQ(UserCache::GetInt("FRIEND_LIKE_COST_IGNORE_CONFIRM", 7), 7);
    EXPECT_EQ(UserCache::GetFloat("zoom"), 0.0f);
    EXPECT_EQ(UserCache::GetFloat("zoom", 2.5f), 2.5f);
    EXPECT_FALSE(UserCache::HasKey("zoom"));
    UserCache::DeleteKey("zoom"); // not this account's: the other one keeps it
    EXPECT_TRUE(eng::Prefs::HasKey("42:zoom"));

    user->Uid = "42";
    // Saving comes before the restart, since the checks after it are about values that outlive the
    // host.
    UserCache::Save();
    th().Restart();
    EXPECT_EQ(UserCache::GetInt("FRIEND_LIKE_COST_IGNORE_CONFIRM"), 1);
    EXPECT_EQ(UserCache::GetFloat("zoom"), 1.5f);
    EXPECT_TRUE(UserCache::HasKey("zoom"));
    UserCache::DeleteKey("zoom");
    EXPECT_FALSE(UserCache::HasKey("zoom"));
    // The fallback of -1 differs from the stored 1.5 and from the plain default of 0, so it shows
    // that the key is really gone.
    EXPECT_EQ(UserCache::GetFloat("zoom", -1.0f), -1.0f);
    EXPECT_EQ(UserCache::GetInt("FRIEND_LIKE_COST_IGNORE_CONFIRM"), 1);
    EXPECT_EQ(Count("Cannot get uid"), 0);
}

TEST_F(UserControllerTest, SetUserLocationRaisesTheFlagEventOnlyOnAChange) {
    // In a test body `this` has the type of the generated test class; the cast makes the object
    // and the member pointer name the same class.
    gm().EventMgr().RegisterHandler(
        orn::GameGeneralEvents::USER_PROFILE_FLAG_CHANGED,
        orn::EventMgr::EventHandler(static_cast<UserControllerTest*>(this), &UserControllerTest::OnFlag));
    // With no model to hold the country the call only logs; the journal below has no entry for it.
    ctl->SetUserLocation("CN");
    EXPECT_EQ(Count("no UserModel"), 1);
    auto* user = gm().AddModel(std::make_unique<UserModel>());
    // Five calls give three events. The first "" counts as a change because the flag starts as
    // none; the second "" and the second "CN" repeat the value already held.
    for (const char* loc : {"", "", "CN", "CN", "JP"})
        ctl->SetUserLocation(loc);
    EXPECT_EQ(user->Flag(), "JP");
    EXPECT_EQ(journal, (std::vector<std::string>{"flag ", "flag CN", "flag JP"}));
}

} // namespace
} // namespace skarn
