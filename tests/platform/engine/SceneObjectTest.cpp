/*
 * Exercises the scene-object tree through its public calls: activation, parenting, sibling order,
 * lookup by name, tag and type, scene persistence, cloning and transform replacement. Tests build
 * a small tree with SceneObject::Create, change it, then read back flags, pointers and positions.
 * Small Behaviour subclasses count or log the callbacks they receive, which is how enable, create,
 * start and update events become visible. In SetActiveTable and SiblingIndex the rows run in order
 * on the same objects, so moving or inserting a row changes what later rows must expect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::SceneObject;
using eng::Vector3;

// The two counters move in opposite directions: enables rises by one per call and disables falls
// by one, so -2 stands for two OnDisable calls. Expected values in the tests use that sign.
struct Toggles : eng::Behaviour {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { --disables; }
};

class SceneObjectTest : public ::testing::Test {
protected:
    eng::TestHost th;
};

TEST_F(SceneObjectTest, SetActiveTable)
{
    // p -> c -> g. Each step sets one flag; flags and the enable/disable deltas of g are checked.
    struct Case {
        const char* who;
        bool value;
        bool pSelf, cSelf, gSelf; // after
        // True only when pSelf, cSelf and gSelf are all true, since an inactive ancestor switches
        // off everything below it.
        bool gInHierarchy;
        int gEnables, gDisables; // cumulative
    };
    // The counters move only in steps that flip gInHierarchy. Turning c back on in the third row
    // leaves them at 1 and -1 because g's own flag is still false; turning g on then completes the
    // chain and gives 2 enables.
    const Case steps[] = {
        {"c", false, true, false, true, false, 1, -1},
        {"g", false, true, false, false, false, 1, -1}, // already inactive in hierarchy: no call
        {"c", true, true, true, false, false, 1, -1},
        {"g", true, true, true, true, true, 2, -1},
        {"p", false, false, true, true, false, 2, -2},
        {"p", false, false, true, true, false, 2, -2}, // same value: nothing
        {"p", true, true, true, true, true, 3, -2},
    };
    auto* p = SceneObject::Create("p");
    auto* c = SceneObject::Create("c", p->transform());
    auto* g = SceneObject::Create("g", c->transform());
    auto* t = g->AddComponent<Toggles>();
    // Adding a component to an active object enables it at once, so the table starts from 1
    // enable. The assert ends the test here, as the cumulative counts below build on it.
    ASSERT_EQ(t->enables, 1);
    for (const Case& s : steps) {
        SCOPED_TRACE(std::string(s.who) + (s.value ? " on" : " off"));
        SceneObject* o = s.who[0] == 'p' ? p : (s.who[0] == 'c' ? c : g);
        o->SetActive(s.value);
        EXPECT_EQ(p->activeSelf(), s.pSelf);
        EXPECT_EQ(c->activeSelf(), s.cSelf);
        EXPECT_EQ(g->activeSelf(), s.gSelf);
        EXPECT_EQ(g->activeInHierarchy(), s.gInHierarchy);
        EXPECT_EQ(t->isActiveAndEnabled(), s.gInHierarchy);
        EXPECT_EQ(t->enables, s.gEnables);
        EXPECT_EQ(t->disables, s.gDisables);
    }
}

// OnCreate is tied to the first time the object is active in the hierarchy, not to AddComponent.
// The object k has its own flag on but sits under an inactive p, so created stays 0 until p is
// turned on.
TEST_F(SceneObjectTest, OnCreateWaitsForFirstActivation)
{
    struct Created : eng::Behaviour {
        int created = 0;
        void OnCreate() override { ++created; }
    };
    auto* p = SceneObject::Create("p");
    p->SetActive(false);
    auto* k = SceneObject::Create("k", p->transform())->AddComponent<Created>();
    EXPECT_EQ(k->created, 0);
    p->SetActive(true);
    EXPECT_EQ(k->created, 1);
    // A second cycle must not run OnCreate again, unlike OnEnable, which fires on each return to
    // active.
    p->SetActive(false);
    p->SetActive(true);
    EXPECT_EQ(k->created, 1);
}

// Each row builds its own parent and child, so rows are independent. With keepWorld true the local
// position is recomputed so that the world one stays; with false the local numbers stay and the
// world position follows the new parent.
TEST_F(SceneObjectTest, SetParentTable)
{
    struct Case {
        bool keepWorld;
        Vector3 parentPos, parentEuler, parentScale;
        Vector3 childWorldPos;      // before
        Vector3 expectLocal;        // after
    };
    // With the parent at x 10, world 11 becomes local 11 - 10 = 1. With parent scale 2, world (4,
    // 6, 8) is halved to (2, 3, 4). The last row carries (1, 2, 3) over as local despite the
    // parent's offset, turn and scale.
    const Case cases[] = {
        {true, {10, 0, 0}, {0, 0, 0}, {1, 1, 1}, {11, 2, 3}, {1, 2, 3}},
        {true, {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 1}}, // +x is local +z after a 90 deg heading
        {true, {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {4, 6, 8}, {2, 3, 4}},
        {false, {10, 0, 0}, {0, 90, 0}, {2, 2, 2}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto* parent = SceneObject::Create("parent");
        parent->transform()->SetPosition(c.parentPos);
        parent->transform()->SetEulerAngles(c.parentEuler);
        parent->transform()->SetLocalScale(c.parentScale);
        auto* child = SceneObject::Create("child");
        // The child is still a root here, so its world and local positions are equal. The
        // keepWorld false row relies on that.
        child->transform()->SetPosition(c.childWorldPos);
        child->transform()->SetParent(parent->transform(), c.keepWorld);
        const Vector3 l = child->transform()->localPosition();
        EXPECT_NEAR(l.x, c.expectLocal.x, 1e-4f);
        EXPECT_NEAR(l.y, c.expectLocal.y, 1e-4f);
        EXPECT_NEAR(l.z, c.expectLocal.z, 1e-4f);
        if (c.keepWorld) {
            const Vector3 w = child->transform()->position();
            EXPECT_NEAR((w - c.childWorldPos).magnitude(), 0.0f, 1e-4f);
        }
        EXPECT_EQ(child->transform()->parent(), parent->transform());
        eng::DestroyImmediate(parent);
    }
}

// Since b is a child of a, putting a under b would close a loop, and putting a under itself is the
// shortest loop. Both calls must leave a as a root. The log is searched once at the end, so it
// proves at least one reported refusal, not two.
TEST_F(SceneObjectTest, SetParentRefusesCycles)
{
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b", a->transform());
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    a->transform()->SetParent(a->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "cannot parent"));
}

// The own flag of k is not touched here; the parent chain alone decides. Moving under off gives
// the one disable, and moving back to the root enables again, which makes 2 with the enable from
// AddComponent.
TEST_F(SceneObjectTest, ReparentingUnderAnInactiveParentDisables)
{
    auto* off = SceneObject::Create("off");
    off->SetActive(false);
    auto* k = SceneObject::Create("k");
    auto* t = k->AddComponent<Toggles>();
    k->transform()->SetParent(off->transform());
    EXPECT_FALSE(k->activeInHierarchy());
    EXPECT_EQ(t->disables, -1);
    k->transform()->SetParent(nullptr);
    EXPECT_TRUE(k->activeInHierarchy());
    EXPECT_EQ(t->enables, 2);
}

TEST_F(SceneObjectTest, SiblingIndex)
{
    auto* p = SceneObject::Create("p");
    std::vector<SceneObject*> k;
    for (const char* n : {"a", "b", "c", "d"})
        k.push_back(SceneObject::Create(n, p->transform()));
    // Joins the child names in sibling order, so one string shows the moved child and any
    // neighbour that shifted wrongly.
    auto names = [&] {
        std::string s;
        for (auto* t : p->transform()->children())
            s += t->sceneObject()->name();
        return s;
    };
    struct Case {
        // Position in k, which keeps creation order (0 is a, 3 is d) however the siblings are
        // rearranged.
        int who;
        int op; // 0 first, 1 last, 2 set
        int index;
        const char* expect;
    };
    // Starting from abcd, each row works on the order the previous one left. Index 1 puts d
    // between c and b, so cbda becomes cdba. Indices out of range clamp: 99 moves b to the end,
    // and -5 means first, where c already is, so cdab stays.
    const Case cases[] = {
        {2, 0, 0, "cabd"}, {0, 1, 0, "cbda"}, {3, 2, 1, "cdba"}, {1, 2, 99, "cdab"}, {2, 2, -5, "cdab"},
    };
    for (const Case& c : cases) {
        eng::Transform* t = k[static_cast<size_t>(c.who)]->transform();
        if (c.op == 0)
            t->SetAsFirstSibling();
        else if (c.op == 1)
            t->SetAsLastSibling();
        else
            t->SetSiblingIndex(c.index);
        EXPECT_EQ(names(), c.expect);
    }
    EXPECT_EQ(k[1]->transform()->GetSiblingIndex(), 3);
}

TEST_F(SceneObjectTest, FindByNameAndPath)
{
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->transform());
    auto* b = SceneObject::Create("b", a->transform());
    auto* c = SceneObject::Create("c", b->transform());
    auto* x = SceneObject::Create("x", root->transform());
    auto* hidden = SceneObject::Create("hidden", root->transform());
    hidden->SetActive(false);
    struct Case {
        const char* path;
        SceneObject* expect;
    };
    // A path may begin at any depth, so b/c is found although b is no root, while a leading slash
    // ties the first part to a root, so /a/b fails. Each further part must be a direct child: a/c
    // misses because b lies between. Inactive objects are not found.
    const Case cases[] = {
        {"c", c},           {"a/b/c", c},  {"b/c", c},           {"/root/x", x}, {"/root/a/b", b},
        {"/a/b", nullptr},  {"hidden", nullptr}, {"a/c", nullptr}, {"", nullptr}, {"/root", root},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SceneObject::Find(k.path), k.expect) << k.path;
    // Transform::Find is relative and sees inactive children.
    EXPECT_EQ(root->transform()->Find("hidden"), hidden->transform());
    EXPECT_EQ(root->transform()->Find("a/b/c"), c->transform());
    EXPECT_EQ(root->transform()->Find("a/x"), nullptr);
}

TEST_F(SceneObjectTest, KeepAcrossSceneLoads)
{
    auto* root = SceneObject::Create("root");
    auto* child = SceneObject::Create("child", root->transform());
    child->KeepAcrossSceneLoads(); // takes its whole tree
    EXPECT_EQ(root->scene(), &th.host().PersistentScene());
    EXPECT_EQ(child->scene(), &th.host().PersistentScene());
    EXPECT_EQ(th.host().ActiveScene().rootCount(), 0);
    auto* other = SceneObject::Create("other");
    // Only other is left in the active scene for this call to destroy. The weak handles are made
    // after it and before the step, so they rely on destroyed objects lasting until the frame
    // runs.
    th.host().ActiveScene().DestroyAll();
    eng::Weak<SceneObject> w(other), kept(root);
    th.Step();
    EXPECT_EQ(w.Get(), nullptr);
    EXPECT_NE(kept.Get(), nullptr);
    EXPECT_EQ(SceneObject::Find("child"), child);
}

TEST_F(SceneObjectTest, LayersAndTagsByName)
{
    EXPECT_EQ(eng::LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(eng::LayerMask::NameToLayer("Nope"), -1);
    EXPECT_TRUE(eng::LayerMask::SetLayerName(9, "Tanks"));
    EXPECT_FALSE(eng::LayerMask::SetLayerName(3, "Builtin"));
    EXPECT_EQ(eng::LayerMask::LayerToName(9), "Tanks");
    // Default is layer 0 and Tanks layer 9, so the mask is 1 + 512 = 513; the unknown name adds no
    // bit.
    EXPECT_EQ(eng::LayerMask::GetMask({"Default", "Tanks", "Nope"}), (1u << 0) | (1u << 9));

    auto* so = SceneObject::Create("t");
    so->SetTag("Player");
    EXPECT_TRUE(so->CompareTag("Player"));
    // An undefined tag is refused with a logged error and the old tag stays. Once the tag is
    // added, the same call succeeds.
    so->SetTag("Ghost");
    EXPECT_EQ(so->tag(), "Player");
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "tag is not defined: Ghost"));
    eng::Tags::Add("Ghost");
    so->SetTag("Ghost");
    EXPECT_EQ(SceneObject::FindWithTag("Ghost"), so);
}

// Derived lets a search for Base match a subclass, and Other is unrelated to both, so it must stay
// out of their results.
struct Base : eng::Behaviour {};
struct Derived : Base {};
struct Other : eng::Behaviour {};

// Searches in children and in parents both begin at the object itself, then go down or up the
// tree.
TEST_F(SceneObjectTest, ComponentLookups)
{
    auto* root = SceneObject::Create("root");
    auto* mid = SceneObject::Create("mid", root->transform());
    auto* leaf = SceneObject::Create("leaf", mid->transform());
    auto* off = SceneObject::Create("off", root->transform());
    auto* rootOther = root->AddComponent<Other>();
    auto* d1 = mid->AddComponent<Derived>();
    // Added after d1, and that order decides both GetComponent<Base> and the order of the
    // GetComponents list.
    auto* b1 = mid->AddComponent<Base>();
    auto* leafBase = leaf->AddComponent<Base>();
    auto* offOther = off->AddComponent<Other>();
    off->SetActive(false);

    EXPECT_EQ(mid->GetComponent<Base>(), d1); // subclasses match; first added wins
    EXPECT_EQ(mid->GetComponent<Derived>(), d1);
    EXPECT_EQ(mid->GetComponents<Base>(), (std::vector<Base*>{d1, b1}));
    EXPECT_EQ(root->GetComponentInChildren<Base>(), d1);
    EXPECT_EQ(root->GetComponentsInChildren<Base>(), (std::vector<Base*>{d1, b1, leafBase}));
    EXPECT_EQ(root->GetComponentsInChildren<Other>(), (std::vector<Other*>{rootOther}));
    EXPECT_EQ(root->GetComponentsInChildren<Other>(true), (std::vector<Other*>{rootOther, offOther}));
    EXPECT_EQ(leaf->GetComponentInParent<Other>(), rootOther);
    EXPECT_EQ(leaf->GetComponentInParent<Base>(), leafBase);
    // leaf has a Base but no Derived, so the search passes leafBase and goes on up to mid.
    EXPECT_EQ(leaf->GetComponentInParent<Derived>(), d1);
    EXPECT_EQ(leafBase->GetComponent<eng::Transform>(), leaf->transform());
    EXPECT_EQ(root->GetComponent<Derived>(), nullptr);
}

// VisitRefs hands the three references to the visitor. The plain value is not listed there, yet it
// is expected in the clone too.
struct Pointer : eng::Behaviour {
    eng::Ref<eng::Transform> inside;
    eng::Ref<eng::SceneObject> outside;
    eng::Ref<Pointer> sibling;
    int value = 0;
    void VisitRefs(eng::RefVisitor& v) override { v(inside, outside, sibling); }
};

TEST_F(SceneObjectTest, InstantiateClonesDeeplyAndRemapsInsideRefs)
{
    auto* world = SceneObject::Create("world");
    auto* orig = SceneObject::Create("tank");
    orig->transform()->SetPosition({1, 2, 3});
    auto* turret = SceneObject::Create("turret", orig->transform());
    turret->transform()->SetLocalPosition({0, 1, 0});
    auto* p = orig->AddComponent<Pointer>();
    auto* q = turret->AddComponent<Pointer>();
    // inside and sibling point into the tree of orig, while world is not part of it. That split
    // decides which references must change in the clone.
    p->inside = turret->transform();
    p->outside = world;
    p->sibling = q;
    p->value = 42;
    turret->SetActive(false);

    auto* holder = SceneObject::Create("holder");
    holder->transform()->SetPosition({100, 0, 0});
    struct Case {
        eng::Transform* parent;
        bool worldStays;
        Vector3 expectWorld;
    };
    // With no parent, or with worldStays true, the clone stands where orig does. Otherwise the
    // local position (1, 2, 3) is kept under holder at x 100, so world x is 100 + 1 = 101.
    const Case cases[] = {
        {nullptr, false, {1, 2, 3}},
        {holder->transform(), true, {1, 2, 3}},
        {holder->transform(), false, {101, 2, 3}},
    };
    for (const Case& c : cases) {
        // Given a component, Instantiate copies the whole object tree and returns the matching
        // component on the copy.
        Pointer* cp = eng::Instantiate(p, c.parent, c.worldStays);
        ASSERT_NE(cp, nullptr);
        SceneObject* clone = cp->sceneObject();
        EXPECT_NE(clone, orig);
        EXPECT_EQ(clone->name(), "tank");
        EXPECT_EQ(clone->transform()->parent(), c.parent);
        EXPECT_NEAR((clone->transform()->position() - c.expectWorld).magnitude(), 0.0f, 1e-5f);
        EXPECT_EQ(cp->value, 42);
        ASSERT_EQ(clone->transform()->childCount(), 1);
        eng::Transform* cloneTurret = clone->transform()->GetChild(0);
        EXPECT_EQ(cp->inside.Get(), cloneTurret); // remapped into the clone
        EXPECT_EQ(cp->outside.Get(), world);       // outside stays
        EXPECT_EQ(cp->sibling.Get(), cloneTurret->sceneObject()->GetComponent<Pointer>());
        EXPECT_FALSE(cloneTurret->sceneObject()->activeSelf());
        EXPECT_NE(cp->GetInstanceID(), p->GetInstanceID());
    }
    EXPECT_EQ(p->inside.Get(), turret->transform()); // the original is untouched
}

TEST_F(SceneObjectTest, ClonesGetCreateAndEnableAtOnceAndStartNextFrame)
{
    struct Life : eng::Behaviour {
        std::vector<std::string>* out = nullptr;
        void OnCreate() override { out->push_back("create"); }
        void OnEnable() override { out->push_back("enable"); }
        void Start() override { out->push_back("start"); }
        void Update() override { out->push_back("update"); }
    };
    std::vector<std::string> log;
    auto* orig = SceneObject::Create("o");
    // The object is off while Life is added, so OnCreate waits until out is set. On an active
    // object it would run inside AddComponent and push through a null pointer.
    orig->SetActive(false);
    orig->AddComponent<Life>()->out = &log;
    orig->SetActive(true);
    // Lets the original run its own Start now, so the single start logged further down can only be
    // the clone's.
    th.Step();
    log.clear();
    eng::Instantiate(orig);
    EXPECT_EQ(log, (std::vector<std::string>{"create", "enable"}));
    log.clear();
    th.Step();
    // The clone's Start in the start phase, then both Updates in creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "update"}));
}

// Adding a Transform subclass replaces the object's transform instead of adding a second one. As k
// sits mid-chain, links are checked both ways: p must list the new transform as its child, and kk
// must point up to it.
TEST_F(SceneObjectTest, ReplacingTheTransformKeepsTheHierarchy)
{
    struct Special : eng::Transform {};
    auto* p = SceneObject::Create("p");
    auto* k = SceneObject::Create("k", p->transform());
    auto* kk = SceneObject::Create("kk", k->transform());
    k->transform()->SetLocalPosition({1, 2, 3});
    auto* s = k->AddComponent<Special>();
    EXPECT_EQ(k->transform(), s);
    EXPECT_EQ(s->parent(), p->transform());
    EXPECT_EQ(p->transform()->GetChild(0), s);
    EXPECT_EQ(kk->transform()->parent(), s);
    EXPECT_EQ(s->localPosition(), Vector3(1, 2, 3));
}

} // namespace
