// The chest slots: storing a list, unlock starts and deletions, the unlock timer on the host's clock, the
// seams the reminders and the rank configuration reach it through, and the chest show hand-over.
#include "game/economy/ChestModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/ChestController.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/IChestUnlockTimes.h"
#include "protocol/car_chest.pb.h"
#include "tests/game/economy/StoreTestSupport.h"

namespace skarn::test {
namespace {

// Feeds hand-built server replies straight into a ChestModel and checks its slots, its change
// events and its unlock timer. Slot rows become a ChestUserDataRes in List, SetUserData takes that
// in, and ChangeCounter counts what the model then emits on the bus. Timer tests set end times
// relative to Now(), load the list, step the host and only then look at the statuses. The last
// test turns to ChestController and follows a SetChest call to the controller that implements
// IChestShow.
struct Slot {
    std::string id; // empty: an empty slot
    std::int32_t status = ChestData::Locked;
    std::int64_t endAt = 0;
};

proto::ChestUserDataRes List(const std::vector<Slot>& slots, std::int32_t watchAd = 0) {
    proto::ChestUserDataRes res;
    res.set_watchadcount(watchAd);
    for (const Slot& s : slots) {
        // The message is added before the id is looked at, so an empty slot still takes up its
        // index: {"a"}, {""}, {"c"} gives three entries, the middle one with no fields set.
        proto::Chest* c = res.add_chests();
        if (s.id.empty()) continue;
        c->set_chestid(s.id);
        c->mutable_box()->set_id("box_1");
        c->mutable_box()->set_quantity(1);
        c->set_duration(60);
        c->set_endat(s.endAt);
        c->set_status(s.status);
    }
    return res;
}

// Counts the chest change events on the game bus.
class ChangeCounter {
public:
    // The handler is built from this object's address, so the counter must stay where it is and
    // unregister with an equal handler before it dies. The bus has to outlive it.
    explicit ChangeCounter(orn::EventMgr& bus) : bus_(bus) {
        bus_.RegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED,
                             orn::EventMgr::EventHandler(this, &ChangeCounter::On));
    }
    ~ChangeCounter() {
        bus_.UnRegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED,
                               orn::EventMgr::EventHandler(this, &ChangeCounter::On));
    }
    void On(const orn::Event&) { ++count; }
    int count = 0;

private:
    orn::EventMgr& bus_;
};

class ChestModelTest : public StoreFixture {
protected:
    ChestModelTest() {
        // The manager owns the model and chests only borrows it, so the pointer is dead once a
        // test removes the model.
        chests = gm().AddModel(std::make_unique<ChestModel>());
        changes = std::make_unique<ChangeCounter>(gm().EventMgr());
    }
    ~ChestModelTest() override { changes.reset(); }

    // Writes an empty slot as "-", so one comparison checks both which chests are held and where
    // they sit.
    std::vector<std::string> Ids() const {
        std::vector<std::string> out;
        for (const auto& c : chests->ChestList())
            out.push_back(c ? c->ChestId : "-");
        return out;
    }
    // The index is bounds-checked, the entry is not: ask only for occupied slots, since an empty
    // one is a null pointer.
    const ChestData& At(std::size_t i) const { return *chests->ChestList().at(i); }

    ChestModel* chests = nullptr;
    std::unique_ptr<ChangeCounter> changes;
};

TEST_F(ChestModelTest, FullSlotsNeedTheFirstFourOccupied) {
    struct Case {
        std::vector<Slot> slots;
        bool full;
    } cases[] = {
        {{{"a"}, {"b"}, {"c"}}, false},
        {{{"a"}, {""}, {"c"}, {"d"}}, false},
        {{{"a"}, {"b"}, {"c"}, {"d"}}, true},
        {{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, true},
        {{{"a"}, {"b"}, {"c"}, {"d"}, {""}}, true},
        {{}, false},
    };
    // Four chests with a gap at the second slot are not full, while four followed by an empty
    // fifth are: what comes after the fourth slot has no say.
    for (const Case& c : cases) {
        const auto res = List(c.slots);
        chests->SetUserData(&res);
        EXPECT_EQ(chests->IsSoltFull(), c.full) << c.slots.size();
    }
}

// Newness goes by chest id against the list held before, not by slot. The first list has nothing
// to be compared with, so it marks nothing.
TEST_F(ChestModelTest, OnlyChestsNewToALaterListAreMarkedNew) {
    const auto first = List({{"a"}, {"b"}, {""}}, 2);
    chests->SetUserData(&first);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "b", "-"}));
    EXPECT_FALSE(At(0).IsNew);
    EXPECT_FALSE(At(1).IsNew);
    EXPECT_EQ(chests->WatchAdCount(), 2);
    EXPECT_EQ(changes->count, 1);

    // "b" moved to another slot; "c" is new.
    const auto second = List({{"b"}, {""}, {"c"}, {"a"}}, 3);
    chests->SetUserData(&second);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"b", "-", "c", "a"}));
    // "b" went from slot 1 to 0 and "a" from 0 to 3, and neither counts as new; only "c" was
    // absent before.
    EXPECT_FALSE(At(0).IsNew);
    EXPECT_TRUE(At(2).IsNew);
    EXPECT_FALSE(At(3).IsNew);
    EXPECT_EQ(chests->WatchAdCount(), 3);
    EXPECT_EQ(changes->count, 2);

    // A null reply leaves the slots as they were and emits nothing, so slot 0 still describes "b"
    // from the second list.
    chests->SetUserData(nullptr);
    EXPECT_EQ(changes->count, 2);
    EXPECT_EQ(At(0).Box.ID, "box_1");
    EXPECT_EQ(At(0).Duration, 60);
}

TEST_F(ChestModelTest, UnlockAndDeleteKeepTheOtherSlotsInPlace) {
    const auto list = List({{"a"}, {"b"}, {"c"}});
    chests->SetUserData(&list);
    // Loading the list emitted an event of its own, which must not be counted below.
    changes->count = 0;

    th().ClearLines();
    chests->UpdateChestEndTime(proto::UnlockChestRes());
    EXPECT_EQ(Count("chestData is null"), 1);
    EXPECT_EQ(changes->count, 0);

    proto::UnlockChestRes unknown;
    unknown.mutable_chestdata()->set_chestid("zz");
    unknown.mutable_chestdata()->set_status(ChestData::Unlocking);
    chests->UpdateChestEndTime(unknown);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(chests->IsAnyChestOpening());
    // An id that matches no slot changes nothing but still emits, so listeners cannot take the
    // event as proof of a change.
    EXPECT_EQ(changes->count, 1);

    proto::UnlockChestRes started;
    started.mutable_chestdata()->set_chestid("b");
    started.mutable_chestdata()->set_status(ChestData::Unlocking);
    started.mutable_chestdata()->set_endat(Now() + 600);
    chests->UpdateChestEndTime(started);
    EXPECT_EQ(At(1).Status, ChestData::Unlocking);
    EXPECT_EQ(At(1).EndAt, Now() + 600);
    EXPECT_TRUE(chests->IsAnyChestOpening());
    EXPECT_EQ(changes->count, 2);

    chests->DeleteChest("a");
    chests->DeleteChest("nope");
    // A deleted chest leaves an empty slot behind instead of moving the later ones up. The count
    // goes from 2 to 4 because deleting the unknown "nope" emits as well.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"-", "b", "c"}));
    EXPECT_EQ(changes->count, 4);

    // What the reminders read: the sent end time of an unlocking chest; none for an empty slot, nor for a
    // locked chest, whose end the server leaves at 0 (a reminder would take it for one long past).
    const IChestUnlockTimes* times = gm().GetModel<IChestUnlockTimes>();
    // The reminders ask for the interface and get the ChestModel itself, so they need not know its
    // class.
    ASSERT_EQ(times, chests);
    EXPECT_EQ(times->SlotCount(), 3);
    EXPECT_EQ(times->EndAt(0), std::nullopt);
    EXPECT_EQ(times->EndAt(1), Now() + 600);
    EXPECT_EQ(times->EndAt(2), std::nullopt);
    EXPECT_EQ(times->EndAt(7), std::nullopt);
    // This chest does carry an end time, 34,560,000 seconds back, so the empty answer below does
    // not come from a missing or zero end.
    const auto ready = List({{"r", ChestData::ReadyToOpen, Now() - 400 * 86400}});
    chests->SetUserData(&ready);
    EXPECT_EQ(times->EndAt(0), std::nullopt) << "unlocked long ago: nothing left to remind of";
}

TEST_F(ChestModelTest, UnknownStatusIsKeptAndAdCountsAreNotClamped) {
    const auto list = List({{"a", 9}});
    chests->SetUserData(&list);
    EXPECT_EQ(At(0).Status, 9);
    seams::ChestConfigSink()->SetChestConfig(3, 60);
    EXPECT_EQ(chests->WatchAdLimit(), 3);
    EXPECT_EQ(chests->SecPerHC(), 60);
    chests->UseWatchAdChance(5);
    // Five uses against a limit of 3 give 3 - 5 = -2; the count is not held at zero.
    EXPECT_EQ(chests->WatchAdChanceLeft(), -2);
    // In 32 bits the minimum less the maximum would wrap round to 1, so the check for a negative
    // result catches wrapped arithmetic.
    chests->SetChestConfig(std::numeric_limits<std::int32_t>::min(), 60);
    chests->UseWatchAdChance(std::numeric_limits<std::int32_t>::max());
    EXPECT_LT(chests->WatchAdChanceLeft(), 0);
}

TEST_F(ChestModelTest, AChestWhoseEndHasPassedIsReadyOnTheNextFrame) {
    const auto list = List({{"a", ChestData::Unlocking, Now() - 5}, {"b"}});
    chests->SetUserData(&list);
    // The end lies five seconds back, yet the delay is 0 and not -5000.
    EXPECT_EQ(chests->TimerDelayMs(), 0);
    EXPECT_TRUE(chests->Timer().IsRunning());
    // Loading an overdue chest does not change its status; the timer's firing does, and it emits
    // the one event counted below.
    EXPECT_EQ(At(0).Status, ChestData::Unlocking);
    changes->count = 0;
    th().Step(2);
    EXPECT_EQ(At(0).Status, ChestData::ReadyToOpen);
    // "b" has an end time of 0, which is also past, but a locked chest is not a candidate for
    // ready.
    EXPECT_EQ(At(1).Status, ChestData::Locked);
    EXPECT_EQ(changes->count, 1);
}

TEST_F(ChestModelTest, TheEarlierChestIsMarkedFirstThenTheTimerIsArmedForTheOther) {
    // The later chest is listed first, so a delay of 1000 ms can only come from picking the
    // earliest end, not the first slot.
    const auto list =
        List({{"late", ChestData::Unlocking, Now() + 10}, {"early", ChestData::Unlocking, Now() + 1}});
    chests->SetUserData(&list);
    EXPECT_EQ(chests->TimerDelayMs(), 1000);
    // Server time has whole seconds: a firing a frame early finds nothing due and re-arms for the rest.
    th().StepFor(2.1);
    EXPECT_EQ(At(1).Status, ChestData::ReadyToOpen);
    EXPECT_EQ(At(0).Status, ChestData::Unlocking);
    EXPECT_TRUE(chests->Timer().IsRunning());
    // About 2.1 of the 10 seconds are gone, leaving roughly 7.9; whole-second server time makes
    // the armed delay land a little to either side.
    EXPECT_GE(chests->TimerDelayMs(), 7000);
    EXPECT_LE(chests->TimerDelayMs(), 9000);
    th().StepFor(9);
    EXPECT_EQ(At(0).Status, ChestData::ReadyToOpen);
    // With no unlocking chest left, the model lets go of its timer.
    EXPECT_FALSE(chests->Timer());
}

TEST_F(ChestModelTest, OpeningTheLastUnlockingChestLeavesATimerThatFiresOnceForNothing) {
    const auto list = List({{"a", ChestData::Unlocking, Now() + 1}, {"b"}});
    chests->SetUserData(&list);
    // A copy of the handle, so this very timer can still be asked about after the deletion.
    const auto armed = chests->Timer();
    chests->DeleteChest("a");
    EXPECT_TRUE(armed.IsRunning());
    changes->count = 0;
    th().StepFor(2.5);
    // Deleting the chest did not cancel the timer. It fires, finds nothing unlocking, emits
    // nothing and is not armed again.
    EXPECT_EQ(changes->count, 0);
    EXPECT_FALSE(chests->Timer());
    EXPECT_EQ(At(1).Status, ChestData::Locked);
}

TEST_F(ChestModelTest, AThirtyDayUnlockArmsAClampedDelayAndDoesNotSpin) {
    const auto list = List({{"a", ChestData::Unlocking, Now() + 30 * DAY}});
    chests->SetUserData(&list);
    // Thirty days are 2,592,000,000 ms, above the 32-bit maximum of 2,147,483,647. Unclamped, the
    // value would wrap to a negative delay and the timer could fire frame after frame.
    EXPECT_EQ(chests->TimerDelayMs(), std::numeric_limits<std::int32_t>::max());
    changes->count = 0;
    th().Step(1000);
    EXPECT_EQ(changes->count, 0);
    EXPECT_TRUE(chests->Timer().IsRunning());
    EXPECT_EQ(At(0).Status, ChestData::Unlocking);

    // A firing before the end re-arms for what remains.
    chests->UpdateChestStatus();
    EXPECT_EQ(changes->count, 0);
    EXPECT_TRUE(chests->Timer().IsRunning());
    // The clamp covers nearly 25 days, and more than that still remains, so the new delay is the
    // maximum again.
    EXPECT_EQ(chests->TimerDelayMs(), std::numeric_limits<std::int32_t>::max());

    // An end time far in the past or future never overflows.
    const auto extreme = List({{"x", ChestData::Unlocking, std::numeric_limits<std::int64_t>::min()},
                               {"y", ChestData::Unlocking, std::numeric_limits<std::int64_t>::max()}});
    chests->SetUserData(&extreme);
    // Taking the current time from the smallest end would overflow, and so would turning the
    // largest into milliseconds. "x" is the earliest and long past, hence 0.
    EXPECT_EQ(chests->TimerDelayMs(), 0);
}

TEST_F(ChestModelTest, RemovingTheModelStopsItsTimerAndItsSubscription) {
    const auto list = List({{"a", ChestData::Unlocking, Now() + 1}});
    chests->SetUserData(&list);
    // The handle is copied because the model, and chests with it, is gone after the removal.
    const auto armed = chests->Timer();
    gm().RemoveModel("ChestModel");
    EXPECT_FALSE(armed.IsRunning());
    // No expectation follows: the event and the 1.5 seconds, past the chest's end, are there to
    // show that nothing calls into the removed model.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::CHEST_DATA_CHANGED)));
    th().StepFor(1.5);
}

struct ShowCall {
    std::string box, purchase;
    std::size_t rewards = 0;
    bool closeCb = false, backwardForbidden = false, honor = false;
};

// Stores the arguments and never runs closeCb; it only notes whether one was passed.
class RecordingShow : public orn::Controller, public IChestShow {
public:
    std::string ID() const override { return "StoreController"; }
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override {
        calls.push_back({boxId, purchaseItemId, rewards.size(), static_cast<bool>(closeCb), backwardForbidden,
                         honorChest});
    }
    std::vector<ShowCall> calls;
};

TEST_F(ChestModelTest, SetChestReachesTheChestShowOrLogsWithoutOne) {
    auto* ctl = gm().AddController(std::make_unique<ChestController>());
    int closed = 0;
    th().ClearLines();
    ctl->SetChest(
        "box_1", "item_box", {R("resource_gold", 5)}, [&] { ++closed; }, true, false);
    EXPECT_EQ(CountContaining("no chest show:box_1"), 1);
    EXPECT_EQ(closed, 1); // the caller's flow still ends

    auto* show = gm().AddController(std::make_unique<RecordingShow>());
    // Adding the controller is enough for the seam to find it; nothing is registered by hand.
    ASSERT_EQ(seams::ChestShow(), show);
    ctl->SetChest(
        "box_2", "item_box", {R("resource_gold", 5), R("tank_t1_bp", 2)}, [&] { ++closed; }, true, true);
    ASSERT_EQ(show->calls.size(), 1u);
    const ShowCall& c = show->calls[0];
    EXPECT_EQ(c.box, "box_2");
    EXPECT_EQ(c.purchase, "item_box");
    EXPECT_EQ(c.rewards, 2u);
    EXPECT_TRUE(c.closeCb);
    EXPECT_TRUE(c.backwardForbidden);
    EXPECT_TRUE(c.honor);
    // Still 1 from the first call: once a show has taken the chest, the callback is the show's to
    // run, and the controller must not run it too.
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace skarn::test
