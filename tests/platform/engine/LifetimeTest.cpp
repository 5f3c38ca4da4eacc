/*
 * Checks when destroyed engine objects really go away, by stepping a TestHost and looking at Weak
 * handles and recorded callbacks. A deferred Destroy leaves its target readable until a destroy
 * phase that comes after LateUpdate in the same Step, while DestroyImmediate clears handles before
 * it returns. Hooks components append their callbacks to the vector behind g_log, which the
 * fixture points at its own log for the length of one test. Each TestHost is local to a test body,
 * so callbacks fired by its teardown still find that vector.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

// Null outside a running test. Hooks dereferences it unchecked, so its callbacks must run between
// SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

struct Hooks : eng::Behaviour {
    explicit Hooks(std::string i) : id(std::move(i)) {}
    std::string id;
    void OnDisable() override { g_log->push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_log->push_back(id + ".OnDestroy"); }
};

class LifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

TEST_F(LifetimeTest, WeakReadsUntilTheDestroyPhase)
{
    struct Probe : eng::Behaviour {
        eng::Weak<eng::SceneObject> target;
        std::vector<bool> seen;
        bool destroyNow = false;
        void Update() override
        {
            if (destroyNow) {
                eng::Destroy(target.Get());
                eng::Destroy(target.Get()); // twice: harmless
                destroyNow = false;
            }
        }
        void LateUpdate() override { seen.push_back(target.Get() != nullptr); }
    };
    eng::TestHost th;
    auto* victim = eng::SceneObject::Create("victim");
    auto* p = eng::SceneObject::Create("probe")->AddComponent<Probe>();
    p->target = victim;
    th.Step();
    p->destroyNow = true;
    th.Step();
    EXPECT_EQ(p->seen, (std::vector<bool>{true, true})); // still readable in LateUpdate of that frame
    EXPECT_EQ(p->target.Get(), nullptr);
    th.Step();
    EXPECT_EQ(p->seen.back(), false);
}

TEST_F(LifetimeTest, DestroyImmediateActsAtOnce)
{
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("x");
    so->AddComponent<Hooks>("x");
    eng::Weak<eng::SceneObject> w(so);
    eng::DestroyImmediate(so);
    EXPECT_EQ(w.Get(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"x.OnDisable", "x.OnDestroy"}));
    eng::DestroyImmediate(nullptr);
    eng::Destroy(nullptr);
}

TEST_F(LifetimeTest, ParentTakesItsSubtreePreOrder)
{
    eng::TestHost th;
    auto* p = eng::SceneObject::Create("p");
    auto* c1 = eng::SceneObject::Create("c1", p->transform());
    auto* g = eng::SceneObject::Create("g", c1->transform());
    auto* c2 = eng::SceneObject::Create("c2", p->transform());
    for (auto* o : {p, c1, g, c2})
        o->AddComponent<Hooks>(o->name());
    eng::Weak<eng::SceneObject> wg(g), wc2(c2);
    eng::Destroy(p);
    th.Step();
    // The whole subtree is disabled before the first OnDestroy. Both passes go depth first: g, the
    // child of c1, comes before c2, where a breadth-first walk would log c2 ahead of g.
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable", "c1.OnDisable", "g.OnDisable", "c2.OnDisable",
                                             "p.OnDestroy", "c1.OnDestroy", "g.OnDestroy", "c2.OnDestroy"}));
    EXPECT_EQ(wg.Get(), nullptr);
    EXPECT_EQ(wc2.Get(), nullptr);
    EXPECT_EQ(th.host().ActiveScene().rootCount(), 0);
}

TEST_F(LifetimeTest, DestroyingAComponentLeavesTheObject)
{
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("x");
    auto* h = so->AddComponent<Hooks>("h");
    eng::Weak<Hooks> wh(h);
    eng::Destroy(h);
    EXPECT_EQ(so->GetComponent<Hooks>(), h); // until the destroy phase
    th.Step();
    EXPECT_EQ(wh.Get(), nullptr);
    EXPECT_EQ(so->GetComponent<Hooks>(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"h.OnDisable", "h.OnDestroy"}));
    // A Transform cannot be destroyed on its own: the request ends in an Error line and the object
    // keeps its transform.
    eng::Destroy(so->transform());
    th.Step();
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "cannot destroy a Transform"));
    EXPECT_NE(so->transform(), nullptr);
}

TEST_F(LifetimeTest, DelayedDestroyWaitsForGameTime)
{
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("x");
    eng::Weak<eng::SceneObject> w(so);
    // The delay counts game time, which advances with Step. At 1/60 s a step, 29 steps give about
    // 0.483 s and the object survives; two more give about 0.517 s, past the 0.5 s delay.
    eng::Destroy(so, 0.5f);
    th.Step(29);
    EXPECT_NE(w.Get(), nullptr);
    th.Step(2);
    EXPECT_EQ(w.Get(), nullptr);
}

// Each phase: object k destroys another during the pass; nobody else is skipped or visited twice.
TEST_F(LifetimeTest, DestroyDuringAPhaseSkipsAndRepeatsNoOther)
{
    enum class Where { Fixed, Update, Late, Gui };
    struct Counter : eng::Behaviour {
        Where where;
        int* calls; // outside the object: victims are freed
        eng::SceneObject* victim = nullptr;
        bool immediate = false;
        Counter(Where w, int* c) : where(w), calls(c) {}
        // All four phase callbacks land here, and only the one matching where counts. The victim
        // is therefore destroyed in the middle of that phase's pass over the objects.
        void Hit(Where w)
        {
            if (w != where)
                return;
            ++*calls;
            if (victim) {
                if (immediate)
                    eng::DestroyImmediate(victim);
                else
                    eng::Destroy(victim);
                victim = nullptr;
            }
        }
        void FixedUpdate() override { Hit(Where::Fixed); }
        void Update() override { Hit(Where::Update); }
        void LateUpdate() override { Hit(Where::Late); }
        void OnGUI() override { Hit(Where::Gui); }
    };
    struct Case {
        Where where;
        int killer, victim;
        bool immediate;
    };
    // Covers a victim whose turn comes after its killer's, one whose turn came before, and an
    // object destroying itself, then the other phases and deferred destruction.
    const Case cases[] = {
        {Where::Update, 1, 3, true},  {Where::Update, 3, 1, true},  {Where::Update, 2, 2, true},
        {Where::Late, 0, 4, true},    {Where::Gui, 4, 0, true},     {Where::Fixed, 1, 2, true},
        {Where::Update, 1, 3, false}, {Where::Fixed, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "killer " << c.killer << " victim " << c.victim
                                          << (c.immediate ? " immediate" : " deferred"));
        eng::TestHost th;
        std::vector<eng::SceneObject*> objs;
        std::vector<Counter*> counters;
        int calls[5] = {};
        for (int i = 0; i < 5; ++i) {
            objs.push_back(eng::SceneObject::Create("o" + std::to_string(i)));
            counters.push_back(objs.back()->AddComponent<Counter>(c.where, &calls[i]));
        }
        th.Step(2); // past Start, and one fixed step
        // Drops the warm-up calls so that the counts belong to the single Step below, which must
        // hold exactly one fixed step for the Fixed cases.
        for (int& n : calls)
            n = 0;
        counters[c.killer]->victim = objs[c.victim];
        counters[c.killer]->immediate = c.immediate;
        th.Step();
        // Killer 1 with immediate victim 3 gives 1, 1, 1, 0, 1. With killer 3 and victim 1 the
        // victim has already run, and object 2 counts its call before destroying itself, so both
        // give all ones. Deferred victims still get their turn, as they live until the destroy
        // phase.
        for (int i = 0; i < 5; ++i) {
            // An immediate victim after its killer is gone before its turn; everyone else runs once.
            const int want = (c.immediate && i == c.victim && c.victim > c.killer) ? 0 : 1;
            EXPECT_EQ(calls[i], want) << i;
        }
    }
}

TEST_F(LifetimeTest, TrackedGivesTheSameTokenToPlainObjects)
{
    struct Model : eng::Tracked {
        int value = 7;
    };
    auto* m = new Model();
    eng::Weak<Model> w(m);
    eng::Weak<Model> copy = w;
    EXPECT_EQ(w->value, 7);
    delete m;
    EXPECT_EQ(w.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_FALSE(copy);

    // A copy of a tracked object is a new identity.
    Model a;
    Model b = a;
    eng::Weak<Model> wa(&a);
    EXPECT_NE(a.Token(), b.Token());
}

TEST_F(LifetimeTest, HostTeardownDestroysEverything)
{
    // Declared outside the block so that it outlives the host and can be read after teardown.
    eng::Weak<eng::SceneObject> w;
    {
        eng::TestHost th;
        auto* so = eng::SceneObject::Create("x");
        so->AddComponent<Hooks>("x");
        // Being kept across scene loads does not exempt the object from host teardown.
        so->KeepAcrossSceneLoads();
        w = so;
    }
    EXPECT_EQ(w.Get(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"x.OnDisable", "x.OnDestroy"}));
}

} // namespace
