/*
 * Builds the world of the garage tests on top of HomeTest. The GarageTest constructor loads the
 * screen templates, replaces some of the tables and hands recording doubles to the managers; a
 * test then calls Start to add the models and controllers, Hold to grant items and OpenGarage to
 * show the screen. After that the lookups by path read the screen, while the doubles tell what the
 * code under test asked of the showroom, the top bar and the tutorial. Hold needs Start first, and
 * ListIds needs OpenGarage, as they use pointers that are null until then. The destructor resets
 * process-wide state so that it can't leak into the next test.
 */
#pragma once
// Fixture of the garage screens: the shipped "ui_garage" and "ui_upgrade_tank" templates, a recording
// showroom (with a turntable), the top bar and tutorial doubles, the red dots, the inventory and the garage's
// models and controllers over the recording router. Cars:
// - car_a: display_order 3, skills main_weapon and ability, level rows 1 and 2 (20 car_a_bp, 1000 gold),
// rarity
//   "epic", max_hp 1000, base_dmg 50, fire_rate 2, range 30, speed 5.5;
// - car_b: display_order 1, unlock 10 car_b_bp; car_e: 2, unlock 3 car_e_bp; car_d: 5, unlock 5 car_d_bp;
//   tank_defender: 6, unlock 30 def_bp.
// The "tank_conf" maxima: max_hp 2000, base damage 100, fire rate 4, range 60, speed 5.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/data/KVConfTable.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/garage/ui/GarageScreens.h"
#include "game/garage/ui/GarageTemplates.h"
#include "game/home/HomeOpMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RoomController.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"

namespace skarn::test {

// Writes to the same log its base class is given, so one vector keeps the order of the calls. The
// log is borrowed, not owned.
class GarageShowroom : public RecordingShowroomMap {
public:
    explicit GarageShowroom(std::vector<std::string>* calls) : RecordingShowroomMap(calls), log_(calls) {
        turntableObj = eng::SceneObject::Create("turntable");
    }
    ~GarageShowroom() override {
        // The turntable is held by a weak handle, so a test may already have destroyed it; destroy
        // it here only if it still exists.
        if (eng::SceneObject* o = turntableObj.Get()) eng::DestroyImmediate(o);
    }
    void PlayAvatarInCarAnim(AvatarAnim anim) override {
        // The enum goes into the log as its number, so an animation with value 2 reads
        // "PlayAvatarInCarAnim:2".
        log_->push_back("PlayAvatarInCarAnim:" + std::to_string(static_cast<int>(anim)));
    }
    void PlayEffectOnCarPlatform(const std::string& name) override {
        log_->push_back("PlatformEffect:" + name);
    }
    void PlayCarUpgradeMat() override { log_->push_back("PlayCarUpgradeMat"); }
    // Returns null once the turntable has been destroyed, which lets a test try the code without
    // one.
    eng::Transform* CarRotateTransform() const override {
        eng::SceneObject* o = turntableObj.Get();
        return o ? o->transform() : nullptr;
    }
    // Public so that a test can reach or destroy the turntable. The handle doesn't keep the object
    // alive.
    eng::Weak<eng::SceneObject> turntableObj;

private:
    std::vector<std::string>* log_;
};

// Plays both tutorial interfaces in one controller, so targets, events and finished keys can be
// set and read on one object.
class TutorialDouble : public orn::Controller, public ITutorialTargets, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialDouble"; }
    // Appends without looking for the id, so a target registered twice has two entries; Target
    // picks between them.
    void RegisterTarget(const std::string& id, eng::SceneObject* o) override { targets.emplace_back(id, o); }
    void Emit(const std::string& name) override {
        // Recorded before the callback runs, so a Count made inside onEmit already includes this
        // event.
        events.push_back(name);
        if (onEmit) onEmit(name);
    }
    std::function<void(const std::string&)> onEmit;
    bool IsTutorialFinished(const std::string& key) const override {
        // A key is finished only if the test has put it in `finished`; with the list empty no
        // tutorial is finished.
        return std::find(finished.begin(), finished.end(), key) != finished.end();
    }
    // Stays false whatever `finished` holds, so code that asks for the whole tutorial sees it as
    // still going on.
    bool IsAllTutorialFinished() const override { return false; }
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override { return nullptr; }
    void ChooseAvatarForNewUser() override {}
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
    eng::SceneObject* Target(const std::string& id) const {
        // Walks backwards so that the latest registration wins: after ("a", x) and ("a", y) the
        // answer is y. Null means the id is unknown, or was last registered with null.
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            if (it->first == id) return it->second;
        return nullptr;
    }
    // Plain pointers that don't keep the objects alive; use them only while the screen that
    // registered them exists.
    std::vector<std::pair<std::string, eng::SceneObject*>> targets;
    std::vector<std::string> events;
    std::vector<std::string> finished;
};

// The constructor stops short of adding the garage's models and controllers; Start does that, so a
// test can change tables or login data in between.
class GarageTest : public HomeTest {
protected:
    static constexpr const char* kGarage = GarageFrameLogic::RES_ID;
    static constexpr const char* kUpgrade = TankUpgradeController::RES_ID;

    GarageTest() {
        // The cost cache is static and outlives a test; cleared here so that no cost worked out
        // from another test's tables is used.
        GarageUtil::ClearCostCache();
        GarageScreens::Install();
        // The base constructor has already filled the garage tables. This replaces tank, redeemers
        // and skill_basic and adds rarity, while the skin, paint and level tables keep the base
        // rows. The level 2 cost of car_a therefore comes from FillGarageTables.
        FillCarTables();
        for (auto [name, builder] :
             {std::pair{"ui_garage.prefab", GarageTemplates::GarageFrame()},
              std::pair{"ui_upgrade_tank.prefab", GarageTemplates::UpgradeTankFrame()}}) {
            store_->Add(name, builder);
            res_->AddAsset(name, store_->bundle());
        }
        auto room = std::make_unique<GarageShowroom>(&calls);
        // Take the raw pointer before the move: afterwards `room` is null and the scene manager
        // owns the showroom.
        showroom = room.get();
        gm().SceneMgr().SetMap(std::move(room));
        gm().SceneMgr().SetOperationMgr(std::make_unique<HomeOpMgr>());
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        tutorial = gm().AddController(std::make_unique<TutorialDouble>());
        gm().GetModel<UserModel>()->SetAvatarID("av_1");
        // Against these maxima car_a's hp, damage, fire rate and range are exactly half, for
        // example 1000 of 2000. Its speed of 5.5 is above the maximum of 5, which covers the case
        // of a value over the top.
        auto conf = KVConfTable::FromJsonText(
            R"({"tank_conf":{"max_hp":2000,"max_base_damage":100,"max_fire_rate":4,"max_range":60,"max_speed":5}})");
        KVConfTable::SetForTest(conf);
    }
    ~GarageTest() override {
        // Runs before the base destructor, so the application still exists here; the other tables
        // are reset there, after it is gone.
        KVConfTable::ResetForTest();
        // This fixture never fills skill_property; resetting it covers a test that loads rows of
        // its own.
        for (auto reset : {&rarity::ResetForTest, &skill_property::ResetForTest})
            reset();
        GarageUtil::ClearCostCache();
    }

    static void FillCarTables() {
        using W = TableBlobWriter;
        // Rows are written in another order than display_order: car_a (3) comes first, then car_b
        // (1) and car_e (2). A list left in table order is thus easy to tell from a sorted one.
        W t = W::fromSchema("tank");
        t.row({{"id", Str("car_a")},
               {"title", Str("Car A")},
               {"enabled", Yes(true)},
               {"display_order", Num(3)},
               {"rarity", Str("epic")},
               {"icon_large", Str("car_a_large")},
               {"long_desc", Str("A fast car")},
               {"default_skin", Str("skin_a")},
               {"default_paint", Str("paint_a")},
               {"skill_main_weapon", Str("sk_a_main")},
               {"skill_ability", Str("sk_a_ab")},
               {"max_hp", Flt(1000.0f)},
               {"speed", Flt(5.5f)},
               {"base_dmg", Flt(50.0f)},
               {"fire_rate", Flt(2.0f)},
               {"range", Flt(30.0f)}});
        // Each locked car costs its own blueprint, so granting one kind can't unlock another car.
        // The id "def_bp" isn't the car id plus "_bp", so the cost has to be read from
        // unlock_items.
        const std::tuple<const char*, int, const char*> locked[] = {
            {"car_b", 1, R"([{"id":"car_b_bp","q":10}])"},
            {"car_e", 2, R"([{"id":"car_e_bp","q":3}])"},
            {"car_d", 5, R"([{"id":"car_d_bp","q":5}])"},
            {"tank_defender", 6, R"([{"id":"def_bp","q":30}])"}};
        // These rows leave out rarity, max_hp, speed, fire_rate and range, so the screen also
        // meets cars with unset columns.
        for (const auto& [id, order, items] : locked)
            t.row({{"id", Str(id)},
                   {"title", Str(std::string("Title ") + id)},
                   {"enabled", Yes(true)},
                   {"display_order", Num(order)},
                   {"default_skin", Str("skin_a")},
                   {"default_paint", Str("paint_a")},
                   {"skill_main_weapon", Str("sk_b_main")},
                   {"base_dmg", Flt(50.0f)},
                   {"unlock_items", Str(items)}});
        ResetTable<tank>(t);
        W r = W::fromSchema("redeemers");
        for (const char* id : {"car_a_bp", "car_b_bp", "car_e_bp", "car_d_bp", "def_bp"})
            r.row({{"id", Str(id)},
                   {"type", Str("tank_blueprint")},
                   {"icon_large", Str(std::string(id) + "_icon")}});
        r.row({{"id", Str("resource_gold")}, {"type", Str("resource")}});
        // The cars need rows of their own beside their blueprints, with type "tank" instead of
        // "tank_blueprint".
        for (const char* id : {"car_a", "car_b", "car_d", "car_e", "tank_defender"})
            r.row({{"id", Str(id)}, {"type", Str("tank")}});
        ResetTable<redeemers>(r);
        W b = W::fromSchema("skill_basic");
        b.row({{"id", Str("sk_a_main")},
               {"title", Str("Cannon")},
               {"desc", Str("Shoots")},
               {"icon", Str("ic_main")}});
        b.row({{"id", Str("sk_a_ab")},
               {"title", Str("Shield")},
               {"desc", Str("Blocks")},
               {"icon", Str("ic_ab")}});
        // Has no title or description, and the four locked cars share it: the case of a skill with
        // an icon but no texts.
        b.row({{"id", Str("sk_b_main")}, {"icon", Str("ic_b")}});
        ResetTable<skill_basic>(b);
        W y = W::fromSchema("rarity");
        y.row({{"id", Str("epic")},
               {"title", Str("Epic")},
               {"color", Str("FF8000FF")},
               {"tank_name_bg", Str("bg_epic")}});
        ResetTable<rarity>(y);
    }

    // Call it once, before Hold. Models are added ahead of the controllers that follow them; keep
    // that order when adding another.
    void Start() {
        gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
        gm().AddModel(std::make_unique<UserInventoryModel>());
        inventoryCtl = gm().AddController(std::make_unique<InventoryController>());
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        ctl = gm().AddController(std::make_unique<GarageController>());
        upgradeCtl = gm().AddController(std::make_unique<TankUpgradeController>());
        table = gm().AddModel(std::make_unique<CounterpartTableModel>());
        gm().AddModel(std::make_unique<MapScheduleModel>());
        gm().AddController(std::make_unique<RoomController>());
    }
    void Hold(const std::string& id, std::int32_t q) {
        // Goes through the controller instead of writing to the model, so what the controller does
        // on a change happens here too. On an empty inventory, Hold("car_b_bp", 10) just meets the
        // unlock cost of car_b.
        inventoryCtl->UpdateInventory({std::make_shared<RedeemerData>(id, q)});
    }
    // The garage as its controller opens it the first time: told, then opened; steps until Ready.
    void OpenGarage(bool toBattle) {
        logic = std::make_shared<GarageFrameLogic>();
        logic->SetGarageData(toBattle);
        fm().Open(Info(kGarage, "ui_panel", logic));
        // A failed assertion only leaves this function, and the test body runs on.
        ASSERT_TRUE(StepUntil([&] { return StateOf(kGarage) == FS::Ready; }));
    }
    eng::SceneObject* Root(const char* id = kGarage) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* Obj(const std::string& path, const char* id = kGarage) {
        return ui::FindObj(Root(id), path);
    }
    bool Shown(const std::string& path, const char* id = kGarage) {
        eng::SceneObject* o = Obj(path, id);
        // Looks at the object's own flag, so a child of a hidden parent still counts as shown. A
        // missing object gives false too, so a mistyped path passes a check that something is
        // hidden.
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(const std::string& path, const char* id = kGarage) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        // The marker tells a missing text component from one whose text is empty.
        return t ? t->text() : "<none>";
    }
    std::vector<std::string> ListIds() const {
        std::vector<std::string> out;
        for (const CarInfoPtr& c : logic->SortedGarageList())
            out.push_back(c->ID);
        return out;
    }
    void Select(const std::string& id) {
        // Sends the event of a clicked item instead of clicking the widget. The payload is a
        // std::string inside std::any, so a receiver must cast to exactly that type.
        gm().EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::GARAGE_CAR_ITEM_CLICKED), std::any(id)));
    }
    static std::string Area(const char* part) {
        // Builds a full path for Obj, Shown or TextOf from the part below the redeem area.
        return std::string("con/con_right/redeem_tank_container/") + part;
    }

    std::vector<std::string> calls;
    // This and the pointers below are borrowed: the managers own the objects.
    GarageShowroom* showroom = nullptr;
    RecordingTopBarView* topBar = nullptr;
    TutorialDouble* tutorial = nullptr;
    NotificationCountService* counts = nullptr;
    InventoryController* inventoryCtl = nullptr;
    UserGarageModel* garage = nullptr;
    GarageController* ctl = nullptr;
    TankUpgradeController* upgradeCtl = nullptr;
    CounterpartTableModel* table = nullptr;
    // Shared with the frame, so it stays valid for ListIds even after the frame has let go of it.
    std::shared_ptr<GarageFrameLogic> logic;
};

} // namespace skarn::test
