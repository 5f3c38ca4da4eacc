#pragma once
// The store and chest tests' fixture: the economy fixture with the server clock on the host's manual clock
// (a server week that began on W, today being its fourth day), the red-dot service, a signed-in test user for
// the preferences, and `redeemers` rows with icons and box contents.
#include <memory>
#include <string>
#include <vector>

#include "framework/net/http/ServerTimeService.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/time/Clock.h"
#include "protocol/login.pb.h"
#include "tests/game/economy/EconomyTestSupport.h"

namespace skarn::test {

struct BoxRow {
    std::string id;
    std::string effect;
};

class StoreFixture : public EconomyTest {
protected:
    static constexpr std::int64_t W = 1'767'225'600 - 3 * 86400;
    static constexpr std::int64_t DAY = 86400;

    StoreFixture() {
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [this] { return DeviceNow(); };
        time = gm().AddService(std::move(st));
        SetServerNow(W + 3 * DAY + 3600);
        gm().AddModel(std::make_unique<NotificationModel>());
        dots = gm().AddService(std::make_unique<NotificationCountService>());
        auto user = std::make_unique<UserModel>();
        user->Uid = "store-test-uid";
        gm().AddModel(std::move(user));
    }

    std::int64_t DeviceNow() {
        return (th().clock().UtcTicks() - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND;
    }
    // The server clock reads `t` now and runs on with the host's clock.
    void SetServerNow(std::int64_t t) {
        proto::SyncTimeRes res;
        res.set_servertime(t);
        res.set_clienttime(DeviceNow());
        res.set_beginningofweek(W);
        time->Reset(res);
    }
    std::int64_t Now() const { return time->CurrentTimestamp(); }

    // Redeemer rows: the economy's, icons for gold and diamonds, and `boxes` of type "box".
    static void FillRows(const std::vector<BoxRow>& boxes) {
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        r.row({{"id", Str("resource_gold")}, {"type", Str("resource")}, {"icon_small", Str("icon_gold")}});
        r.row({{"id", Str("resource_diamond")}, {"type", Str("resource")}, {"icon_small", Str("icon_gem")}});
        r.row({{"id", Str("tank_t1_bp")}, {"type", Str("tank_blueprint")}});
        for (const BoxRow& b : boxes)
            r.row({{"id", Str(b.id)}, {"type", Str("box")}, {"effect", Str(b.effect)}});
        const std::string rb = r.bytes();
        ASSERT_EQ(redeemers::Reset(std::string_view(rb)), 0);
    }

    orn::ServerTimeService* time = nullptr;
    NotificationCountService* dots = nullptr;
};

} // namespace skarn::test
