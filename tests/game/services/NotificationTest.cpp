/*
 * Checks how a notification count travels from the setter through the service and its model to
 * linked ancestors, listeners and the dot items on screen. Recorder objects write every callback
 * into one log shared through the fixture, so a test can compare both the calls and their order.
 * Registering a listener already reports the current value, which is why a log is often cleared
 * between setup and the step under test. The game manager owns the model and the service, while
 * the fixture keeps plain pointers to them. One test works on the model alone, to check its index
 * and node addresses under growth.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationItem.h"
#include "game/services/NotificationModel.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/services/ServicesTestSupport.h"
#include "tests/support/uikit/skarn/ServiceKit.h"

namespace skarn::test {
namespace {

using Ids = GameNotificationIDs;

// One logged callback. The recorder's name, with a suffix for init and shutdown calls, goes into
// who, so calls of different kinds and recorders can be compared as one ordered list.
struct Call {
    std::string who;
    std::string id;
    int value;
    bool operator==(const Call&) const = default;
};

// Listener that writes each callback to a log it does not own, so the log has to outlive it.
class Recorder : public INotificationCount {
public:
    Recorder(std::string n, std::vector<Call>& log) : name(std::move(n)), log(log) {}
    void InitNotificationValue(const std::string& id, std::int32_t v) override { log.push_back({name + ":init", id, v}); }
    void OnNotificationCountChanged(const std::string& id, std::int32_t v) override {
        log.push_back({name, id, v});
        // The hook runs after the entry is stored, so a hook that throws or changes the
        // registrations still leaves its own call in the log.
        if (onChange) onChange();
    }
    void OnServiceShutDown() override { log.push_back({name + ":shutdown", "", 0}); }
    std::string name;
    std::vector<Call>& log;
    std::function<void()> onChange;
};

class NotificationTest : public ServicesTest {
protected:
    // The manager takes ownership and returns raw pointers. After RemoveService(svc) a test must
    // not use svc again.
    NotificationTest() {
        model = gm().AddModel(std::make_unique<NotificationModel>());
        svc = gm().AddService(std::make_unique<NotificationCountService>());
    }
    // Recorders live in the fixture: the service tells them at teardown.
    Recorder& R(const std::string& name) { return recorders.emplace_back(name, log); }
    NotificationModel* model;
    NotificationCountService* svc;
    std::vector<Call> log;
    // A deque keeps its elements in place when emplace_back adds more. The references from R and
    // the pointers held by the service would dangle if a growing vector moved the recorders.
    std::deque<Recorder> recorders;
};

TEST_F(NotificationTest, IdsComeFromOneList) {
    EXPECT_EQ(Ids::FRIEND_SYSTEM, "GameNotificationIDs.FRIEND_SYSTEM");
    // Ties each constant's name to its text. A prefix is compared, not the whole string, because a
    // format id carries more after the name.
    for (const auto& [name, id] : Ids::All)
        EXPECT_TRUE(id.starts_with("GameNotificationIDs." + std::string(name))) << name;
    EXPECT_EQ(Ids::Fill(Ids::CHAT_USER, 42), "GameNotificationIDs.CHAT_USER:42");
    EXPECT_EQ(Ids::Fill(Ids::GARAGE_CAR_FORMAT, "t1"), "GameNotificationIDs.GARAGE_CAR_FORMAT.t1");
    EXPECT_EQ(ServiceHelper::notificationCountService(), svc);
}

TEST_F(NotificationTest, FriendSumsAndNotificationOrder) {
    // The parent has no count of its own here, so its total is the sum of the children: 2 + 1 = 3,
    // then 0 + 1 = 1.
    Recorder& sys = R("sys");
    Recorder& req = R("req");
    svc->SetParent(std::string(Ids::FRIEND_REQUESTS), std::string(Ids::FRIEND_SYSTEM));
    svc->SetParent(std::string(Ids::FRIEND_NEW_FRIEND), std::string(Ids::FRIEND_SYSTEM));
    svc->RegisterListener(Ids::FRIEND_SYSTEM, &sys);
    svc->RegisterListener(Ids::FRIEND_REQUESTS, &req);
    svc->SetNotificationCount(Ids::FRIEND_REQUESTS, 2);
    svc->SetNotificationCount(Ids::FRIEND_NEW_FRIEND, 1);
    EXPECT_EQ(svc->GetNotificationCount(Ids::FRIEND_SYSTEM), 3);
    log.clear();
    svc->SetNotificationCount(Ids::FRIEND_REQUESTS, 0);
    // The changed id's own listeners are told first, then those of the parent with the new total.
    EXPECT_EQ(log, (std::vector<Call>{{"req", std::string(Ids::FRIEND_REQUESTS), 0},
                                      {"sys", std::string(Ids::FRIEND_SYSTEM), 1}}));
}

TEST_F(NotificationTest, LinksNotifyAncestorsOnlyAndAreNotDoubled) {
    Recorder& child = R("child");
    Recorder& parent = R("parent");
    Recorder& top = R("top");
    svc->SetParent("P", "TOP");
    svc->SetNotificationCount("C", 4);
    svc->RegisterListener("C", &child);
    svc->RegisterListener("P", &parent);
    svc->RegisterListener("TOP", &top);
    log.clear();
    // C already holds 4, so the new link lifts P and TOP from 0 to 4 and both are told, nearest
    // first. C's own value did not change, so its listener stays silent.
    svc->SetParent("C", "P");
    EXPECT_EQ(log, (std::vector<Call>{{"parent", "P", 4}, {"top", "TOP", 4}}));
    // Repeating a link has to be a no-op, or TOP would count C twice and give 8.
    svc->SetParent("C", "P");
    EXPECT_EQ(svc->GetNotificationCount("TOP"), 4) << "the same link twice counts once";
    EXPECT_EQ(svc->GetNotificationCount("NOBODY"), 0);
    EXPECT_EQ(svc->GetNotificationCount(""), 0);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "Notification id is empty. return 0 by default."));
}

TEST_F(NotificationTest, DiamondCountsTwiceAndCyclesAreRefused) {
    svc->SetParent("C", "P1");
    svc->SetParent("C", "P2");
    svc->SetParent("P1", "R");
    svc->SetParent("P2", "R");
    svc->SetNotificationCount("C", 5);
    // R is reached through P1 and through P2, and each path contributes: 5 + 5 = 10.
    EXPECT_EQ(svc->GetNotificationCount("R"), 10);
    // The walk goes depth first, finishing P1's ancestors before P2. R appears once per path,
    // which matches the doubled sum.
    EXPECT_EQ(model->GetParentsRecursively("C"), (std::vector<std::string>{"P1", "R", "P2", "R"}));

    // Three ways to close a loop: an ancestor placed under its descendant, an id under itself, and
    // a direct link reversed.
    for (auto [child, parent] : {std::pair{"R", "C"}, std::pair{"R", "R"}, std::pair{"P1", "C"}}) {
        th().ClearLines();
        svc->SetParent(child, parent);
        EXPECT_EQ(CountWith(Errors(), std::string("notification link would form a cycle:") + child + ", " + parent),
                  1);
    }
    // The refused links left nothing behind: R follows with 6 + 6 = 12, and C still reports only
    // its own 6.
    svc->SetNotificationCount("C", 6);
    EXPECT_EQ(svc->GetNotificationCount("R"), 12);
    EXPECT_EQ(svc->GetNotificationCount("C"), 6);
}

TEST_F(NotificationTest, TotalsSaturate) {
    svc->SetParent("A", "SUM");
    svc->SetParent("B", "SUM");
    // Two maximum values would wrap in 32 bits, so the parent's total is held at INT32_MAX.
    svc->SetNotificationCount("A", INT32_MAX);
    svc->SetNotificationCount("B", INT32_MAX);
    EXPECT_EQ(svc->GetNotificationCount("SUM"), INT32_MAX);
    // The exact sum comes back once it fits: INT32_MAX + (-5). Applying the change of B to the
    // capped total would give -5 instead.
    svc->SetNotificationCount("B", -5);
    EXPECT_EQ(svc->GetNotificationCount("SUM"), INT32_MAX - 5);
}

// Thousands of ids, some prefixes of others, found through every growth of the model's index: each keeps
// its node (the pointers links hold), its value and its parents' sums; an id never set stays absent.
TEST(NotificationModelTest, ManyIdsKeepTheirNodesAndSumsAsTheModelGrows) {
    NotificationModel m;
    std::vector<std::string> ids;
    std::vector<const NotificationModel::Node*> first;
    for (int i = 0; i < 3000; ++i) {
        // For i = 3, 4 and 5 this yields u1, u1:4 and u1:5, so u1 is a prefix of its neighbours
        // and also of u10.
        ids.push_back(i % 3 == 0 ? "u" + std::to_string(i / 3)
                                 : "u" + std::to_string(i / 3) + ":" + std::to_string(i));
        ASSERT_TRUE(m.SetParent(ids.back(), "g" + std::to_string(i % 7)));
        m.SetNotificationCount(ids.back(), i % 5);
        // The address is taken while the model is still small and compared after all 3000
        // insertions, so a node moved by growth would show up.
        first.push_back(m.Find(ids.back()));
        ASSERT_NE(first.back(), nullptr);
    }
    // Expected sums, built apart from the model: id i adds i % 5 to group i % 7.
    std::int64_t groups[7] = {};
    for (int i = 0; i < 3000; ++i) {
        const NotificationModel::Node* n = m.Find(ids[i]);
        ASSERT_EQ(n, first[i]) << ids[i];
        EXPECT_EQ(n->id, ids[i]);
        EXPECT_EQ(m.GetNotificationCount(ids[i]), i % 5);
        groups[i % 7] += i % 5;
    }
    for (int g = 0; g < 7; ++g)
        EXPECT_EQ(m.GetNotificationCount("g" + std::to_string(g)), groups[g]);
    // Near misses: u1: is only the start of real ids, g7 and u1000 lie one past the last group and
    // the last plain id, and u0:0 was stored as u0.
    for (const char* absent : {"u", "u1:", "g7", "u1000", "u0:0", ""}) {
        EXPECT_EQ(m.Find(absent), nullptr) << absent;
        EXPECT_EQ(m.GetNotificationCount(absent), 0) << absent;
    }
    EXPECT_EQ(NotificationModel().Find("g0"), nullptr);
}

TEST_F(NotificationTest, ListenersTwiceRemovalDuringWalkAndShutdown) {
    Recorder& a = R("a");
    Recorder& b = R("b");
    Recorder& c = R("c");
    Recorder& late = R("late");
    svc->RegisterListener("X", &a);
    // Registering the same listener twice makes two entries, so it is called twice per change
    // until one is removed.
    svc->RegisterListener("X", &a);
    svc->RegisterListener("X", &b);
    svc->RegisterListener("X", &c);
    EXPECT_EQ(log.front(), (Call{"a:init", "X", 0})) << "a fresh id gives 0 at once";
    // a unregisters itself once, b removes c and adds a late listener during the walk.
    bool once = false;
    // Only the first call unregisters, and it takes away one of a's two entries. The flag stops
    // the second call from removing the other as well.
    a.onChange = [&] {
        if (!once) svc->UnregisterListener("X", &a);
        once = true;
    };
    // A removal counts within the running walk, so c is not reached. The listener added during the
    // walk gets the current value through init but no change call until the next walk.
    b.onChange = [&] {
        svc->UnregisterListener("X", &c);
        svc->RegisterListener("X", &late);
        b.onChange = nullptr;
    };
    log.clear();
    svc->SetNotificationCount("X", 1);
    EXPECT_EQ(log, (std::vector<Call>{{"a", "X", 1}, {"a", "X", 1}, {"b", "X", 1}, {"late:init", "X", 1}}));
    log.clear();
    svc->SetNotificationCount("X", 2);
    // The next walk sees the settled list: one entry of a, then b, then late.
    EXPECT_EQ(log, (std::vector<Call>{{"a", "X", 2}, {"b", "X", 2}, {"late", "X", 2}}));

    log.clear();
    gm().RemoveService(svc);
    // The three remaining entries are each told of the shutdown once.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(CountWith({log[0].who, log[1].who, log[2].who}, ":shutdown"), 3);
}

TEST_F(NotificationTest, ThrowingListenerLeavesTheOthersCalled) {
    Recorder& a = R("a");
    Recorder& b = R("b");
    svc->RegisterListener("X", &a);
    svc->RegisterListener("X", &b);
    // The exception must not leave SetNotificationCount or end the walk. The entry of a is logged
    // before the throw, so two entries mean both listeners ran.
    a.onChange = [] { throw std::runtime_error("boom"); };
    log.clear();
    svc->SetNotificationCount("X", 3);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), (Call{"b", "X", 3}));
}

TEST_F(NotificationTest, DotItemShowsTheValue) {
    struct Case {
        int value;
        bool showNum;
        bool dot;
        bool num;
        const char* text;
    };
    // Above 99 the text becomes 99+, while 99 is still written out. Zero hides dot and number
    // although the text is set, and without showNum only the dot appears.
    const Case cases[] = {{100, true, true, true, "99+"}, {99, true, true, true, "99"},
                          {0, true, false, false, "0"},   {5, false, true, false, "5"}};
    for (const Case& c : cases) {
        eng::SceneObject* so = skarnkit::BuildInactive(skarnkit::NotificationDotTpl("DOT", c.showNum));
        so->SetActive(true);
        auto* item = so->GetComponent<NotificationItem>();
        // The count is set after activation because the service still holds the previous case's
        // value for this id.
        svc->SetNotificationCount("DOT", c.value);
        EXPECT_EQ(item->dotImg->sceneObject()->activeSelf(), c.dot) << c.value;
        EXPECT_EQ(item->notificationCountTxt->sceneObject()->activeSelf(), c.num) << c.value;
        EXPECT_EQ(item->notificationCountTxt->text(), c.text) << c.value;
        // Destroy takes effect with the next step, and only then is the listener count checked.
        eng::Destroy(so);
        th().Step();
        EXPECT_EQ(svc->ListenerCount("DOT"), 0u) << "destroyed items unregister";
    }
}

TEST_F(NotificationTest, DotItemIdChangesWrongIdsAndShutdown) {
    eng::SceneObject* so = skarnkit::BuildInactive(skarnkit::NotificationDotTpl());
    so->SetActive(true);
    auto* item = so->GetComponent<NotificationItem>();
    EXPECT_EQ(svc->ListenerCount(""), 0u);
    // Changing the id moves the registration, so nothing stays behind under ONE.
    item->SetNotificationID("ONE");
    item->SetNotificationID("TWO");
    EXPECT_EQ(svc->ListenerCount("ONE"), 0u);
    EXPECT_EQ(svc->ListenerCount("TWO"), 1u);
    // A call for an id the item no longer has is refused with a warning. Had the 3 been accepted,
    // the dot would be showing.
    item->OnNotificationCountChanged("ONE", 3);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "wrong notification callback NotificationID : TWO, id: ONE"));
    EXPECT_FALSE(item->dotImg->sceneObject()->activeSelf());

    gm().RemoveService(svc);
    // Shutdown clears the item's id, so destroying the item afterwards has nothing to unregister
    // and logs no warning.
    EXPECT_EQ(item->NotificationID(), "");
    th().ClearLines();
    eng::Destroy(so);
    th().Step();
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 0);

    eng::SceneObject* orphan = skarnkit::BuildInactive(skarnkit::NotificationDotTpl("DOT"));
    orphan->SetActive(true);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no notification service"));
}

TEST_F(NotificationTest, ItemsDestroyedDuringOrBeforeAWalkAreNotCalled) {
    Recorder& killer = R("killer");
    svc->RegisterListener("X", &killer);
    // Registered between killer and after, so the walk would reach this item right after the hook
    // has destroyed it.
    eng::SceneObject* victim = skarnkit::BuildInactive(skarnkit::NotificationDotTpl("X"));
    victim->SetActive(true);
    Recorder& after = R("after");
    svc->RegisterListener("X", &after);
    // DestroyImmediate removes the item inside the callback, in the middle of the walk. The
    // listener behind it must still get its call.
    killer.onChange = [&] { eng::DestroyImmediate(victim); };
    log.clear();
    svc->SetNotificationCount("X", 1);
    EXPECT_EQ(log, (std::vector<Call>{{"killer", "X", 1}, {"after", "X", 1}}));
    EXPECT_EQ(svc->ListenerCount("X"), 2u);
    // The victim is gone, so the hook must not run again on the old pointer in the walks below.
    killer.onChange = nullptr;

    eng::SceneObject* pending = skarnkit::BuildInactive(skarnkit::NotificationDotTpl("X"));
    pending->SetActive(true);
    // Without a step the item is marked destroyed but still registered. The walk warns instead of
    // updating it and drops its entry, leaving two.
    eng::Destroy(pending);
    svc->SetNotificationCount("X", 2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "notification item is destroyed:X"));
    EXPECT_EQ(svc->ListenerCount("X"), 2u);
    th().Step();
    log.clear();
    svc->SetNotificationCount("X", 3);
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
} // namespace skarn::test
