// The personal offers: validity against the server clock, pushes (flags, badge, the offer to select), the
// log-in data and removals.
#include "game/economy/OfferModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "protocol/login.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Checks how the offer model holds the list the server sends and decides which offers still run.
// The fixture starts an app whose server clock follows a field of the test, so offers age without
// waiting. Pushes and log-in data both replace the held list and the badge count, but the pop-up
// flags come from pushes alone. Reads filter out expired offers on the way and leave the held list
// as it is.
constexpr std::int64_t NOW = 1'767'225'600;

// Both times are in seconds; the last second of validity is createdAt + valid.
proto::UserOffer Offer(const std::string& id, std::int64_t createdAt, std::int32_t valid, bool home = false,
                       bool garage = false) {
    proto::UserOffer o;
    o.set_setid(id);
    o.set_createdat(createdAt);
    o.set_validduration(valid);
    o.set_popupinhome(home);
    o.set_popupingarage(garage);
    return o;
}

proto::SCUserOffers Push(const std::vector<proto::UserOffer>& offers) {
    proto::SCUserOffers m;
    for (const auto& o : offers)
        *m.add_offers() = o;
    return m;
}

std::vector<std::string> Ids(const OfferModel::OfferList& list) {
    std::vector<std::string> out;
    for (const auto& o : list)
        out.push_back(o.setid());
    return out;
}

class OfferModelTest : public orn::testing::CoreFixture {
protected:
    OfferModelTest() {
        orn::App::Start(orn::App::AppConfig{});
        auto st = std::make_unique<orn::ServerTimeService>();
        // The clock reads the fixture's field at call time, and the two equal timestamps leave no
        // offset, so assigning now moves the server time by the same amount.
        st->DeviceClock = [this] { return now; };
        st->ServerTimestamp = NOW;
        st->ClientTimestamp = NOW;
        orn::App::GameMgr().AddService(std::move(st));
        orn::App::GameMgr().AddModel(std::make_unique<NotificationModel>());
        counts = orn::App::GameMgr().AddService(std::make_unique<NotificationCountService>());
        model = orn::App::GameMgr().AddModel(std::make_unique<OfferModel>());
    }
    ~OfferModelTest() override { orn::App::Destroy(); }
    std::int32_t Badge() const { return counts->GetNotificationCount(GameNotificationIDs::OFFER); }

    std::int64_t now = NOW;
    // Both pointers are owned by the game manager and are gone after App::Destroy.
    NotificationCountService* counts = nullptr;
    OfferModel* model = nullptr;
};

TEST_F(OfferModelTest, AnOfferIsValidUntilItsEndSecondIncluded) {
    EXPECT_TRUE(model->GetOffers().empty()) << "no list held";
    EXPECT_FALSE(model->HasOffer());
    EXPECT_EQ(model->GetFirst(), nullptr);
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    // The rule is now <= created + duration: NOW - 100 + 100 equals NOW and is valid, NOW - 101 +
    // 100 is one second short. The two extreme rows would wrap in plain 64-bit addition; the sum
    // has to count as very late or very early instead. A creation time in the future does not make
    // an offer invalid.
    struct Case {
        const char* name;
        proto::UserOffer offer;
        std::int64_t now;
        bool valid;
    } cases[] = {
        {"created 100 s ago, valid 100 s", Offer("a", NOW - 100, 100), NOW, true},
        {"created 101 s ago, valid 100 s", Offer("a", NOW - 101, 100), NOW, false},
        {"duration 0 in its creation second", Offer("a", NOW, 0), NOW, true},
        {"duration 0 a second later", Offer("a", NOW - 1, 0), NOW, false},
        {"the sum past the top", Offer("a", MAX - 5, 100), NOW, true},
        {"negative duration past the bottom", Offer("a", MIN + 5, -100), NOW, false},
        {"created in the future", Offer("a", NOW + 50, 0), NOW, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferModel::IsValid(c.offer, c.now), c.valid) << c.name;

    model->OnUserOffers(
        Push({Offer("old", NOW - 101, 100), Offer("x", NOW - 100, 100), Offer("y", NOW, 3600)}));
    EXPECT_EQ(Ids(model->GetOffers()), (std::vector<std::string>{"x", "y"}));
    ASSERT_NE(model->GetFirst(), nullptr);
    EXPECT_EQ(model->GetFirst()->setid(), "x");
    // One second later x, whose end was exactly NOW, drops out of the reads while y still has 3599
    // seconds.
    now = NOW + 1;
    EXPECT_EQ(Ids(model->GetOffers()), (std::vector<std::string>{"y"}));
    EXPECT_EQ(model->Offers()->size(), 3u) << "expired offers stay held";
}

TEST_F(OfferModelTest, PushesSetFlagsOnlyOverAHeldListAndPickTheLastPopUp) {
    // Both flags are set on this offer, yet a first list raises neither, so the flag checks below
    // separate a first list from a replacement.
    model->OnUserOffers(Push({Offer("a", NOW, 10, true, true)}));
    EXPECT_FALSE(model->popupInHome) << "no list was held";
    EXPECT_FALSE(model->popupInGarage);
    EXPECT_EQ(model->activeIndex, 0);

    model->OnUserOffers(
        Push({Offer("n", NOW, 10), Offer("h", NOW, 10, true), Offer("g", NOW, 10, false, true)}));
    EXPECT_TRUE(model->popupInHome);
    EXPECT_TRUE(model->popupInGarage);
    // The last offer with either flag is selected: n has none, h is at 1, g is at 2.
    EXPECT_EQ(model->activeIndex, 2);

    // The flags are never cleared by a push; the badge counts held offers, expired ones included.
    model->OnUserOffers(Push({Offer("e", NOW - 500, 10), Offer("n", NOW, 10)}));
    EXPECT_TRUE(model->popupInHome);
    // No offer in this list asks for a pop-up, so the selection falls back to the first place,
    // even though that offer has expired.
    EXPECT_EQ(model->activeIndex, 0);
    EXPECT_EQ(Badge(), 2);
}

TEST_F(OfferModelTest, LogInDataSetsTheListAndBadgeButNotTheFlags) {
    proto::AuthUserLoginResult data;
    // A count that no list here would give, so an untouched badge can be told from one recomputed
    // as 0.
    counts->SetNotificationCount(GameNotificationIDs::OFFER, 9);
    model->InitLoginData(data);
    EXPECT_FALSE(model->Offers().has_value());
    EXPECT_EQ(Badge(), 9) << "no offers in the log-in data: nothing changes";
    *data.mutable_useroffers()->add_offers() = Offer("a", NOW, 10, true);
    *data.mutable_useroffers()->add_offers() = Offer("b", NOW - 99, 10, false, true);
    model->InitLoginData(data);
    EXPECT_EQ(model->Offers()->size(), 2u);
    EXPECT_EQ(Badge(), 2);
    EXPECT_FALSE(model->popupInHome);
    EXPECT_FALSE(model->popupInGarage);
}

// Traces the selection over [a, b, b], where it starts at 1 on the first b. Removing that b leaves
// [a, b] and 1 still fits; removing the next leaves [a] and it moves back to 0; removing a empties
// the list and gives -1. An unknown id, or no list at all, returns nothing.
TEST_F(OfferModelTest, RemovingKeepsTheOfferToSelectInsideTheList) {
    EXPECT_FALSE(model->RemoveOffer("a").has_value()) << "no list held";
    model->OnUserOffers(Push({}));
    model->OnUserOffers(Push({Offer("a", NOW, 10), Offer("b", NOW, 10, true), Offer("b", NOW, 10)}));
    EXPECT_EQ(model->activeIndex, 1);
    EXPECT_FALSE(model->RemoveOffer("zzz").has_value());
    const auto removed = model->RemoveOffer("b");
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->popupinhome()) << "the first with that id";
    EXPECT_EQ(model->activeIndex, 1);
    ASSERT_TRUE(model->RemoveOffer("b").has_value());
    EXPECT_EQ(model->activeIndex, 0);
    ASSERT_TRUE(model->RemoveOffer("a").has_value());
    EXPECT_EQ(model->activeIndex, -1);
    EXPECT_TRUE(model->Offers()->empty());
}

} // namespace
} // namespace skarn
