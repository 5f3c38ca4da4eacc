#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/events/EventMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/scene/SceneDoubles.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;

class ActorTest : public CoreFixture {
protected:
    Entries Only(const std::string& prefix) const {
        Entries out;
        for (const auto& e : j.entries) {
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
    Journal j;
};

class SubComp : public RecComp {
public:
    using RecComp::RecComp;
};

void NoopHandler(void*, const Event&) {}

TEST_F(ActorTest, ANewActorIsBlankAndStartingActivatesIt) {
    Actor a;
    ASSERT_EQ(a.ID().size(), 32u);
    EXPECT_TRUE(std::all_of(a.ID().begin(), a.ID().end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    EXPECT_NE(Actor().ID(), a.ID());
    EXPECT_EQ(a.Name(), "");
    EXPECT_FALSE(a.Type().has_value());
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.Go(), nullptr);
    EXPECT_EQ(a.Loader().ID(), "NullActorLoader");
    EXPECT_EQ(a.StateMgr().State().ID(), "NullActorState");
    EXPECT_EQ(a.CompMgr().Owner(), &a);
    a.OnStart();
    EXPECT_TRUE(a.Active());
}

TEST_F(ActorTest, DuplicateComponentIsRefusedAndStaysWithTheCaller) {
    Actor a;
    auto* first = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), &a);
    auto second = std::make_unique<RecComp>(j, "c");
    j.Clear();
    EXPECT_EQ(a.CompMgr().AddComp(std::move(second)), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(j.entries.empty()); // not started
    EXPECT_EQ(th().Lines(eng::LogKind::Warning).size(), 1u);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "add duplicate actor comp: c"));
    EXPECT_EQ(a.CompMgr().Components().size(), 1u);
    EXPECT_EQ(a.CompMgr().GetComp("c"), first);
    EXPECT_EQ(a.CompMgr().AddComp(std::unique_ptr<RecComp>()), nullptr);
}

TEST_F(ActorTest, LoadedObjectReachesComponentsAndLateComponentsHearItAtOnce) {
    Actor a;
    a.SetName("tank_1");
    auto* early = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "early"));
    auto loader = std::make_unique<RecLoader>(j, "l");
    RecLoader* l = loader.get();
    a.SetLoader(std::move(loader));
    a.OnStart();

    eng::SceneObject* go = eng::SceneObject::Create("raw");
    j.Clear();
    l->LoadFinish(go, 5);
    EXPECT_EQ(a.Go(), go);
    EXPECT_EQ(go->name(), "tank_1");
    EXPECT_EQ(j.entries, (Entries{"comp:early.OnResLoaded(5)"}));
    EXPECT_EQ(early->lastLoader, l);
    EXPECT_EQ(early->lastGo, go);

    // Added after the object arrived: OnStart, then OnResLoaded with 0, before AddComp returns.
    j.Clear();
    auto* late = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "late"));
    EXPECT_EQ(j.entries, (Entries{"comp:late.OnStart", "comp:late.OnResLoaded(0)"}));
    EXPECT_EQ(late->lastGo, go);
    EXPECT_EQ(late->Go(), go);
}

TEST_F(ActorTest, InactiveActorHidesItsObjectAndOnlyItsLoaderRuns) {
    Actor a;
    a.SetLoader(std::make_unique<RecLoader>(j, "l"));
    a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c"));
    a.StateMgr().SetState(std::make_unique<RecActorState>(j, "s"));
    a.OnStart();
    eng::SceneObject* go = eng::SceneObject::Create("obj");
    a.Loader().LoadFinish(go, 0);
    ASSERT_TRUE(go->activeSelf());

    j.Clear();
    a.SetActive(false);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(a.CompMgr().GetComp("c")->Active());
    EXPECT_EQ(j.entries, (Entries{"comp:c.SetActive(false)"}));
    j.Clear();
    a.Update();
    a.LateUpdate();
    a.FixedUpdate();
    a.OnGUI();
    EXPECT_EQ(j.entries, (Entries{"loader:l.Update"}));

    a.SetActive(true);
    EXPECT_TRUE(go->activeSelf());
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"loader:l.Update", "comp:c.Update", "state:s.Update"}));

    // An object that arrives while the actor is inactive is brought in line.
    a.SetActive(false);
    eng::SceneObject* next = eng::SceneObject::Create("next");
    a.Loader().LoadFinish(next, 0);
    EXPECT_FALSE(next->activeSelf());
}

TEST_F(ActorTest, LoaderKeepsOneObjectAndIgnoresDeadOnes) {
    Actor a;
    a.SetLoader(std::make_unique<RecLoader>(j, "l"));
    auto* c = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c"));
    a.OnStart();
    eng::SceneObject* first = eng::SceneObject::Create("first");
    eng::SceneObject* second = eng::SceneObject::Create("second");
    eng::Weak<eng::SceneObject> firstW(first), secondW(second);

    a.Loader().LoadFinish(first, 0);
    a.Loader().LoadFinish(first, 0); // the same object again is kept
    th().Step();
    ASSERT_NE(firstW.Get(), nullptr);

    a.Loader().LoadFinish(second, 0);
    th().Step();
    EXPECT_EQ(firstW.Get(), nullptr);
    EXPECT_EQ(a.Go(), second);
    EXPECT_EQ(c->lastGo, second);

    // No object, or one already destroyed, is a failed load: the actor is left without an object, its
    // components hear it with none and with the loader's code, and the dead object is not named.
    eng::SceneObject* doomed = eng::SceneObject::Create("doomed");
    eng::Destroy(doomed);
    for (eng::SceneObject* failed : {static_cast<eng::SceneObject*>(nullptr), doomed}) {
        j.Clear();
        c->lastGo = second;
        a.OnResLoaded(failed, 7);
        EXPECT_EQ(j.entries, (Entries{"comp:c.OnResLoaded(7)"}));
        EXPECT_EQ(a.Go(), nullptr);
        EXPECT_EQ(c->lastGo, nullptr);
    }
    EXPECT_EQ(doomed->name(), "doomed");
    EXPECT_EQ(second->name(), "");
}

TEST_F(ActorTest, ComponentListRules) {
    Actor a;
    auto* base1 = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "a"));
    auto* sub = a.CompMgr().AddComp(std::make_unique<SubComp>(j, "b"));
    auto* base2 = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c"));
    // By type: the first in the order added, even when a later one matches more exactly.
    EXPECT_EQ(a.CompMgr().GetComp<RecComp>(), base1);
    EXPECT_EQ(a.CompMgr().GetComp<SubComp>(), sub);
    EXPECT_EQ(a.CompMgr().GetComps<RecComp>(), (std::vector<RecComp*>{base1, sub, base2}));
    EXPECT_TRUE(a.CompMgr().ContainsComp<SubComp>());
    EXPECT_FALSE(a.CompMgr().ContainsComp<NullActorComp>());
    EXPECT_TRUE(a.CompMgr().ContainsComp("c"));
    EXPECT_EQ(a.CompMgr().GetComp("C"), nullptr);

    // Removing one that was never added still destroys it and changes nothing else.
    RecComp stranger(j, "a");
    j.Clear();
    a.CompMgr().RemoveComp(&stranger);
    EXPECT_EQ(j.entries, (Entries{"comp:a.OnDestroy"}));
    EXPECT_EQ(a.CompMgr().Components().size(), 3u);
    a.CompMgr().RemoveComp(nullptr);

    j.Clear();
    a.CompMgr().RemoveComp(sub);
    EXPECT_EQ(j.entries, (Entries{"comp:b.OnDestroy"}));
    EXPECT_EQ(a.CompMgr().GetComps<RecComp>(), (std::vector<RecComp*>{base1, base2}));
}

class OtherComp : public RecComp {
public:
    using RecComp::RecComp;
};

// What GetComp<T> answers without its cache: the first in the list that is a T.
template <typename T> T* SearchComp(const ActorCompMgr& m) {
    for (const auto& c : m.Components()) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

// The kept answers by type follow every add and removal, re-adds of a removed type and changes made from a
// component's own call during a pass: each step asks every type (so a stale answer would be kept) and
// compares with the search.
TEST_F(ActorTest, TheLookupByTypeAnswersAsTheSearchThroughEveryChange) {
    Actor a;
    a.OnStart();
    ActorCompMgr& m = a.CompMgr();
    std::vector<std::string> failures;
    auto check = [&](const std::string& step) {
        if (m.GetComp<RecComp>() != SearchComp<RecComp>(m)) failures.push_back(step + ": RecComp");
        if (m.GetComp<SubComp>() != SearchComp<SubComp>(m)) failures.push_back(step + ": SubComp");
        if (m.GetComp<OtherComp>() != SearchComp<OtherComp>(m)) failures.push_back(step + ": OtherComp");
        if (m.GetComp<ActorComp>() != SearchComp<ActorComp>(m)) failures.push_back(step + ": ActorComp");
        if (m.GetComp<NullActorComp>() != nullptr) failures.push_back(step + ": NullActorComp");
    };
    check("empty");
    auto* sub = m.AddComp(std::make_unique<SubComp>(j, "s"));
    check("sub added");
    auto* base = m.AddComp(std::make_unique<RecComp>(j, "b"));
    check("base added");
    m.RemoveComp(sub);
    check("sub removed");
    EXPECT_EQ(m.GetComp<RecComp>(), base);
    sub = m.AddComp(std::make_unique<SubComp>(j, "s"));
    check("sub added again, after the base");
    EXPECT_EQ(m.GetComp<RecComp>(), base);
    EXPECT_EQ(m.GetComp<SubComp>(), sub);
    // A duplicate is refused and changes nothing.
    auto dup = std::make_unique<OtherComp>(j, "b");
    EXPECT_EQ(m.AddComp(std::move(dup)), nullptr);
    check("duplicate refused");

    // During a pass: the base's Update removes the sub and adds another type, asking before and after;
    // the sub's Update (still in the pass's snapshot) asks again.
    std::vector<std::string> seen;
    base->rec.on = [&](const std::string& call) {
        if (call != "Update") return;
        check("in the pass, before");
        m.RemoveComp(m.GetComp<SubComp>());
        check("in the pass, sub removed");
        m.AddComp(std::make_unique<OtherComp>(j, "o"));
        check("in the pass, other added");
    };
    sub->rec.on = [&](const std::string& call) {
        if (call == "Update") check("in the removed sub's own call");
    };
    a.Update();
    base->rec.on = nullptr;
    check("after the pass");
    EXPECT_EQ(m.GetComp<SubComp>(), nullptr);
    ASSERT_NE(m.GetComp<OtherComp>(), nullptr);
    EXPECT_EQ(m.GetComp<OtherComp>()->ID(), "o");
    m.RemoveComp(base);
    check("base removed");
    EXPECT_EQ(m.GetComp<RecComp>(), m.GetComp<OtherComp>());
    m.ClearComps();
    check("cleared");
    m.AddComp(std::make_unique<SubComp>(j, "s2"));
    check("sub added after the clear");
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(ActorTest, ComponentsChangedDuringAPassFollowTheSnapshot) {
    Actor a;
    a.OnStart();
    auto* first = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "a"));
    auto* second = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "b"));
    a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c"));
    (void)second;
    first->rec.on = [&](const std::string& call) {
        if (call != "Update") return;
        a.CompMgr().RemoveComp(a.CompMgr().GetComp("c")); // later in the pass
        a.CompMgr().AddComp(std::make_unique<RecComp>(j, "n"));
        a.CompMgr().RemoveComp(first); // itself
    };
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"comp:a.Update", "comp:c.OnDestroy", "comp:n.OnStart", "comp:a.OnDestroy",
                                  "comp:b.Update", "comp:c.Update"}));
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"comp:b.Update", "comp:n.Update"}));
}

// A pass started from inside another one, after the list changed, walks its own copy of the list as it is
// then; the outer pass keeps to its snapshot, and the next pass takes the new list.
TEST_F(ActorTest, APassInsideAPassAfterAChangeWalksTheNewListAndTheOuterOneKeepsItsSnapshot) {
    Actor a;
    a.OnStart();
    auto* first = a.CompMgr().AddComp(std::make_unique<RecComp>(j, "a"));
    a.CompMgr().AddComp(std::make_unique<RecComp>(j, "b"));
    a.Update(); // the snapshot is taken
    bool once = true;
    first->rec.on = [&](const std::string& call) {
        if (call != "Update" || !once) return;
        once = false;
        a.CompMgr().AddComp(std::make_unique<RecComp>(j, "n"));
        a.CompMgr().LateUpdate();
    };
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"comp:a.Update", "comp:n.OnStart", "comp:a.LateUpdate", "comp:b.LateUpdate",
                                  "comp:n.LateUpdate", "comp:b.Update"}));
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"comp:a.Update", "comp:b.Update", "comp:n.Update"}));
}

// Up to eight components the snapshot lies in the actor, past that in a list of its own: a list that
// crosses that size during a pass, either way and with a pass nested inside, keeps every pass to the list
// as it began.
TEST_F(ActorTest, AListCrossingTheInlineSnapshotSizeKeepsEachPassToItsSnapshot) {
    Actor a;
    a.OnStart();
    std::vector<RecComp*> c;
    for (int i = 0; i < 8; ++i)
        c.push_back(a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c" + std::to_string(i))));
    // "comp:c<first>.<call>" .. "comp:c<last>.<call>", then `more`.
    auto calls = [](int first, int last, const std::string& call, Entries more = {}) {
        Entries out;
        for (int i = first; i <= last; ++i)
            out.push_back("comp:c" + std::to_string(i) + "." + call);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    auto join = [](std::initializer_list<Entries> parts) {
        Entries out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    a.Update();

    // Eight to ten, one of the eight removed later in the pass, and a nested pass over the new list.
    std::vector<RecComp*> added;
    bool grow = true;
    c[0]->rec.on = [&](const std::string& call) {
        if (call != "Update" || !grow) return;
        grow = false;
        added.push_back(a.CompMgr().AddComp(std::make_unique<RecComp>(j, "n8")));
        added.push_back(a.CompMgr().AddComp(std::make_unique<RecComp>(j, "n9")));
        a.CompMgr().RemoveComp(c[7]);
        a.CompMgr().LateUpdate();
    };
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, join({{"comp:c0.Update", "comp:n8.OnStart", "comp:n9.OnStart", "comp:c7.OnDestroy"},
                               calls(0, 6, "LateUpdate", {"comp:n8.LateUpdate", "comp:n9.LateUpdate"}),
                               calls(1, 7, "Update")}));

    const Entries nine = calls(0, 6, "Update", {"comp:n8.Update", "comp:n9.Update"});
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, nine);

    // Nine back to seven during a pass over the spilled list.
    bool shrink = true;
    c[1]->rec.on = [&](const std::string& call) {
        if (call != "Update" || !shrink) return;
        shrink = false;
        a.CompMgr().RemoveComp(added[0]);
        a.CompMgr().RemoveComp(added[1]);
    };
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, join({calls(0, 1, "Update", {"comp:n8.OnDestroy", "comp:n9.OnDestroy"}),
                               calls(2, 6, "Update", {"comp:n8.Update", "comp:n9.Update"})}));
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, calls(0, 6, "Update"));
}

TEST_F(ActorTest, DestroyTearsEverythingDown) {
    Actor a;
    a.SetLoader(std::make_unique<RecLoader>(j, "l"));
    a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c1"));
    a.CompMgr().AddComp(std::make_unique<RecComp>(j, "c2"));
    a.StateMgr().SetState(std::make_unique<RecActorState>(j, "s"));
    a.EventMgr().RegisterHandler("e", EventMgr::EventHandler(nullptr, &NoopHandler));
    a.OnStart();
    eng::SceneObject* go = eng::SceneObject::Create("obj");
    eng::Weak<eng::SceneObject> goW(go);
    a.Loader().LoadFinish(go, 0);

    j.Clear();
    a.OnDestroy();
    EXPECT_EQ(j.entries,
              (Entries{"state:s.Exit", "comp:c1.OnDestroy", "comp:c2.OnDestroy", "loader:l.OnDestroy"}));
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.Go(), nullptr);
    EXPECT_TRUE(a.CompMgr().Components().empty());
    EXPECT_EQ(a.EventMgr().HandlerCount("e"), 0u);
    EXPECT_EQ(a.StateMgr().State().ID(), "NullActorState");
    EXPECT_EQ(a.Loader().ID(), "l"); // the loader stays
    th().Step();
    EXPECT_EQ(goW.Get(), nullptr); // the loader disposed of its object
}

TEST_F(ActorTest, StateAndLoaderReplacement) {
    Actor a;
    auto* s1 = new RecActorState(j, "s1");
    j.Clear();
    a.StateMgr().SetState(std::unique_ptr<ActorState>(s1));
    EXPECT_EQ(j.entries, (Entries{"state:s1.Enter"}));
    EXPECT_EQ(a.StateMgr().GetState<RecActorState>(), s1);

    // A state that moves on from inside its own Update is freed only after that call.
    s1->rec.on = [&](const std::string& call) {
        if (call == "Update") a.StateMgr().SetState(std::make_unique<RecActorState>(j, "s2"));
    };
    a.OnStart();
    j.Clear();
    a.Update();
    EXPECT_EQ(j.entries, (Entries{"state:s1.Update", "state:s1.Exit", "state:s2.Enter"}));

    j.Clear();
    a.StateMgr().SetState(nullptr);
    EXPECT_EQ(j.entries, (Entries{"state:s2.Exit"}));
    EXPECT_NE(a.StateMgr().GetState<NullActorState>(), nullptr);

    // Loaders: the old one is destroyed, the new one reports to the actor and starts; null installs the null
    // loader; one replaced from inside its own Update survives until that call returns.
    auto loader = std::make_unique<RecLoader>(j, "l1");
    RecLoader* l1 = loader.get();
    j.Clear();
    a.SetLoader(std::move(loader));
    EXPECT_EQ(j.entries, (Entries{"loader:l1.OnStart"}));
    EXPECT_TRUE(static_cast<bool>(l1->LoadFinishFunc()));
    l1->rec.on = [&](const std::string& call) {
        if (call == "Update") a.SetLoader(std::make_unique<RecLoader>(j, "l2"));
    };
    j.Clear();
    a.Update();
    EXPECT_EQ(Only("loader:"), (Entries{"loader:l1.Update", "loader:l1.OnDestroy", "loader:l2.OnStart"}));
    j.Clear();
    a.SetLoader(nullptr);
    EXPECT_EQ(j.entries, (Entries{"loader:l2.OnDestroy"}));
    EXPECT_EQ(a.Loader().ID(), "NullActorLoader");
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// A state that moves on from one of its own handlers (outside any pass) is still alive when the handler
// returns, and through further replacements; it is freed once the next pass has ended.
class HandoverState : public RecActorState {
public:
    HandoverState(Journal& j, ActorStateMgr& mgr) : RecActorState(j, "h"), mgr_(mgr) {}
    void OnHit() {
        mgr_.SetState(std::make_unique<RecActorState>(rec.j, "next"));
        rec("AfterHandover");
    }

private:
    ActorStateMgr& mgr_;
};

TEST_F(ActorTest, AStateHandingOverFromItsOwnHandlerOutlivesIt) {
    Actor a;
    auto st = std::make_unique<HandoverState>(j, a.StateMgr());
    HandoverState* h = st.get();
    eng::Weak<ActorState> weak(h);
    a.StateMgr().SetState(std::move(st));
    j.Clear();
    h->OnHit();
    EXPECT_EQ(j.entries, (Entries{"state:h.Exit", "state:next.Enter", "state:h.AfterHandover"}));
    EXPECT_NE(weak.Get(), nullptr);
    a.StateMgr().SetState(nullptr);
    EXPECT_NE(weak.Get(), nullptr);
    a.Update();
    EXPECT_EQ(weak.Get(), nullptr);
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// Outside a pass, a state hands over from one of its own handlers and its successor hands over again in
// its Enter: each replaced one is alive until the call running on it has returned (ASan checks the reads).
// The loaders do the same from a handler and OnStart.
TEST_F(ActorTest, ChainedHandOversOutsideAPassKeepEachReplacedOneAlive) {
    Actor a;
    auto* h = new RecActorState(j, "h");
    a.StateMgr().SetState(std::unique_ptr<ActorState>(h));
    auto b = std::make_unique<RecActorState>(j, "b");
    b->rec.on = [&](const std::string& call) {
        if (call == "Enter") a.StateMgr().SetState(std::make_unique<RecActorState>(j, "c"));
    };
    eng::Weak<ActorState> weakH(h);
    eng::Weak<ActorState> weakB(b.get());
    h->rec.on = [&](const std::string& call) {
        if (call != "OnHit") return;
        a.StateMgr().SetState(std::move(b));
        j.Add(h->rec.name + ".AfterHandover");
    };
    j.Clear();
    h->rec("OnHit");
    EXPECT_EQ(j.entries, (Entries{"state:h.OnHit", "state:h.Exit", "state:b.Enter", "state:b.Exit",
                                  "state:c.Enter", "state:h.AfterHandover"}));
    EXPECT_EQ(a.StateMgr().State().ID(), "c");
    EXPECT_NE(weakH.Get(), nullptr);

    auto* l1 = new RecLoader(j, "l1");
    a.SetLoader(std::unique_ptr<ActorLoader>(l1));
    auto l2 = std::make_unique<RecLoader>(j, "l2");
    l2->rec.on = [&](const std::string& call) {
        if (call == "OnStart") a.SetLoader(std::make_unique<RecLoader>(j, "l3"));
    };
    eng::Weak<ActorLoader> weakL1(l1);
    l1->rec.on = [&](const std::string& call) {
        if (call != "OnHit") return;
        a.SetLoader(std::move(l2));
        j.Add(l1->rec.name + ".AfterHandover");
    };
    j.Clear();
    l1->rec("OnHit");
    EXPECT_EQ(j.entries, (Entries{"loader:l1.OnHit", "loader:l1.OnDestroy", "loader:l2.OnStart",
                                  "loader:l2.OnDestroy", "loader:l3.OnStart", "loader:l1.AfterHandover"}));
    EXPECT_EQ(a.Loader().ID(), "l3");
    EXPECT_NE(weakL1.Get(), nullptr);

    a.Update(); // the next pass frees what was kept
    EXPECT_EQ(weakH.Get(), nullptr);
    EXPECT_EQ(weakB.Get(), nullptr);
    EXPECT_EQ(weakL1.Get(), nullptr);
}

// A replacement asked from the leaving state's Exit (or loader's OnDestroy) waits for the running hand-over:
// the leaving one exits once, the one being installed gets its Enter and its Exit, the asked one comes last.
TEST_F(ActorTest, AReplacementAskedFromTheLeavingOnesExitHookWaitsForIt) {
    Actor a;
    auto* x = new RecActorState(j, "x");
    a.StateMgr().SetState(std::unique_ptr<ActorState>(x));
    x->rec.on = [&](const std::string& call) {
        if (call == "Exit") a.StateMgr().SetState(std::make_unique<RecActorState>(j, "fallback"));
    };
    j.Clear();
    a.StateMgr().SetState(std::make_unique<RecActorState>(j, "b"));
    EXPECT_EQ(j.entries, (Entries{"state:x.Exit", "state:b.Enter", "state:b.Exit", "state:fallback.Enter"}));
    EXPECT_EQ(a.StateMgr().State().ID(), "fallback");

    auto* lx = new RecLoader(j, "lx");
    a.SetLoader(std::unique_ptr<ActorLoader>(lx));
    lx->rec.on = [&](const std::string& call) {
        if (call == "OnDestroy") a.SetLoader(std::make_unique<RecLoader>(j, "lfallback"));
    };
    j.Clear();
    a.SetLoader(std::make_unique<RecLoader>(j, "lb"));
    EXPECT_EQ(j.entries, (Entries{"loader:lx.OnDestroy", "loader:lb.OnStart", "loader:lb.OnDestroy",
                                  "loader:lfallback.OnStart"}));
    EXPECT_EQ(a.Loader().ID(), "lfallback");

    j.Clear();
    a.OnDestroy();
    EXPECT_EQ(Only("state:"), (Entries{"state:fallback.Exit"}));
}

} // namespace
} // namespace orn::testing
