/*
 * Follows input records from the queue to the running application. InputActionMgr queues records
 * and hands them to its listeners on Execute, InputMgr runs one strategy and passes what it emits
 * to that queue, and App creates, updates and shuts down the InputMgr. Tests call Execute or
 * Update by hand, one call per frame, and compare the lines collected by recorders or journals.
 * Warnings are counted over a whole test, so a later expected count includes the earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "framework/core/app/App.h"
#include "tests/framework/core/support/Recording.h"
#include "tests/framework/ui/input/InputRec.h"

namespace orn::testing {
namespace {

using InputDispatchTest = CoreFixture;

std::shared_ptr<InputAction> Key(int k) {
    return MakeInputAction<IA_KeyDown>(k);
}

// Delivery follows registration order, not the priority number: 2 registers first and is served
// before 0. A listener receives all the records of the frame before the next listener gets its
// first.
TEST_F(InputDispatchTest, ActiveListenersInRegistrationOrderEachGetEveryRecord) {
    InputActionMgr mgr;
    InputRecorder high(2, "hi:"), low(0, "lo:"), off(1, "off:");
    off.listener.active = false;
    Lines all;
    // All three write to one shared list in place of their own, since only a common list can show
    // the order between listeners. The pointer r is captured by value because it changes with each
    // turn of the loop.
    for (InputRecorder* r : {&high, &low, &off}) {
        r->listener.callBack = [r, &all](const std::shared_ptr<InputAction>& a) {
            all.push_back(std::to_string(r->listener.prior) + ":" + Describe(*a));
        };
    }
    mgr.RegisterListener(&high.listener);
    mgr.RegisterListener(&off.listener);
    mgr.RegisterListener(&low.listener);
    mgr.RegisterListener(&high.listener); // a second registration is ignored
    InputRecorder stranger;
    mgr.UnRegisterListener(&stranger.listener); // not registered: nothing
    EXPECT_EQ(mgr.ListenerCount(), 3u);

    auto k1 = Key(1);
    mgr.AddInputAction(k1);
    mgr.AddInputAction(Key(2));
    mgr.AddInputAction(k1); // the same record queues once
    mgr.Execute();
    EXPECT_EQ(all, (Lines{"2:keydown(1)", "2:keydown(2)", "0:keydown(1)", "0:keydown(2)"}));
    EXPECT_EQ(mgr.QueuedCount(), 0u);

    // Made active again, the inactive listener is served in its old place (between the two others).
    all.clear();
    off.listener.active = true;
    mgr.AddInputAction(Key(3));
    mgr.Execute();
    EXPECT_EQ(all, (Lines{"2:keydown(3)", "1:keydown(3)", "0:keydown(3)"}));
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 0);
}

// An empty listener list and a list with only inactive listeners are treated differently: the
// first keeps records for later frames, the second discards them. Unregistering the inactive
// listener therefore makes records 4 and 5 wait, where record 3 was lost.
TEST_F(InputDispatchTest, QueueWithoutListenersWaitsAndWithOnlyInactiveOnesIsCleared) {
    InputActionMgr mgr;
    mgr.AddInputAction(Key(1));
    mgr.AddInputAction(Key(2));
    mgr.Execute();
    mgr.Execute();
    EXPECT_EQ(mgr.QueuedCount(), 2u); // nobody registered: kept

    InputRecorder rec;
    rec.listener.active = false;
    mgr.RegisterListener(&rec.listener);
    mgr.AddInputAction(Key(3));
    mgr.Execute();
    EXPECT_EQ(mgr.QueuedCount(), 0u); // registered but inactive: dropped
    EXPECT_TRUE(rec.got.empty());

    mgr.UnRegisterListener(&rec.listener);
    mgr.AddInputAction(Key(4));
    mgr.AddInputAction(Key(5));
    mgr.Execute();
    rec.listener.active = true;
    mgr.RegisterListener(&rec.listener);
    mgr.AddInputAction(Key(6)); // this frame's own record follows the waiting ones
    mgr.Execute();
    EXPECT_EQ(rec.Take(), (Lines{"keydown(4)", "keydown(5)", "keydown(6)"}));
}

// The overflow is ten records long but warns once. Execute has no listener to serve, so the queue
// stays full, yet it ends the frame and allows one more warning. The next two records then push
// out two more old ones.
TEST_F(InputDispatchTest, WaitingQueueIsCappedDroppingTheOldestWithOneWarningPerFrame) {
    InputActionMgr mgr;
    const int total = static_cast<int>(InputActionMgr::MAX_QUEUED) + 10;
    for (int i = 0; i < total; ++i)
        mgr.AddInputAction(Key(i));
    EXPECT_EQ(mgr.QueuedCount(), InputActionMgr::MAX_QUEUED);
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 1);
    mgr.Execute(); // next frame
    mgr.AddInputAction(Key(1000));
    mgr.AddInputAction(Key(1001));
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "input queue full, dropped oldest"));

    InputRecorder rec;
    mgr.RegisterListener(&rec.listener);
    mgr.Execute();
    ASSERT_EQ(rec.got.size(), InputActionMgr::MAX_QUEUED);
    EXPECT_EQ(rec.got.front(), "keydown(12)"); // 0..9 dropped in the first frame, 10 and 11 in the second
    EXPECT_EQ(rec.got.back(), "keydown(1001)");
}

// Execute must work from the listeners and records as they stood when it began. Every change the
// callback makes, to the listener list, the active flag or the queue, shows up only in the second
// Execute.
TEST_F(InputDispatchTest, ChangesMadeInsideACallbackCountFromTheNextFrame) {
    InputActionMgr mgr;
    InputRecorder a(0, "a:"), b(1, "b:"), c(2, "c:");
    mgr.RegisterListener(&a.listener);
    mgr.RegisterListener(&b.listener);
    int calls = 0;
    std::shared_ptr<InputAction> removed = Key(99);
    // Keeps the recorder's own callback, so that a still records what it receives after its
    // callback is replaced.
    auto base = a.listener.callBack;
    a.listener.callBack = [&, base](const std::shared_ptr<InputAction>& x) {
        base(x);
        // The changes are made on the first record only, which leaves the second, keydown(99), to
        // show that the current frame goes on undisturbed.
        if (++calls > 1) return;
        mgr.UnRegisterListener(&b.listener); // still served this frame
        mgr.RegisterListener(&c.listener);   // not yet served
        a.listener.active = false;           // a still gets the rest of this frame
        mgr.AddInputAction(Key(7));          // arrives next frame
        mgr.RemoveInputAction(removed);      // touches only the next frame's queue
    };
    mgr.AddInputAction(Key(1));
    mgr.AddInputAction(removed);
    mgr.Execute();
    EXPECT_EQ(a.Take(), (Lines{"a:keydown(1)", "a:keydown(99)"}));
    EXPECT_EQ(b.Take(), (Lines{"b:keydown(1)", "b:keydown(99)"}));
    EXPECT_TRUE(c.got.empty());
    // Only keydown(7) is queued. The removal found nothing to take out, because record 99 belonged
    // to the frame already being delivered.
    EXPECT_EQ(mgr.QueuedCount(), 1u);

    mgr.Execute();
    // By now a is inactive and b unregistered, so c alone is served.
    EXPECT_TRUE(a.got.empty());
    EXPECT_TRUE(b.got.empty());
    EXPECT_EQ(c.Take(), (Lines{"c:keydown(7)"}));
}

// The throwing listener comes first on purpose: the one after it must still get both records, and
// the queue must still end up empty.
TEST_F(InputDispatchTest, AThrowingCallbackIsLoggedAndDeliveryGoesOn) {
    InputActionMgr mgr;
    InputRecorder bad(0), good(1);
    bad.listener.callBack = [](const std::shared_ptr<InputAction>& a) {
        if (a->id == InputActionID::IA_KEY_DOWN) throw std::runtime_error("boom");
    };
    mgr.RegisterListener(&bad.listener);
    mgr.RegisterListener(&good.listener);
    mgr.AddInputAction(Key(1));
    mgr.AddInputAction(MakeInputAction<IA_KeyUp>(1));
    mgr.Execute();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "input callback failed: boom"));
    EXPECT_EQ(good.Take(), (Lines{"keydown(1)", "keyup(1)"}));
    EXPECT_EQ(mgr.QueuedCount(), 0u);
}

// Both listeners at priority 2 get every record. Three frames with the same clash give one
// warning, so the warning marks the appearance of a clash and not each frame it lasts.
TEST_F(InputDispatchTest, SharedPriorityServesBothAndWarnsWhenTheClashAppears) {
    InputActionMgr mgr;
    InputRecorder a(2, "a:"), b(2, "b:");
    mgr.RegisterListener(&a.listener);
    mgr.RegisterListener(&b.listener);
    for (int frame = 0; frame < 3; ++frame) {
        mgr.AddInputAction(Key(frame));
        mgr.Execute();
    }
    EXPECT_EQ(a.got.size(), 3u);
    EXPECT_EQ(b.got.size(), 3u);
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "duplicate input priority: 2"));
    // Resolved, then back: a new warning.
    b.listener.active = false;
    // This frame runs with b inactive, which ends the clash because inactive listeners do not
    // count. Without a frame in between, the clash would still be the old one and would bring no
    // second warning.
    mgr.AddInputAction(Key(5));
    mgr.Execute();
    b.listener.active = true;
    mgr.AddInputAction(Key(6));
    mgr.Execute();
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 2);
}

// A strategy reaches the queue through its owner, so emitting without one logs an error and drops
// the record. The strategy an InputMgr is built with is in that state until SetStrategy is called,
// and even a null argument is enough to install one with an owner.
TEST_F(InputDispatchTest, RecordsOutliveTheQueueAndEmitWithoutOwnerIsDropped) {
    InputMgr input;
    InputRecorder rec;
    input.ActionMgr().RegisterListener(&rec.listener);
    NullInputStrategy orphan;
    orphan.EmitAction(MakeInputAction<IA_OnePointPress>(eng::Vector2{1, 2}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "strategy has no owner"));

    auto drag = MakeInputAction<IA_OnePointDrag>(eng::Vector2{5, 6}, eng::Vector2{1, -1}, 0.25f);
    input.Strategy().EmitAction(drag); // the construction strategy has no owner either
    EXPECT_EQ(input.ActionMgr().QueuedCount(), 0u);
    input.SetStrategy(nullptr);
    input.Strategy().EmitAction(drag);
    // Gives up the test's own reference, so that the use count below shows whether the queue let
    // go of the record after delivery.
    drag.reset();
    input.Update();
    ASSERT_EQ(rec.kept.size(), 1u);
    EXPECT_EQ(rec.kept[0].use_count(), 1); // only the listener holds it now
    EXPECT_EQ(Describe(*rec.kept[0]), "drag(5,6 d1,-1 t0.25)");
}

// Journals its life-cycle calls.
class JournalStrategy : public InputStrategy {
public:
    // The log is borrowed and must outlive the strategy. The test using it declares the log first,
    // so it is destroyed last.
    JournalStrategy(Lines* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Start() override { log_->push_back(name_ + ".Start"); }
    void Update() override { log_->push_back(name_ + ".Update"); }
    void Close() override { log_->push_back(name_ + ".Close"); }

private:
    Lines* log_;
    std::string name_;
};

// SetStrategy closes the current strategy before it starts the new one, without comparing the two,
// so installing s2 again gives s2.Close and then s2.Start. Shutdown closes whichever strategy is
// installed at that point.
TEST_F(InputDispatchTest, InstallingStrategies) {
    Lines log;
    InputMgr input;
    auto first = std::make_shared<JournalStrategy>(&log, "s1");
    auto second = std::make_shared<JournalStrategy>(&log, "s2");
    input.SetStrategy(first);
    input.SetStrategy(second); // old closed before the new starts
    input.SetStrategy(second); // the current one again: closed and restarted
    input.SetStrategy(first);  // a strategy can come back
    EXPECT_EQ(first->Owner, &input);
    input.Update();
    input.Shutdown();
    EXPECT_EQ(log, (Lines{"s1.Start", "s1.Close", "s2.Start", "s2.Close", "s2.Start", "s2.Close", "s1.Start",
                          "s1.Update", "s1.Close"}));

    input.SetStrategy(nullptr);
    EXPECT_EQ(log.back(), "s1.Close");
    // Null installs a NullInputStrategy, so Strategy() still has an object to refer to. The cast
    // yields null for any other type, which the assertion catches before Owner is read.
    auto* null = dynamic_cast<NullInputStrategy*>(&input.Strategy());
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Owner, &input);
}

// Writes to the journal that the application's doubles also use, so the strategy's calls appear in
// sequence with those of the other managers.
class ForwardingStrategy : public InputStrategy {
public:
    explicit ForwardingStrategy(Journal& j) : j_(j) {}
    void Start() override { j_.Add("strategy.Start"); }
    void Update() override { j_.Add("strategy.Update"); }
    void Close() override { j_.Add("strategy.Close"); }

private:
    Journal& j_;
};

class AppInputFactory : public RecordingFactory {
public:
    explicit AppInputFactory(Journal& j) : RecordingFactory(j), j_(j) {}
    std::unique_ptr<InputMgr> MakeInputMgr() override {
        auto mgr = std::make_unique<InputMgr>();
        // SetStrategy starts the strategy at once, so the place of strategy.Start in the journal
        // marks the moment the application asked for its input manager.
        mgr->SetStrategy(std::make_shared<ForwardingStrategy>(j_));
        return mgr;
    }

private:
    Journal& j_;
};

// Returns the first match with its two neighbours, or an empty list if the entry is absent or
// stands at either end. In {a, b, c}, b gives all three and a gives nothing. The bound is written
// as i + 1 < size because size - 1 would wrap round on an empty journal.
Lines Around(const std::vector<std::string>& all, const std::string& mid) {
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        if (all[i] == mid) return {all[i - 1], all[i], all[i + 1]};
    }
    return {};
}

class InputAppTest : public CoreFixture {
protected:
    // The application goes before the journal its doubles write to.
    ~InputAppTest() override { App::Destroy(); }
    Journal j;
};

// Input is created after ResMgr and before SockMgr, and closed between them in the reverse order.
// In an update it runs between HttpMgr and EnetMgr, which is why Enet is enabled in the
// configuration. The journal is cleared before each phase, because Around finds only the first
// match.
TEST_F(InputAppTest, ApplicationDrivesTheInputManagerAtItsPositions) {
    App::AppConfig conf;
    conf.EnableEnet = true;
    conf.Factory = std::make_shared<AppInputFactory>(j);
    App::Start(conf);
    ASSERT_NE(App::Instance(), nullptr);
    EXPECT_EQ(Around(j.entries, "strategy.Start"), (Lines{"ResMgr.new", "strategy.Start", "SockMgr.new"}));
    j.Clear();
    App::Instance()->Update();
    EXPECT_EQ(Around(j.entries, "strategy.Update"),
              (Lines{"HttpMgr.Update", "strategy.Update", "EnetMgr.Update"}));
    j.Clear();
    App::Instance()->Pause();
    App::Instance()->Update(); // paused: no input update
    EXPECT_EQ(std::count(j.entries.begin(), j.entries.end(), "strategy.Update"), 0);
    App::Instance()->Resume();
    j.Clear();
    App::Destroy();
    EXPECT_EQ(Around(j.entries, "strategy.Close"),
              (Lines{"SockMgr.Shutdown", "strategy.Close", "ResMgr.Shutdown"}));
    // One Close shows that shutdown does not close the strategy twice. The fixture's destructor
    // calls Destroy again afterwards, when the application is already gone.
    EXPECT_EQ(std::count(j.entries.begin(), j.entries.end(), "strategy.Close"), 1);
}

} // namespace
} // namespace orn::testing
