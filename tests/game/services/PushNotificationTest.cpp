// Push notifications: the service and its providers over the SDK recorder, and the reminder schedule on the
// host's manual clock with an injected server clock.
#include "game/services/PushNotificationService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/AppDef.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/services/LocLangService.h"
#include "game/services/LocalizationMgr.h"
#include "game/services/PushNotificationProvider_JPush.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/sdk/PushNotificationRecorder.h"

namespace skarn {
namespace {

using Type = PushNotificationService::PushNotificationProviderType;
using eng::sdk::PushNotificationRecorder;

// A loaded text asset as the resource manager hands it over.
class TextHandle : public orn::IAssetHandle {
public:
    explicit TextHandle(std::string text) : asset_(std::move(text)) {}
    const std::string& Name() const override { return name_; }
    // The interface hands out a mutable pointer from a const method, hence the cast.
    eng::Object* Asset() const override { return const_cast<orn::TextAsset*>(&asset_); }
    // The handle lives on the stack of LoadTexts, so counting references has no effect here. The
    // texts are still readable after it is gone.
    int RefCount() const override { return 1; }
    void AddRef() override {}
    void Release() override {}

private:
    std::string name_ = "festring.txt";
    orn::TextAsset asset_;
};

// Chest data as the reminders see it: registered as a model and read through the interface. Tests
// edit slots directly, and an empty optional stands for a slot without an end time.
class FakeChests : public orn::Model, public IChestUnlockTimes {
public:
    std::string ID() const override { return "FakeChests"; }
    int SlotCount() const override { return static_cast<int>(slots.size()); }
    // at() throws for an index past the end, so a caller that ignores SlotCount fails the test
    // instead of reading garbage.
    std::optional<std::int64_t> EndAt(int i) const override { return slots.at(i); }
    std::vector<std::optional<std::int64_t>> slots;
};

// The SDK knows a reminder only by a 32-bit hash of its text id, so expected ids have to go
// through the same function.
std::int32_t Hash(const std::string& id) {
    return orn::SysUtil::StringToHash(id);
}

class PushNotificationTest : public ::testing::Test {
protected:
    PushNotificationTest() {
        // Installed before the app starts, so whatever a service sends while starting is recorded
        // too.
        eng::sdk::PushNotifications::Install(recorder);
        StartApp();
        LoadTexts();
    }
    ~PushNotificationTest() override {
        // The app goes first while host and recorder still exist. Then the static language and
        // config state is reset, so the next test begins with defaults.
        orn::App::Destroy();
        LocalizationMgr::ResetForTest();
        AppDef::ResetDefaults();
    }

    // The game table in the current language (the default one).
    void LoadTexts() {
        auto* loc = orn::App::GameMgr().AddService(std::make_unique<LocLangService>());
        ASSERT_NE(loc, nullptr);
        // A small table with a key column and one language column. The two texts are the ones the
        // reminder tests expect to find in the SDK calls.
        TextHandle table("key|text.zh-Hans\nID_PUSH_NOTIFICATION_RETENTION|come back\n"
                         "ID_PUSH_NOTIFICATION_OPEN_CHEST|chest ready\n");
        loc->OnLoadLangFinish("festring.txt", &table, 0);
        ASSERT_TRUE(loc->IsReady());
    }

    // Separate from the constructor because the restart test starts the app a second time.
    void StartApp() {
        orn::App::AppConfig conf;
        conf.IsDebug = true;
        orn::App::Start(conf);
    }

    // Adding the service also starts its provider, which already makes SDK calls. Tests that count
    // calls therefore clear the recorder after this.
    PushNotificationService* Register(Type type = Type::JPush) {
        return orn::App::GameMgr().AddService(
            std::make_unique<PushNotificationService>(type, std::make_unique<PushNotificationEvents>()));
    }

    // Server time from `now`; chests registered as a model.
    void WithChestsAndTime() {
        auto time = std::make_unique<orn::ServerTimeService>();
        // The clock reads now at each call and does not follow the host's time. A test that lets
        // time pass has to move now itself if the server time matters.
        time->DeviceClock = [this] { return now; };
        orn::App::GameMgr().AddService(std::move(time));
        chests = orn::App::GameMgr().AddModel(std::make_unique<FakeChests>());
    }

    void EmitChestChanged() {
        orn::App::GameMgr().EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::CHEST_DATA_CHANGED)));
    }

    // Removals of one reminder id since the calls were last cleared.
    int Removals(const std::string& id) const {
        int n = 0;
        for (const auto& c : recorder->Calls("RemoveLocalNotification"))
            n += c.notificationId == Hash(id) ? 1 : 0;
        return n;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    eng::TestHost host;
    std::shared_ptr<PushNotificationRecorder> recorder = std::make_shared<PushNotificationRecorder>();
    // Server time in seconds, so an end of now + 2 means two seconds left.
    std::int64_t now = 1000000;
    FakeChests* chests = nullptr;
};

TEST_F(PushNotificationTest, RetentionRemindersAreRemovedThenAddedAgain) {
    PushNotificationService* svc = Register();
    ASSERT_NE(svc, nullptr);
    recorder->ClearCalls();
    host.ClearLines();
    svc->Events()->InitUserRetentionsNotifications();

    const auto calls = recorder->Calls();
    // All three removals come before the three additions, so the addition for id i sits at index 3
    // + i.
    ASSERT_EQ(calls.size(), 6u);
    const char* ids[] = {"pns_user_retention_1st", "pns_user_retention_2nd", "pns_user_retention_3rd"};
    // The first delay is 20 hours (20 * 3600 = 72000), and each later one adds a full day of 86400
    // seconds.
    const std::int32_t delays[] = {72000, 158400, 244800};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].method, "RemoveLocalNotification");
        EXPECT_EQ(calls[i].notificationId, Hash(ids[i]));
        const auto& add = calls[3 + i];
        EXPECT_EQ(add.method, "AddLocalNotification");
        EXPECT_EQ(add.notificationId, Hash(ids[i]));
        EXPECT_EQ(add.delaySeconds, delays[i]);
        EXPECT_EQ(add.text, "come back");
        EXPECT_EQ(add.text2, "");
        EXPECT_EQ(add.builderId, 0);
        EXPECT_TRUE(add.extras.empty());
    }
    const auto lines = host.Lines(eng::LogKind::Info);
    auto at = [&lines](const char* text) {
        return std::find_if(lines.begin(), lines.end(),
                            [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const auto rm = at("remove local notification");
    const auto add = at("add local notification");
    ASSERT_NE(rm, lines.end());
    ASSERT_NE(add, lines.end());
    // The log lines have to show the same order as the calls: removal before addition.
    EXPECT_LT(rm, add);

    // Again at the next log-in: still three scheduled, counted from now.
    svc->Events()->InitUserRetentionsNotifications();
    // The same ids are removed and added again, so the number stays at three instead of growing to
    // six.
    EXPECT_EQ(recorder->Scheduled().size(), 3u);
}

TEST_F(PushNotificationTest, ChestRemindersFollowTheSlotsEndTimes) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    // Slot 0 ends in 1 s, slot 1 in 2 s, slot 2 is empty, slot 3 ended; slot 4 is beyond the four followed.
    chests->slots = {now + 1, now + 2, std::nullopt, now - 10, now + 500};
    recorder->ClearCalls();
    svc->Events()->InitOpenChestNotifications(true);

    // Each of the four followed slots is withdrawn once, whether or not it gets a new reminder.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Removals(PushNotificationEvents::ChestId(i)), 1) << i;
    const auto adds = recorder->Calls("AddLocalNotification");
    // Only slot 1 qualifies. A reminder is withdrawn one second before its end, and for slot 0
    // with one second left that moment is already now.
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].notificationId, Hash("pns_chest_1"));
    EXPECT_EQ(adds[0].delaySeconds, 2);
    EXPECT_EQ(adds[0].text, "chest ready");
    // 2 s * 1000 - 1000 = 1000 ms until the withdrawal.
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(1), 1000);
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(0), std::nullopt);

    recorder->ClearCalls();
    // The timer is due at 1.0 s: nothing has happened at 0.9 s, and the removal is there at 1.1 s.
    host.StepFor(0.9);
    EXPECT_EQ(Removals("pns_chest_1"), 0);
    host.StepFor(0.2);
    EXPECT_EQ(Removals("pns_chest_1"), 1);
    EXPECT_FALSE(recorder->Find(Hash("pns_chest_1")));
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(1), std::nullopt);

    // Fewer slots than four: the missing ones are only removed.
    chests->slots = {now + 100};
    recorder->ClearCalls();
    // The event alone triggers a new pass, because turning the reminders on also subscribed to it.
    EmitChestChanged();
    EXPECT_EQ(recorder->Count("RemoveLocalNotification"), 4);
    EXPECT_EQ(recorder->Count("AddLocalNotification"), 1);
}

// Re-arming a slot cancels its earlier timer: the stale one would withdraw the newer reminder.
TEST_F(PushNotificationTest, ReArmingASlotCancelsItsOldTimer) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    // A coarser frame keeps the hundreds of simulated seconds short, and the checks below sit on
    // either side of the expected time.
    host.SetFrameDelta(0.25);
    const std::int64_t t0 = now;
    chests->slots = {t0 + 100};
    svc->Events()->InitOpenChestNotifications(true);
    host.StepFor(50.0);
    // Brings the server time in line with the 50 s the host has already run.
    now = t0 + 50;
    chests->slots = {t0 + 500};
    EmitChestChanged();
    recorder->ClearCalls();
    // 450 s are left, so 450 * 1000 - 1000 = 449000 ms.
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(0), 449000);

    // The first timer was due at 99 s. Had it survived, it would have removed the newer reminder
    // by now.
    host.StepFor(50.0); // 100 s from the start
    EXPECT_EQ(Removals("pns_chest_0"), 0);
    ASSERT_TRUE(recorder->Find(Hash("pns_chest_0")));
    EXPECT_EQ(recorder->Find(Hash("pns_chest_0"))->delaySeconds, 450);
    // The new timer is due at 50 + 449 = 499 s, so the removal must be missing at 498.5 s and
    // present at 499.25 s.
    host.StepFor(398.5); // 498.5 s
    EXPECT_EQ(Removals("pns_chest_0"), 0);
    host.StepFor(0.75); // 499.25 s
    EXPECT_EQ(Removals("pns_chest_0"), 1);
}

TEST_F(PushNotificationTest, LongDelaysDoNotOverflow) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    const std::int64_t thirtyDays = 30LL * 86400;
    const std::int64_t tenYears = 10LL * 365 * 86400;
    // Exactly ten years is still accepted as an end time.
    chests->slots = {now + thirtyDays, now + tenYears};
    recorder->ClearCalls();
    svc->Events()->InitOpenChestNotifications(true);
    // 2592000 s * 1000 - 1000 is above the 32-bit limit of 2147483647, so the milliseconds need 64
    // bits.
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(0), 2591999000LL);
    EXPECT_EQ(svc->Events()->ArmedRemovalMs(1), tenYears * 1000 - 1000);
    const auto adds = recorder->Calls("AddLocalNotification");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].delaySeconds, 2592000);
    EXPECT_EQ(adds[1].delaySeconds, tenYears);
    // An overflowed timer would have fired at once.
    host.StepFor(2.0);
    // The single removal is the one made while scheduling. A second one would mean that the timer
    // had fired.
    EXPECT_EQ(Removals("pns_chest_0"), 1);
    EXPECT_EQ(Removals("pns_chest_1"), 1);
    EXPECT_TRUE(svc->Events()->ArmedRemovalMs(0));
    EXPECT_EQ(recorder->Scheduled().size(), 2u);
}

// Ends that are markers or garbage ("never", far past, beyond ten years) get no reminder and a warning.
TEST_F(PushNotificationTest, ChestEndsOutsideTenYearsGetNoReminder) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    const std::int64_t tenYears = 10LL * 365 * 86400;
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // The two extreme values would overflow in a plain subtraction of now. The other two lie one
    // second outside the ten-year range on either side.
    for (std::int64_t end : {max, min, now + tenYears + 1, now - tenYears - 1}) {
        SCOPED_TRACE(end);
        host.ClearLines();
        chests->slots = {end, now + 100};
        recorder->ClearCalls();
        // Turning the reminders off first makes each round start from a clean schedule, with no
        // timer left from the round before.
        svc->Events()->InitOpenChestNotifications(false);
        svc->Events()->InitOpenChestNotifications(true);
        EXPECT_EQ(svc->Events()->ArmedRemovalMs(0), std::nullopt);
        // The bad slot does not disturb its neighbour: 100 * 1000 - 1000 = 99000 ms.
        EXPECT_EQ(svc->Events()->ArmedRemovalMs(1), 99000);
        const auto adds = recorder->Calls("AddLocalNotification");
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0].notificationId, Hash("pns_chest_1"));
        const auto warnings = host.Lines(eng::LogKind::Warning);
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& l) {
            return l.find("chest end time out of range:0,") != std::string::npos;
        }));
    }
    // Withdrawn only when due.
    recorder->ClearCalls();
    host.StepFor(2.0);
    // No timer was armed for the refused slot, so nothing is withdrawn as time passes.
    EXPECT_EQ(Removals("pns_chest_0"), 0);
}

TEST_F(PushNotificationTest, TurningChestRemindersOffRemovesAllAndStopsFollowing) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    PushNotificationEvents& ev = *svc->Events();
    const auto name = orn::GameGeneralEvents::CHEST_DATA_CHANGED;
    auto& bus = orn::App::GameMgr().EventMgr();
    chests->slots = {now + 10, now + 20};
    ev.InitOpenChestNotifications(true);
    // Turning the reminders on twice must not subscribe twice. Two handlers would add 4 reminders
    // per change instead of 2.
    ev.InitOpenChestNotifications(true);
    EXPECT_EQ(bus.HandlerCount(name), 1u);
    recorder->ClearCalls();
    EmitChestChanged();
    EXPECT_EQ(recorder->Count("AddLocalNotification"), 2); // once per change, not twice

    recorder->ClearCalls();
    // Turning off withdraws all four ids, including the two slots that do not exist, then drops
    // the subscription and the timers.
    ev.InitOpenChestNotifications(false);
    EXPECT_EQ(recorder->Count("RemoveLocalNotification"), 4);
    EXPECT_TRUE(recorder->Scheduled().empty());
    EXPECT_EQ(bus.HandlerCount(name), 0u);
    EXPECT_FALSE(ev.ArmedRemovalMs(0));
    recorder->ClearCalls();
    EmitChestChanged();
    // 25 s is past both former deadlines, which were at 9 s and 19 s.
    host.StepFor(25.0); // the cancelled timers stay silent
    EXPECT_TRUE(recorder->Calls().empty());
}

TEST_F(PushNotificationTest, WithoutChestModelOrServiceNothingBreaks) {
    // Events that belong to no service have nowhere to send reminders, so both calls have to
    // return quietly.
    PushNotificationEvents orphan;
    orphan.InitUserRetentionsNotifications();
    orphan.InitOpenChestNotifications(true);
    EXPECT_TRUE(recorder->Calls().empty());

    PushNotificationService* svc = Register();
    recorder->ClearCalls();
    // Without a chest model there are no end times to read. The four removals still go out, which
    // withdraws reminders left from earlier.
    svc->Events()->InitOpenChestNotifications(true);
    EXPECT_EQ(recorder->Count("RemoveLocalNotification"), 4);
    EXPECT_EQ(recorder->Count("AddLocalNotification"), 0);
}

// The service removed: its schedule unsubscribes and its timers never fire into it.
TEST_F(PushNotificationTest, RemovedServiceLeavesNoTimerOrHandler) {
    WithChestsAndTime();
    PushNotificationService* svc = Register();
    // The withdrawal would be due after 4 s, inside the 6 s stepped below.
    chests->slots = {now + 5};
    svc->Events()->InitOpenChestNotifications(true);
    // Removing the service destroys its events object, so a timer or handler left behind would
    // call into freed memory.
    orn::App::GameMgr().RemoveService("PushNotificationService");
    EXPECT_EQ(orn::App::GameMgr().EventMgr().HandlerCount(orn::GameGeneralEvents::CHEST_DATA_CHANGED), 0u);
    recorder->ClearCalls();
    host.StepFor(6.0);
    EmitChestChanged();
    EXPECT_TRUE(recorder->Calls().empty());
    // Nothing is cleared at shutdown: the device keeps the reminder.
    EXPECT_TRUE(recorder->Find(Hash("pns_chest_0")));
}

TEST_F(PushNotificationTest, NullProviderAcceptsEverythingAndReachesNothing) {
    // The value 7 names no provider and has to be treated like None.
    for (Type t : {Type::None, static_cast<Type>(7)}) {
        // Used without the game manager, so the test has to call OnStart and OnDestroy itself.
        PushNotificationService svc(t, std::make_unique<PushNotificationEvents>());
        svc.SetAlias("early"); // before OnStart: no provider yet
        svc.OnStart();
        ASSERT_NE(dynamic_cast<PushNotificationProvider_Null*>(svc.Provider()), nullptr);
        svc.SetTags({"a", "b"});
        svc.SetAlias("u1");
        svc.AddLocalNotification("x", "c", 5);
        svc.RemoveLocalNotification("x");
        svc.ClearLocalNotifications();
        svc.OnDestroy();
        // The null provider remembers the last alias and tags even though it forwards nothing. The
        // alias set before OnStart had no provider to go to.
        EXPECT_EQ(svc.Provider()->Alias(), "u1");
        EXPECT_EQ(svc.Provider()->Tags().size(), 2u);
    }
    EXPECT_TRUE(recorder->Calls().empty());
    EXPECT_EQ(eng::SceneObject::Find("/jpush"), nullptr);
}

TEST_F(PushNotificationTest, CreatedByProviderNumber) {
    for (int n : {0, 1, 2}) {
        // The number is kept as the provider type even when it has no SDK provider behind it: 2 is
        // reported as 2, but only 1 gives the JPush one.
        auto svc = PushNotificationService::Create(n);
        EXPECT_EQ(static_cast<int>(svc->ProviderType()), n);
        ASSERT_NE(svc->Events(), nullptr);
        svc->OnStart();
        EXPECT_EQ(dynamic_cast<PushNotificationProvider_JPush*>(svc->Provider()) != nullptr, n == 1) << n;
    }
}

TEST_F(PushNotificationTest, SdkProviderStartsTheBindingOnItsOwnObject) {
    // Set before the service is registered, because the provider passes this flag to the SDK as it
    // starts.
    AppDef::IsDebug = true;
    PushNotificationService* svc = Register(Type::JPush);
    ASSERT_NE(dynamic_cast<PushNotificationProvider_JPush*>(svc->Provider()), nullptr);
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "start jpush for android"));
    eng::SceneObject* obj = eng::SceneObject::Find("/jpush");
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(obj->GetComponent<eng::sdk::PushNotificationsCallback>(), nullptr);
    // The object sits in the persistent scene, so loading another scene does not take the callback
    // target away.
    EXPECT_EQ(obj->scene(), &host.host().PersistentScene());
    auto calls = recorder->Calls();
    // Debug mode is switched before Init, and Init receives the name of the object that carries
    // the callback component.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "SetDebug");
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[1].method, "Init");
    EXPECT_EQ(calls[1].text, "jpush");
    EXPECT_EQ(calls[1].text2, "");

    // Started again (a second service, after a restart of the game flow): the object is reused.
    AppDef::IsDebug = false;
    recorder->ClearCalls();
    // Starting again repeats the two SDK calls but must find the existing object. A second
    // callback component would handle each SDK message twice.
    svc->Provider()->OnStart();
    EXPECT_EQ(eng::SceneObject::Find("/jpush"), obj);
    EXPECT_EQ(obj->GetComponents<eng::sdk::PushNotificationsCallback>().size(), 1u);
    calls = recorder->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].flag);
}

TEST_F(PushNotificationTest, SdkProviderForwardsTagsAliasAndNotifications) {
    PushNotificationService* svc = Register(Type::JPush);
    struct Case {
        std::vector<std::string> tags;
        std::string text;
    };
    // Tags are joined with commas and empty ones are kept: a, an empty tag and c become a,,c.
    const Case cases[] = {{{}, ""}, {{"a"}, "a"}, {{"a", "b"}, "a,b"}, {{"a", "", "c"}, "a,,c"}};
    for (const auto& c : cases) {
        recorder->ClearCalls();
        svc->SetTags(c.tags);
        const auto calls = recorder->Calls("SetTags");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        // The provider keeps the list as it was given, not the joined text.
        EXPECT_EQ(svc->Provider()->Tags(), c.tags);
    }
    svc->SetAlias("user-42");
    EXPECT_EQ(recorder->Calls("SetAlias").at(0).text, "user-42");
    EXPECT_EQ(svc->Provider()->Alias(), "user-42");

    svc->AddLocalNotification("r1", "come back", 60);
    svc->AddLocalNotification("r1", "come back now", 30); // same id: replaced
    svc->AddLocalNotification("r2", "chest", 10);
    // Three additions but two reminders, because the second r1 replaced the first.
    ASSERT_EQ(recorder->Scheduled().size(), 2u);
    EXPECT_EQ(recorder->Find(Hash("r1"))->content, "come back now");
    svc->RemoveLocalNotification("r2");
    EXPECT_FALSE(recorder->Find(Hash("r2")));
    svc->ClearLocalNotifications();
    EXPECT_TRUE(recorder->Scheduled().empty());
    EXPECT_EQ(recorder->Count("ClearLocalNotifications"), 1);
}

// The device keeps scheduled reminders when the game stops and starts again.
TEST_F(PushNotificationTest, RecorderKeepsRemindersAcrossAnAppRestart) {
    PushNotificationService* svc = Register();
    svc->Events()->InitUserRetentionsNotifications();
    // Stopping the app destroys the service but not the recorder, which stands for the device
    // here. The service is not registered again, so the three reminders can only be the earlier
    // ones.
    orn::App::Destroy();
    StartApp();
    EXPECT_EQ(recorder->Scheduled().size(), 3u);
    EXPECT_EQ(recorder->Count("ClearLocalNotifications"), 0);
    EXPECT_GE(recorder->Calls().back().frame, 0);
}

// Runs without the fixture, which would have installed a recorder and created a host already.
TEST(PushNotificationBindingTest, NullWithoutInstallOrHost) {
    // Current gives back a usable null binding even with no host, so callers never need to test
    // for a missing one.
    EXPECT_NE(dynamic_cast<eng::sdk::NullPushNotifications*>(&eng::sdk::PushNotifications::Current()),
              nullptr);
    eng::TestHost host;
    EXPECT_NE(dynamic_cast<eng::sdk::NullPushNotifications*>(&eng::sdk::PushNotifications::Current()),
              nullptr);
    auto rec = std::make_shared<PushNotificationRecorder>();
    eng::sdk::PushNotifications::Install(rec);
    EXPECT_EQ(&eng::sdk::PushNotifications::Current(), rec.get());
    host.Step(2);
    eng::sdk::PushNotifications::Current().SetAlias("a");
    // The recorder stamps each call with the host's frame number at that moment.
    EXPECT_EQ(rec->Calls().at(0).frame, host.host().FrameCount());
    // Installing null brings the null binding back.
    eng::sdk::PushNotifications::Install(nullptr);
    EXPECT_NE(dynamic_cast<eng::sdk::NullPushNotifications*>(&eng::sdk::PushNotifications::Current()),
              nullptr);
}

} // namespace
} // namespace skarn
