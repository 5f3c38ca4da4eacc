/*
 * Checks how the game manager registers, finds, updates and removes services, models, views,
 * controllers and states. The recording modules write their callbacks into a journal, and their
 * hooks call back into the manager from inside OnStart, Update or a listener. Three rules run
 * through the tests: a module counts as registered only once its OnStart has succeeded, changes
 * made during a pass leave that pass's snapshot alone, and there is an active state at every
 * moment, with NullState filling in when the real one goes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/HeldModule.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Recording.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;

class GameMgrTest : public CoreFixture {
protected:
    // Starts the manager and then clears the journal, so each test begins with NullState
    // registered and no entries. The members are declared in the order they depend on each other:
    // the factory needs the journal and the manager needs the factory.
    GameMgrTest() : factory(j), gm(factory) {
        gm.Start();
        j.Clear();
    }
    bool Has(const std::string& e) const {
        return std::find(j.entries.begin(), j.entries.end(), e) != j.entries.end();
    }
    Journal j;
    RecordingFactory factory;
    GameMgr gm;
};

// Adds nothing to its base; it exists to give the type lookups a derived type to tell apart from
// RecService.
class OtherService : public RecService {
public:
    using RecService::RecService;
};

TEST_F(GameMgrTest, AddRulesForEveryKind) {
    // Null is refused with an error; a duplicate ID is logged and neither started nor registered.
    EXPECT_EQ(gm.AddService(std::unique_ptr<Service>()), nullptr);
    EXPECT_EQ(gm.AddModel(std::unique_ptr<Model>()), nullptr);
    EXPECT_EQ(gm.AddState(std::unique_ptr<State>()), nullptr);
    // One error for each of the three null adds above.
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 3);

    struct Case {
        std::string kind;
        std::function<bool()> addFirst, addDuplicate;
    };
    // Lives outside the lambda so that it can be examined after the refused add. std::move alone
    // transfers nothing, so the pointer stays set if the manager declines to take it.
    std::unique_ptr<RecService> dupService;
    const Case cases[] = {
        {"service", [&] { return gm.AddService(std::make_unique<RecService>(j, "x")) != nullptr; },
         [&] {
             dupService = std::make_unique<RecService>(j, "x");
             return gm.AddService(std::move(dupService)) != nullptr;
         }},
        {"model", [&] { return gm.AddModel(std::make_unique<RecModel>(j, "x")) != nullptr; },
         [&] { return gm.AddModel(std::make_unique<RecModel>(j, "x")) != nullptr; }},
        {"view", [&] { return gm.AddView(std::make_unique<RecView>(j, "x")) != nullptr; },
         [&] { return gm.AddView(std::make_unique<RecView>(j, "x")) != nullptr; }},
        {"controller", [&] { return gm.AddController(std::make_unique<RecController>(j, "x")) != nullptr; },
         [&] { return gm.AddController(std::make_unique<RecController>(j, "x")) != nullptr; }},
        {"state", [&] { return gm.AddState(std::make_unique<RecState>(j, "x")) != nullptr; },
         [&] { return gm.AddState(std::make_unique<RecState>(j, "x")) != nullptr; }},
    };
    for (const auto& c : cases) {
        j.Clear();
        EXPECT_TRUE(c.addFirst()) << c.kind;
        // Adding a state does not start it, unlike the other kinds; its OnStart waits until it is
        // made active.
        EXPECT_EQ(j.entries, c.kind == "state" ? Entries{} : Entries{c.kind + ":x.OnStart"}) << c.kind;
        j.Clear();
        EXPECT_FALSE(c.addDuplicate()) << c.kind;
        EXPECT_FALSE(Has(c.kind + ":x.OnStart")) << c.kind;
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "duplicated " + c.kind + " will be ignored: x")) << c.kind;
    }
    // The refused service stayed with the caller.
    ASSERT_NE(dupService, nullptr);
    EXPECT_NE(gm.GetService("x"), dupService.get());
}

TEST_F(GameMgrTest, OnStartRunsBeforeRegistrationAndAFailingOneIsNotRegistered) {
    auto s = std::make_unique<RecService>(j, "a");
    // A marker that is neither null nor a real service and is never dereferenced. Finding null
    // afterwards proves that the hook ran and that the lookup inside it found nothing.
    Service* seenDuringStart = reinterpret_cast<Service*>(1);
    s->onStart = [&] { seenDuringStart = gm.GetService("a"); };
    gm.AddService(std::move(s));
    EXPECT_EQ(seenDuringStart, nullptr);
    EXPECT_NE(gm.GetService("a"), nullptr);

    auto bad = std::make_unique<RecService>(j, "bad");
    bad->onStart = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(gm.AddService(std::move(bad)), std::runtime_error);
    // The exception leaves ownership with the caller, so the failed service is neither registered
    // nor destroyed by the manager.
    EXPECT_NE(bad, nullptr);
    EXPECT_EQ(gm.GetService("bad"), nullptr);
}

TEST_F(GameMgrTest, LookupsByIdAndType) {
    EXPECT_EQ(gm.GetModel("never"), nullptr);
    auto* first = gm.AddService(std::make_unique<OtherService>(j, "one"));
    gm.AddService(std::make_unique<OtherService>(j, "two"));
    EXPECT_EQ(gm.GetService<OtherService>(), first);
    EXPECT_EQ(gm.GetService<RecService>(), first);
    // Removal by type takes the first match in registration order, here "one"; the next lookup by
    // the same type then gives "two".
    gm.RemoveService<OtherService>();
    EXPECT_EQ(gm.GetService("one"), nullptr);
    EXPECT_EQ(gm.GetService<OtherService>(), gm.GetService("two"));
}

// Type lookups are kept between calls: each answer (none included) must follow every add, removal and clear,
// and a held module must be looked up again after any of them.
TEST_F(GameMgrTest, TypeLookupsFollowEveryChange) {
    HeldModule<OtherService> held;
    // Asks before anything is registered, so that an answer of "none" is already remembered when
    // the later adds have to replace it.
    EXPECT_EQ(gm.GetService<OtherService>(), nullptr);
    EXPECT_EQ(held.Get(gm), nullptr);
    auto* base = gm.AddService(std::make_unique<RecService>(j, "base"));
    EXPECT_EQ(gm.GetService<RecService>(), base);
    EXPECT_EQ(gm.GetService<OtherService>(), nullptr); // a base is not the derived type
    auto* other = gm.AddService(std::make_unique<OtherService>(j, "other"));
    EXPECT_EQ(gm.GetService<OtherService>(), other);
    EXPECT_EQ(held.Get(gm), other);
    EXPECT_EQ(gm.GetService<RecService>(), base); // the first in registration order
    gm.RemoveService(base);
    // Both services matched RecService and the older one won; with it gone the answer moves on to
    // the derived one.
    EXPECT_EQ(gm.GetService<RecService>(), other);
    gm.RemoveService(other);
    EXPECT_EQ(gm.GetService<OtherService>(), nullptr);
    EXPECT_EQ(held.Get(gm), nullptr);
    auto* again = gm.AddService(std::make_unique<OtherService>(j, "again"));
    // The held module has just answered null, so it must notice an add as well as a removal.
    EXPECT_EQ(held.Get(gm), again);
    gm.ClearServices();
    EXPECT_EQ(gm.GetService<RecService>(), nullptr);
    EXPECT_EQ(held.Get(gm), nullptr);
    // The other registries keep their own answers.
    auto* model = gm.AddModel(std::make_unique<RecModel>(j, "m"));
    EXPECT_EQ(gm.GetModel<RecModel>(), model);
    gm.RemoveModel(model);
    EXPECT_EQ(gm.GetModel<RecModel>(), nullptr);
}

TEST_F(GameMgrTest, RemoveByObjectActsOnlyOnTheRegisteredOne) {
    auto* reg = gm.AddService(std::make_unique<RecService>(j, "a"));
    // Has the same ID as the registered service but is a different object. Matching by ID alone
    // would destroy the wrong one.
    RecService stranger(j, "a");
    j.Clear();
    gm.RemoveService(&stranger);
    EXPECT_EQ(gm.GetService("a"), reg);
    EXPECT_FALSE(Has("service:a.OnDestroy"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "service to remove is not the registered one: a"));
    gm.RemoveService(static_cast<Service*>(nullptr));
    gm.RemoveService(reg);
    // The null removal left no entry, and the real one frees the service at once because no pass
    // is running.
    EXPECT_EQ(j.entries, (Entries{"service:a.OnDestroy", "service:a.delete"}));
    EXPECT_EQ(gm.GetService("a"), nullptr);
}

// A state of the same ID that is not the registered one is refused with its line, active or not.
TEST_F(GameMgrTest, RemoveStateByObjectActsOnlyOnTheRegisteredOne) {
    auto* reg = gm.AddState(std::make_unique<RecState>(j, "home"));
    gm.SetActiveState("home");
    RecState stranger(j, "home");
    j.Clear();
    gm.RemoveState(&stranger);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "state to remove is not the registered one: home"));
    EXPECT_EQ(gm.GetState("home"), reg);
    EXPECT_EQ(&gm.GetActiveState(), reg);
    // Refusing the stranger must not end the active state that shares its ID.
    EXPECT_TRUE(j.entries.empty());
    gm.RemoveState(reg);
    EXPECT_EQ(j.entries, (Entries{"state:home.OnEnd", "state:home.delete"}));
}

TEST_F(GameMgrTest, ActiveStateRules) {
    gm.AddState(std::make_unique<RecState>(j, "home"));
    gm.SetActiveState("home");
    EXPECT_EQ(j.entries, (Entries{"state:home.OnStart"}));

    j.Clear();
    gm.SetActiveState("home"); // the active one again: end, then start
    EXPECT_EQ(j.entries, (Entries{"state:home.OnEnd", "state:home.OnStart"}));

    j.Clear();
    gm.SetActiveState("missing");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "unregistered state: missing"));
    // Selecting by type reports a warning with the type's name, while selecting by ID reports an
    // error with the ID.
    gm.SetActiveState<RecNullState>();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "unregistered state: orn::testing::RecNullState"));
    EXPECT_EQ(gm.GetActiveState().ID(), "home");
    // A refused switch is turned down before the current state is ended, so "home" gets neither
    // OnEnd nor a second OnStart.
    EXPECT_TRUE(j.entries.empty());

    // Removing the active state hands over to NullState first.
    gm.RemoveState("home");
    EXPECT_EQ(j.entries, (Entries{"state:home.OnEnd", "state:home.delete"}));
    EXPECT_EQ(&gm.GetActiveState(), gm.GetState("NullState"));
}

TEST_F(GameMgrTest, WithoutRegisteredNullStateAFreshOneTakesOver) {
    // Takes the registered placeholder away, so that removing the active state below finds no
    // NullState to hand over to.
    gm.RemoveState("NullState");
    gm.AddState(std::make_unique<RecState>(j, "a"));
    gm.SetActiveState("a");
    j.Clear();
    gm.RemoveState("a");
    EXPECT_EQ(j.entries, (Entries{"state:a.OnEnd", "state:a.delete"}));
    EXPECT_EQ(gm.GetActiveState().ID(), "NullState");
    EXPECT_EQ(gm.GetState("NullState"), nullptr);
    gm.Update(); // the active state is alive
    gm.AddState(std::make_unique<RecState>(j, "b"));
    gm.SetActiveState("b");
    gm.ClearStates();
    EXPECT_EQ(gm.GetActiveState().ID(), "NullState");
    gm.Update();
}

TEST_F(GameMgrTest, ClearCallsOnDestroyOnEveryModuleAndEmpties) {
    gm.AddService(std::make_unique<RecService>(j, "a"));
    gm.AddService(std::make_unique<RecService>(j, "b"));
    j.Clear();
    gm.ClearServices();
    // Every OnDestroy comes before the first delete, so during its own OnDestroy a service's
    // siblings still exist.
    EXPECT_EQ(j.entries,
              (Entries{"service:a.OnDestroy", "service:b.OnDestroy", "service:a.delete", "service:b.delete"}));
    EXPECT_EQ(gm.GetService("a"), nullptr);
    EXPECT_EQ(gm.GetService("b"), nullptr);
    j.Clear();
    gm.Update();
    EXPECT_FALSE(Has("service:a.Update"));

    gm.AddState(std::make_unique<RecState>(j, "s"));
    gm.SetActiveState("s");
    gm.ClearStates();
    EXPECT_EQ(gm.GetState("NullState"), nullptr);
    EXPECT_EQ(gm.GetActiveState().ID(), "NullState");
}

TEST_F(GameMgrTest, ChangesDuringAPassCountFromTheNextPass) {
    auto* a = gm.AddView(std::make_unique<RecView>(j, "a"));
    a->onUpdate = [&] {
        // The check keeps the second pass from adding a duplicate "b".
        if (!gm.GetView("b")) gm.AddView(std::make_unique<RecView>(j, "b"));
    };
    j.Clear();
    gm.Update();
    EXPECT_FALSE(Has("view:b.Update"));
    j.Clear();
    gm.Update();
    EXPECT_TRUE(Has("view:b.Update"));
}

TEST_F(GameMgrTest, ServiceRemovedDuringThePassIsFreedAfterIt) {
    auto* first = gm.AddService(std::make_unique<RecService>(j, "first"));
    gm.AddService(std::make_unique<RecService>(j, "second"));
    // The earlier service removes the later one, which the running pass has yet to reach in its
    // snapshot.
    first->onUpdate = [&] { gm.RemoveService("second"); };
    j.Clear();
    gm.Update();
    // OnDestroy at once, its Update from the old snapshot still, freed after the pass.
    auto pos = [&](const std::string& e) { return std::find(j.entries.begin(), j.entries.end(), e); };
    EXPECT_LT(pos("service:second.OnDestroy"), pos("service:second.Update"));
    EXPECT_LT(pos("service:second.Update"), pos("service:second.delete"));
    EXPECT_EQ(j.entries.back(), "service:second.delete");
    EXPECT_EQ(gm.GetService("second"), nullptr);

    // A service removing itself from its own Update is safe too.
    first->onUpdate = [&] { gm.RemoveService("first"); };
    // The service is freed when this pass ends and `first` dangles from here on, so the check that
    // follows goes by ID.
    gm.Update();
    EXPECT_EQ(gm.GetService("first"), nullptr);
}

TEST_F(GameMgrTest, ActiveStateRemovedInItsOwnUpdate) {
    auto* s = gm.AddState(std::make_unique<RecState>(j, "s"));
    gm.SetActiveState("s");
    s->onUpdate = [&] { gm.RemoveState("s"); };
    j.Clear();
    gm.Update();
    // The delete entry comes last: the state outlives the Update it was removed in, and NullState
    // is active by then.
    EXPECT_EQ(j.entries.back(), "state:s.delete");
    EXPECT_EQ(gm.GetActiveState().ID(), "NullState");
}

TEST_F(GameMgrTest, AFailingModuleSkipsTheRestOfThatPassOnly) {
    auto* bad = gm.AddService(std::make_unique<RecService>(j, "bad"));
    gm.AddView(std::make_unique<RecView>(j, "v"));
    bad->onUpdate = [] { throw std::runtime_error("boom"); };
    j.Clear();
    // The exception leaves Update instead of being swallowed as on the event bus. Services run
    // before views, so "v" misses this pass.
    EXPECT_THROW(gm.Update(), std::runtime_error);
    EXPECT_FALSE(Has("view:v.Update"));
    bad->onUpdate = nullptr;
    j.Clear();
    // A normal pass must work right after the failed one, so the exception may not leave the
    // manager believing that a pass is still running.
    gm.Update();
    EXPECT_TRUE(Has("view:v.Update"));
}

TEST_F(GameMgrTest, ModelOnDestroyDropsItsBusHandlers) {
    auto* m = gm.AddModel(std::make_unique<RecModel>(j, "m"));
    int calls = 0;
    m->EventMgr().RegisterHandler("e", EventMgr::EventHandler(&calls, [](void* c, const Event&) {
                                      ++*static_cast<int*>(c);
                                  }));
    Model* keep = m;
    // Called by hand, without removing the model, so the model and its bus are still alive to emit
    // on.
    m->OnDestroy();
    keep->EventMgr().EmitEvent(Event("e"));
    EXPECT_EQ(calls, 0);
}

TEST_F(GameMgrTest, ActiveStateListenersRunAfterTheOldEndsAndBeforeTheNewStarts) {
    gm.AddState(std::make_unique<RecState>(j, "home"));
    gm.AddState(std::make_unique<RecState>(j, "battle"));
    // Declared ahead of the listener, which captures it by reference: the ID is known only once
    // the add returns, and the lambda reads it later, during the raise.
    std::uint64_t second = 0;
    gm.AddActiveStateChanged([&](State& s) {
        j.Add("first:" + s.ID());
        throw std::runtime_error("listener failed");
    });
    second = gm.AddActiveStateChanged([&](State& s) {
        j.Add("second:" + s.ID());
        // Removing itself during the raise: the snapshot still ends this raise.
        gm.RemoveActiveStateChanged(second);
    });
    gm.AddActiveStateChanged([&](State& s) { j.Add("third:" + s.ID()); });
    gm.SetActiveState("home");
    // The first listener threw after writing its entry, yet the other two and the new state's
    // OnStart still followed.
    EXPECT_EQ(j.entries, (Entries{"first:home", "second:home", "third:home", "state:home.OnStart"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "active state listener failed: home"));

    j.Clear();
    gm.SetActiveState("battle");
    // The second listener is gone because it removed itself during the last raise; the throwing
    // one stays registered.
    EXPECT_EQ(j.entries, (Entries{"state:home.OnEnd", "first:battle", "third:battle", "state:battle.OnStart"}));
    // An unregistered state is refused before any listener hears of it.
    j.Clear();
    gm.SetActiveState("missing");
    EXPECT_TRUE(j.entries.empty());
}

} // namespace
} // namespace orn::testing
