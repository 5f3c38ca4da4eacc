/*
 * Checks the garage controller, and the tank upgrade controller beside it, by sending requests
 * through a router that records them and lets a test answer each one by its index. A test first
 * gives the user cars with Owned where it needs them, then calls Start to create the model and
 * both controllers. It then calls a controller method, answers the request and looks at the garage
 * model, the sent paths and bodies, the log and the toasts. The game manager owns the model and
 * the controllers, and the fixture keeps plain pointers to them. Later tests add the table model
 * and the room controller to follow the way into and out of a room.
 */
#include "game/garage/GarageController.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "protocol/match_room.pb.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

class GarageControllerTest : public HomeTest {
protected:
    // Listens from construction on, so a list change raised while Start builds the model is
    // counted too. This handler is also part of any handler count a test takes on the list event.
    GarageControllerTest() {
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                        orn::EventMgr::EventHandler(this, &GarageControllerTest::OnList));
    }
    // Builds an equal handler from the same object and method, which is what the bus has to match
    // on, since the one given at registration was a temporary. This body runs before the
    // destructor of HomeTest, so the fixture leaves the bus before its own parts go away.
    ~GarageControllerTest() override {
        gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                          orn::EventMgr::EventHandler(this, &GarageControllerTest::OnList));
    }
    void OnList(const orn::Event&) { ++listEvents; }
    // Kept out of the constructor so that a test can call Owned, or count handlers, before the
    // model and controllers exist.
    void Start() {
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        ctl = gm().AddController(std::make_unique<GarageController>());
        upgrade = gm().AddController(std::make_unique<TankUpgradeController>());
    }
    static proto::CarInfosRes Cars(std::initializer_list<proto::CarInfo> cars) {
        proto::CarInfosRes res;
        // Touching the sub-message marks it as present in the encoded answer, although none of its
        // fields is set.
        res.mutable_base();
        for (const auto& c : cars)
            *res.add_cars() = c;
        return res;
    }

    // These three are null until Start. The game manager took the objects over as unique pointers,
    // so nothing here deletes them.
    UserGarageModel* garage = nullptr;
    GarageController* ctl = nullptr;
    TankUpgradeController* upgrade = nullptr;
    // Runs from the start of the fixture and is not reset, so a test compares it with a value it
    // took earlier.
    int listEvents = 0;
};

TEST_F(GarageControllerTest, CarInfosAppliesAWholeAnswerWithOneRebuildAndThenTheCallersHandler) {
    Start();
    std::vector<std::string> order;
    // The entry holds the car count at the time the caller runs. "caller:3:0" therefore means that
    // the three cars were already in the garage and the error code was 0.
    ctl->GetCarsInfo({"car_a", "car_b", "car_free"}, [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        order.push_back("caller:" + std::to_string(garage->CarCount()) + ":" + std::to_string(rsp.ErrorCode));
    });
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/car/infos"}));
    EXPECT_EQ(router->Body<proto::CarInfosReq>(0).carids_size(), 3);
    // Taken just before the answer, because Start may already have raised the event. Three cars
    // must then add one event, not three.
    const int before = listEvents;
    const auto res = Cars({Car("car_a"), Car("car_b"), Car("car_free")});
    router->Answer(0, 0, &res);
    EXPECT_EQ(listEvents, before + 1);
    EXPECT_EQ(order, (std::vector<std::string>{"caller:3:0"})) << "the controller's handler runs first";

    // A failure goes to the error handling; the caller still sees it.
    ctl->GetCarsInfo({"car_x"}, [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        order.push_back("caller:" + std::to_string(rsp.ErrorCode));
    });
    // The second request has index 1. It fails with a non-zero code and no body, so the garage
    // must keep its three cars.
    router->Answer(1, 1407);
    EXPECT_EQ(order.back(), "caller:1407");
    EXPECT_EQ(garage->CarCount(), 3);
}

TEST_F(GarageControllerTest, UnlockAddsTheCarsSelectsTheLastAndRefusesASecondInFlight) {
    Owned({Car("car_a")});
    Start();
    ctl->UnlockTank("car_b");
    // Sent again before the first request is answered, so it is dropped with a log line instead of
    // reaching the router.
    ctl->UnlockTank("car_b");
    EXPECT_EQ(router->sent.size(), 1u);
    EXPECT_EQ(CountContaining("car request in flight:car_b"), 1);
    EXPECT_EQ(router->Body<proto::CarUnlockReq>(0).carid(), "car_b");
    // car_b comes last on purpose, as the last car of the answer becomes the current one. With
    // car_a already owned the count goes from 1 to 3.
    const auto res = Cars({Car("car_free"), Car("car_b")});
    router->Answer(0, 0, &res);
    EXPECT_EQ(garage->CarCount(), 3);
    EXPECT_EQ(garage->CurCar()->id, "car_b");
    // The choice is also written to the preferences, not just to the model.
    EXPECT_EQ(eng::Prefs::GetString("u1:LAST_SELECT_CAR_ID"), "car_b");
    // car_b is owned by now and the request still goes out, so the refusal above depends on the
    // open request and not on ownership.
    ctl->UnlockTank("car_b");
    EXPECT_EQ(router->sent.size(), 2u) << "the answer ended the flight";
    // A success that names no car changes neither the garage nor the choice.
    const auto none = Cars({});
    router->Answer(1, 0, &none);
    EXPECT_EQ(garage->CarCount(), 3);
    EXPECT_EQ(garage->CurCar()->id, "car_b");
    // An exception in a handler is logged with this text. Zero lines show that looking for the
    // last car of an empty list did not throw.
    EXPECT_EQ(CountContaining("car request handler failed"), 0);
}

TEST_F(GarageControllerTest, ARemovedControllerLeavesNoHandlerOnTheBus) {
    using GGE = orn::GameGeneralEvents;
    // The garage list and three redeemer dictionaries. Each name is kept as a string because the
    // same list is used for counting and later for emitting.
    const std::string events[] = {std::string(GGE::GARAGE_MY_GARAGE_LIST_CHANGED),
                                  GGE::RedeemerDictChanged("tank_blueprint"),
                                  GGE::RedeemerDictChanged("resource"), GGE::RedeemerDictChanged("tank")};
    auto counts = [&] {
        std::vector<std::size_t> n;
        for (const std::string& e : events)
            n.push_back(gm().EventMgr().HandlerCount(e));
        return n;
    };
    // Taken before Start and already including the fixture's own list handler, so the checks below
    // compare against it instead of fixed numbers.
    const std::vector<std::size_t> before = counts();
    Start();
    // Start may add exactly one handler per event. Since removing the garage controller alone
    // brings the counts back, those handlers belong to it.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(counts()[i], before[i] + 1) << events[i];
    gm().RemoveController("GarageController");
    // Lets one frame pass before counting again, so a removal that finishes on the next step is
    // covered as well.
    th().Step();
    EXPECT_EQ(counts(), before);
    // Nothing of the gone controller answers a later change.
    for (const std::string& e : events)
        gm().EventMgr().EmitEvent(orn::GeneralEvent(e));
    EXPECT_TRUE(router->sent.empty());
}

// SelectWhenOwned remembers a car the garage lacks and selects it when an answer brings it. The
// wait ends once it is fulfilled or once the player picks another car through SetCurCar.
TEST_F(GarageControllerTest, ACarChosenBeforeTheGarageHasItIsSelectedOnceCarInfosBringsIt) {
    struct Case {
        const char* name;
        const char* bought;
        std::function<void(GarageController&)> meanwhile;
        const char* expected;
    };
    // The garage is shared by the cases. The first one brings car_b into it, so the second needs
    // car_d, a car that is still not owned.
    const Case cases[] = {
        {"brought", "car_b", [](GarageController&) {}, "car_b"},
        {"the player chose another car meanwhile", "car_d", [](GarageController& c) { c.SetCurCar("car_a"); },
         "car_a"},
    };
    Owned({Car("car_a"), Car("car_c")});
    Start();
    // Asks for one car and answers that request at once. The router keeps its earlier requests, so
    // the newest is at size minus one.
    auto answer = [&](const char* car) {
        ctl->GetCarsInfo({car});
        const auto res = Cars({Car(car)});
        router->Answer(router->sent.size() - 1, 0, &res);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the choice back to car_c through the model, so that each case starts from the same
        // current car.
        garage->SetCurCarById("car_c");
        ctl->SelectWhenOwned(c.bought);
        EXPECT_EQ(garage->CurCar()->id, "car_c") << "not the garage's yet";
        answer("car_c");
        EXPECT_EQ(garage->CurCar()->id, "car_c") << "an answer without it changes nothing";
        // In the second case this picks car_a through the controller. When car_d arrives
        // afterwards, car_a has to stay selected.
        c.meanwhile(*ctl);
        answer(c.bought);
        EXPECT_EQ(garage->CurCar()->id, c.expected);
        // Once only: a later answer with the car leaves the player's choice.
        garage->SetCurCarById("car_a");
        answer(c.bought);
        EXPECT_EQ(garage->CurCar()->id, "car_a");
    }
    // An owned car is selected at once.
    ctl->SelectWhenOwned("car_c");
    EXPECT_EQ(garage->CurCar()->id, "car_c");
}

TEST_F(GarageControllerTest, AnOwnedCarAnswerReReadsTheCarBeforeTheToast) {
    Start();
    std::vector<std::size_t> toastsAtSend;
    // Notes how many toasts were up when each request left. {0, 0} means that the re-read was sent
    // before the error toast appeared.
    router->onSend = [&](const orn::HttpRequest&) { toastsAtSend.push_back(hooks.toast.shown.size()); };
    ctl->UnlockTank("car_a");
    // The answer has no body, so the car to read again has to come from the request that was sent.
    router->Answer(0, GarageController::WERR_TANK_HAS_OWNED);
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/tank/unlock", "/car/infos"}));
    EXPECT_EQ(router->Body<proto::CarInfosReq>(1).carids(0), "car_a");
    EXPECT_EQ(toastsAtSend, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(hooks.toast.shown.size(), 1u) << "the error toast follows";

    // A body that does not decode skips the re-read.
    ctl->UnlockTank("car_b");
    // Spoils the stored request before it is answered, because the controller decodes the car id
    // from it. The first unlock and its re-read took indexes 0 and 1, so this request is number 2.
    router->sent.back()->Data = std::vector<std::uint8_t>{0xff, 0xff, 0xff};
    router->Answer(2, GarageController::WERR_TANK_HAS_OWNED);
    EXPECT_EQ(router->sent.size(), 3u);
    EXPECT_EQ(CountContaining("decode request body failed:/tank/unlock"), 1);
}

TEST_F(GarageControllerTest, UpgradeReplacesTheCarAndALevelMismatchReReadsIt) {
    Owned({Car("car_a", 1)});
    Start();
    bool callerSaw = false;
    // Reads the level inside the callback, which shows that the model already holds the level 2
    // car when the caller is told.
    upgrade->UpgradeTank("car_a", 1, [&](orn::HttpRequest&, orn::HttpResponse&) {
        callerSaw = garage->GetMyCar("car_a")->Level == 2;
    });
    upgrade->UpgradeTank("car_a", 1);
    ASSERT_EQ(router->sent.size(), 1u) << "one upgrade per car in flight";
    const auto body = router->Body<proto::CarLevelupReq>(0);
    EXPECT_EQ(body.carid(), "car_a");
    EXPECT_EQ(body.currentlevel(), 1);
    proto::CarLevelupRes res;
    *res.mutable_car() = Car("car_a", 2);
    router->Answer(0, 0, &res);
    EXPECT_TRUE(callerSaw);
    EXPECT_EQ(garage->CurCarInfo()->Level, 2);

    // The first upgrade has been answered, so the same car may be sent again. Level 1 is now
    // behind the model's level 2, and the mismatch answer makes the controller fetch the car once
    // more.
    upgrade->UpgradeTank("car_a", 1);
    router->Answer(1, TankUpgradeController::WERR_TANK_LEVEL_NOT_REACH);
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/tank/upgrade", "/tank/upgrade", "/car/infos"}));
    EXPECT_EQ(router->Body<proto::CarInfosReq>(2).carids(0), "car_a");
}

TEST_F(GarageControllerTest, SlotUpgradeHandsTheRawAnswerToTheCaller) {
    Start();
    // Starts at a value other than the answer's code, so 1029 can only come from the callback.
    std::int32_t seen = -99;
    ctl->UpgradeTankSlot("car_a", "main_weapon", 2,
                         [&](orn::HttpRequest&, orn::HttpResponse& rsp) { seen = rsp.ErrorCode; });
    const auto body = router->Body<proto::CarSlotLevelupReq>(0);
    EXPECT_EQ(body.carid(), "car_a");
    EXPECT_EQ(body.slotid(), "main_weapon");
    EXPECT_EQ(body.currentlevel(), 2);
    router->Answer(0, 1029);
    EXPECT_EQ(seen, 1029);
    EXPECT_TRUE(hooks.toast.shown.empty()) << "no handling of its own";
}

TEST_F(GarageControllerTest, AHandlerThatThrowsLetsTheOtherRun) {
    Start();
    // The caller's exception is caught and logged with the request path. The car still reaches the
    // garage, because the controller's own handler is not affected.
    ctl->GetCarsInfo({"car_a"},
                     [](orn::HttpRequest&, orn::HttpResponse&) { throw std::runtime_error("boom"); });
    const auto res = Cars({Car("car_a")});
    router->Answer(0, 0, &res);
    EXPECT_EQ(garage->CarCount(), 1);
    EXPECT_EQ(CountContaining("car request handler failed:/car/infos"), 1);
}

TEST_F(GarageControllerTest, ProceedToRoomByMatchTypeAndTable) {
    // A new match group first needs the push link: the room controller's refusal shows it was asked.
    struct Case {
        const char* type;
        // The id decides between creating and changing. In a room, an empty id creates and "r1"
        // changes the car. In a rank match, "g1" changes the car, while an empty id sends nothing
        // and leaves one refusal in the log.
        const char* tid;
        const char* path;
    } cases[] = {{"room", "", "/room/create"},
                 {"room", "r1", "/room/changecar"},
                 {"rank", "g1", "/match/changecar"},
                 {"rank", "", ""}};
    Owned({Car("car_a")});
    Start();
    auto* table = gm().AddModel(std::make_unique<CounterpartTableModel>());
    gm().AddController(std::make_unique<RoomController>());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.tid);
        // Without this the paths of earlier cases would still be in the list that is compared
        // below.
        router->sent.clear();
        table->SetMatchType(c.type);
        table->SetCurrentTID(c.tid);
        ctl->ProceedToRoom();
        EXPECT_EQ(router->Paths(), std::string(c.path).empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{c.path});
    }
    EXPECT_EQ(CountContaining("can not create match when push disconnected"), 1);

    // No current car: nothing is asked.
    gm().RemoveModel(garage);
    // The model was just removed, so the fixture's garage pointer is not used from here on.
    router->sent.clear();
    table->SetMatchType("room");
    table->SetCurrentTID("");
    ctl->ProceedToRoom();
    EXPECT_TRUE(router->sent.empty());
}

// Closing sends a leave request when there is a group or room to leave. The type after closing is
// read before any answer arrives, so "quick" and "room" keep theirs, while "rank" without an id
// goes back to "none".
TEST_F(GarageControllerTest, CloseLeavesTheGroupOrRoomAndOpensHome) {
    struct Case {
        const char* type;
        const char* tid;
        const char* path; // "" for none
        const char* typeAfter;
    } cases[] = {{"", "t1", "", ""},
                 {"quick", "g1", "/match/leave", "quick"},
                 {"room", "r1", "/room/leave", "room"},
                 {"rank", "", "", "none"},
                 {"practice", "t1", "", "practice"}};
    Start();
    auto* table = gm().AddModel(std::make_unique<CounterpartTableModel>());
    gm().AddController(std::make_unique<RoomController>());
    OpenReady("ui_home", "ui_panel");
    // Opened after ui_home, so home is not the newest frame when closing asks for it.
    OpenReady("ui_other", "ui_panel");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.tid);
        router->sent.clear();
        table->SetMatchType(c.type);
        table->SetCurrentTID(c.tid);
        ctl->OnCloseCallback();
        EXPECT_EQ(router->Paths(), std::string(c.path).empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{c.path});
        EXPECT_EQ(table->MatchType(), c.typeAfter);
    }
    // "/room/leave" failing: home opens all the same, backward forbidden.
    table->SetMatchType("room");
    table->SetCurrentTID("r1");
    router->sent.clear();
    ctl->OnCloseCallback();
    // Answers the leave request with an error. Opening home must not depend on leaving having
    // worked.
    router->Answer(0, 1500);
    EXPECT_FALSE(hooks.toast.shown.empty()) << "the room controller's error toast";
    EXPECT_TRUE(fm().GetFrame("ui_home")->FrameInfo()->BackwardForbidden);
    EXPECT_TRUE(StepUntil([&] { return StateOf("ui_home") == FS::Ready; }));
}

TEST_F(GarageControllerTest, OpenGarageFrameTellsTheFrameThenOpensIt) {
    Start();
    // No ui_garage frame has been opened yet, so there is no logic to tell. This call and the
    // listener switch below each log the same line, hence the counts 1 and 2.
    ctl->OpenGarageFrame(true);
    EXPECT_EQ(CountContaining("Can not find ui_garage frameLogic."), 1);
    EXPECT_EQ(fm().GetFrame("ui_garage"), nullptr) << "nothing opened";
    ctl->EnableSelectCarFrameGarageChangeListener(true);
    EXPECT_EQ(CountContaining("Can not find ui_garage frameLogic."), 2);

    auto logic = std::make_shared<GarageFrameLogic>();
    OpenReady("ui_home", "ui_panel");
    OpenReady("ui_garage", "ui_panel", logic);
    OpenReady("ui_other", "ui_panel");
    // Other code reaches the controller through this interface, so the test checks that it leads
    // to the same object before using it.
    IGarageOpener* opener = seams::GarageOpener();
    ASSERT_EQ(opener, ctl);
    // The flag has to reach the frame's logic, which is what CanProceedToBattle reads back.
    opener->OpenGarageFrame(true);
    EXPECT_TRUE(logic->CanProceedToBattle());
    EXPECT_TRUE(StepUntil([&] { return StateOf("ui_garage") == FS::Ready; }));
    ctl->EnableSelectCarFrameGarageChangeListener(false);
    EXPECT_FALSE(logic->IsListListening());
}

} // namespace
} // namespace skarn::test
