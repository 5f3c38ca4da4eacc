/*
 * Drives LoginSubStateManager through short chains of steps and checks the exact order of the
 * calls it makes on them. Each Chain holds the shared props, the manager and one journal, into
 * which its recording steps write their life-cycle calls. The table cases act on a fresh Chain and
 * then compare the journal, the current step's name and the ended flag. The later tests look at
 * name lookup, back pointers and the observers told when a step starts.
 */
#include "game/startup/login/LoginSubStateManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {
namespace {

using Journal = std::vector<std::string>;

// Records its life-cycle; optional actions run inside Init or Start.
class RecSub : public LoginSubState {
public:
    RecSub(std::string name, Journal& j) : LoginSubState(std::move(name)), j_(j) {}
    void Init() override {
        j_.push_back(Name() + ".Init");
        // The entry is written before the action runs, so calls the action triggers are journalled
        // after this step's own Init.
        if (onInit) onInit();
    }
    void Start() override {
        LoginSubState::Start();
        j_.push_back(Name() + ".Start");
        if (onStart) onStart();
    }
    void Stop() override { j_.push_back(Name() + ".Stop"); }
    void Update() override { j_.push_back(Name() + ".Update"); }
    std::function<void()> onInit;
    std::function<void()> onStart;

private:
    Journal& j_;
};

// The props stand before the manager because the manager is built with their address.
struct Chain {
    LoginSubStateSharedProps props;
    LoginSubStateManager m{&props};
    Journal j;
    std::vector<RecSub*> subs;
    explicit Chain(std::vector<std::string> names) {
        // The manager takes ownership. The cast back holds because nothing but RecSub is added
        // here, and the raw pointers let tests set actions on single steps.
        for (auto& n : names) subs.push_back(static_cast<RecSub*>(m.Add(std::make_unique<RecSub>(n, j))));
    }
    std::string Cur() const { return m.CurState() ? m.CurState()->Name() : "none"; }
};

TEST(LoginSubStateManagerTest, ChainSemantics) {
    struct Case {
        const char* what;
        std::function<void(Chain&)> act;
        Journal journal;
        std::string cur;
        bool ended;
    };
    const std::vector<Case> cases = {
        {"next with none starts index 0", [](Chain& c) { c.m.NextState(); }, {"a.Init", "a.Start"}, "a", false},
        {"next hands on",
         [](Chain& c) {
             c.m.NextState();
             c.m.NextState();
         },
         {"a.Init", "a.Start", "a.Stop", "b.Init", "b.Start"},
         "b",
         false},
        {"past the last stops once and ends",
         [](Chain& c) {
             // From the last step the first NextState stops "c" and ends the chain. The second
             // finds no current step, so "c.Stop" appears once.
             c.m.ChangeState("c");
             c.m.NextState();
             c.m.NextState();
         },
         {"c.Init", "c.Start", "c.Stop"},
         "none",
         true},
        {"unknown name changes nothing",
         [](Chain& c) {
             c.m.NextState();
             c.m.ChangeState("zz");
         },
         {"a.Init", "a.Start"},
         "a",
         false},
        {"own name stops and starts again",
         [](Chain& c) {
             c.m.NextState();
             // Re-entering a step skips Init: the journal shows a second Start but no second Init.
             c.m.ChangeState("a");
         },
         {"a.Init", "a.Start", "a.Stop", "a.Start"},
         "a",
         false},
        {"restart starts again without stop or init",
         [](Chain& c) {
             c.m.NextState();
             c.m.ReStart();
         },
         {"a.Init", "a.Start", "a.Start"},
         "a",
         false},
        {"restart with none does nothing", [](Chain& c) { c.m.ReStart(); }, {}, "none", false},
        {"update reaches the current one only",
         [](Chain& c) {
             // No step is current yet, so this first Update leaves no entry.
             c.m.Update();
             c.m.ChangeState("b");
             c.m.Update();
         },
         {"b.Init", "b.Start", "b.Update"},
         "b",
         false},
        {"hand-on from inside Start",
         [](Chain& c) {
             // The nested hand-on runs while "a" is still inside Start. The outer NextState must
             // not put "a" back as current when it returns.
             c.subs[0]->onStart = [&c] { c.m.NextState(); };
             c.m.NextState();
         },
         {"a.Init", "a.Start", "a.Stop", "b.Init", "b.Start"},
         "b",
         false},
        {"hand-on from inside Init",
         [](Chain& c) {
             // The nested call stops "b" and starts "c" first. The outer ChangeState then still
             // calls Start on "b", while "c" remains current.
             c.subs[1]->onInit = [&c] { c.m.NextState(); };
             c.m.ChangeState("b");
         },
         {"b.Init", "b.Stop", "c.Init", "c.Start", "b.Start"},
         "c",
         false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        Chain c({"a", "b", "c"});
        tc.act(c);
        EXPECT_EQ(c.j, tc.journal);
        EXPECT_EQ(c.Cur(), tc.cur);
        EXPECT_EQ(c.m.IsEnded(), tc.ended);
    }
}

TEST(LoginSubStateManagerTest, NamesCompareExactly) {
    Chain c({"download", "ImgPoolPreload"});
    EXPECT_EQ(c.m.GetState("download"), c.subs[0]);
    EXPECT_EQ(c.m.GetState("Download"), nullptr);
    EXPECT_EQ(c.m.GetState("imgpoolpreload"), nullptr);
    EXPECT_EQ(c.m.Props(), &c.props);
    EXPECT_EQ(c.subs[1]->Manager(), &c.m);
    EXPECT_EQ(c.subs[1]->Props(), &c.props);
}

TEST(LoginSubStateManagerTest, ObserversSeeEachNameBeforeItsStartAndSurviveAThrowingOne) {
    Chain c({"a", "b", "c"});
    Journal seen;
    // The throwing observer is registered first, so the second one being called at all proves that
    // the exception stops neither the other observers nor the step.
    c.m.AddSubStateStarted([](const std::string&) { throw std::runtime_error("boom"); });
    std::uint64_t second = 0;
    second = c.m.AddSubStateStarted([&](const std::string& n) {
        // Cur() already gives the new name here, although Init and Start have not run yet.
        seen.push_back(n + ":" + c.Cur());
        c.j.push_back("observed " + n);
    });
    c.subs[0]->onStart = [&c] { c.m.NextState(); };
    c.m.NextState();
    // After the removal "c" still starts, but neither list gets an observer entry for it.
    c.m.RemoveSubStateStarted(second);
    c.m.NextState();
    EXPECT_EQ(seen, (Journal{"a:a", "b:b"}));
    EXPECT_EQ(c.j, (Journal{"observed a", "a.Init", "a.Start", "a.Stop", "observed b", "b.Init", "b.Start",
                            "b.Stop", "c.Init", "c.Start"}));
}

} // namespace
} // namespace skarn
