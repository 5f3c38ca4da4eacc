/*
 * Sets up a complete chest show for one test and walks it from chest drop to closing. The
 * constructor registers assets and hands the doubles to the game manager, keeping raw pointers so
 * a test can read what each one recorded. A test calls Open, then ToDisplay, FlipAllToResult and
 * FinishAndClear in that order, because each helper starts from the state the one before it
 * reached. Animation events, car preloading and reward flights advance when the test triggers
 * them, so it can check the show while it waits. Globals installed on the way in are put back by
 * the destructor.
 */
#pragma once
// Fixture of the chest-opening show and its cards over the shipped "ui_open_chest": the home fixture with a
// showroom recording the chest and car calls (PreloadCar held until released), a recording top bar, reward
// flights held until landed, a tutorial controller answering from a set and recording its targets, events
// and steps, a recording dialog presenter, the inventory with its additions recorded, the battle network
// controller over the recording router, and the global sound player with the chest, car and flip clips.
// Tables: boxes "box_silver" (model "chest_box_silver.prefab") and "box_plain" (no model); gold, diamonds,
// trophies, experience; cars "car_a" (owned, level rows 1 and 2: 20 blueprints) and "car_b" (locked, 30
// blueprints to unlock) with blueprints "car_a_bp" (rare) and "car_b_bp" (epic); rarities "com" (1),
// "rare" (2), "epic" (3) with flip cues "flip_<id>.ogg", idle effects and colours, and "broken" whose cue
// does not parse.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/UserGarageModel.h"
#include "game/store/StoreSeams.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/store/ui/StoreScreens.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {

class ChestShowroom : public RecordingShowroomMap {
public:
    // The vector is borrowed and also goes to the base class, so chest and car entries share one
    // log and a test can check their order.
    explicit ChestShowroom(std::vector<std::string>* calls) : RecordingShowroomMap(calls), log(calls) {}
    void UpdateChestModel(const std::string& name) override { log->push_back("UpdateChestModel:" + name); }
    void EnableChestModel(bool enable) override {
        // to_string promotes the bool to an int, so the entry reads "EnableChestModel:1" or
        // "EnableChestModel:0".
        log->push_back("EnableChestModel:" + std::to_string(enable));
    }
    void ChangeChestState(ChestState s) override {
        // Logs the numeric value of the state, so an expected string has to be built with the same
        // cast.
        log->push_back("ChestState:" + std::to_string(static_cast<int>(s)));
    }
    void PreloadCar(const CarModelData& d, const std::string& avatar, std::function<void()> cb) override {
        // Paint comes before skin: paint "paint_a", skin "skin_a" and avatar "av_1" give
        // "PreloadCar:paint_a,skin_a,av_1".
        log->push_back("PreloadCar:" + d.Paint + "," + d.Skin + "," + avatar);
        // Just the latest callback is kept. A second preload replaces the first, whose callback
        // then never runs.
        preload = std::move(cb);
    }
    std::vector<std::string>* log;
    // Empty until PreloadCar has been called. Invoke it to finish the load; invoking it while
    // empty throws std::bad_function_call.
    std::function<void()> preload;
};

class ShowTutorial : public TutorialController {
public:
    bool IsTutorialFinished(const std::string& key) const override { return finished.count(key) != 0; }
    // Registering an id again replaces the earlier object, and a null object still leaves an
    // entry, so check the pointer as well as the key.
    void RegisterTarget(const std::string& id, eng::SceneObject* object) override { targets[id] = object; }
    void Emit(const std::string& name) override { events.push_back(name); }
    void RecordStep(const std::string& step) override { steps.push_back(step); }
    int Count(const std::string& event) const {
        int n = 0;
        for (const auto& e : events)
            n += e == event;
        return n;
    }
    // A test changes the tutorial's progress by editing this set before the show asks; any key not
    // in it counts as unfinished.
    std::set<std::string> finished{"fte_battle"};
    std::map<std::string, eng::SceneObject*> targets;
    std::vector<std::string> events, steps;
};

class HeldFlights : public orn::Controller, public IRedeemerFlight {
public:
    std::string ID() const override { return "HeldFlights"; }
    void PlayRedeemerSeqAnim(const RedeemerData& r, eng::Vector3, std::function<void()> done) override {
        // The start position is dropped. The show hears that a reward has landed when LandAll runs
        // the stored callback.
        flights.emplace_back(r.ID, std::move(done));
    }
    // Lands every flight not yet landed.
    void LandAll() {
        // The list is moved out before any callback runs, so a callback that starts another flight
        // appends to the member without disturbing this loop. That new flight waits for the next
        // LandAll.
        auto todo = std::move(flights);
        // A moved-from vector has unspecified contents, so clearing it guarantees that the
        // callbacks start from an empty list.
        flights.clear();
        for (auto& [id, done] : todo)
            if (done) done();
    }
    std::vector<std::pair<std::string, std::function<void()>>> flights;
};

class AddRecordingInventory : public InventoryController {
public:
    void AddRedeemerManually(const RedeemerDataPtr& delta) override {
        // Fifty gold is logged as "resource_goldx50". A null delta leaves no entry but is still
        // forwarded to the real controller below, so the inventory really changes as well as being
        // recorded.
        if (delta) added.push_back(delta->ID + "x" + std::to_string(delta->Quantity));
        InventoryController::AddRedeemerManually(delta);
    }
    std::vector<std::string> added;
};

class DialogUi : public IStoreUi {
public:
    void OpenDialog(CommonDialogDataPtr data) override { dialogs.push_back(std::move(data)); }
    // Returns an empty function, so there is no fly-in to run.
    std::function<void(Completion)> DialogFlyIn() override { return nullptr; }
    // The completion is dropped, so anything waiting for a box dialog to finish stays waiting.
    void OpenBoxDialog(RedeemerDataPtr, RedeemerDataPtr, bool, Completion) override {}
    void ClosePopupAndDialog() override {}
    void OpenStorePage(const std::string&, bool) override {}
    std::vector<CommonDialogDataPtr> dialogs;
};

inline RedeemerDataPtr Rd(const std::string& id, std::int32_t q) {
    return std::make_shared<RedeemerData>(id, q);
}

class ChestShowTest : public HomeTest {
protected:
    using State = OpenChestFrameLogic::FrameState;
    using AE = orn::AnimationEvents;
    static constexpr const char* ID = OpenChestFrameLogic::FRAME_ID;
    static constexpr const char* BOX = "box_silver";
    // Must equal the prefab cell of the BOX row; FillShowTables writes it from this constant.
    static constexpr const char* MODEL = "chest_box_silver.prefab";

    ChestShowTest() {
        AddAsset(StoreTemplates::OPEN_CHEST, StoreTemplates::OpenChestFrame());
        AddAsset(OpenChestRedeemerItem::CARD_OUT_FX_PATH,
                 BattleTemplates::Effect(OpenChestRedeemerItem::CARD_OUT_FX_PATH,
                                         StoreTemplates::CARD_OUT_SECONDS));
        for (const std::string& n : StoreTemplates::RarityEffectNames())
            AddAsset(n, BattleTemplates::BuffEffect(true, 1.0f, 1));
        auto map = std::make_unique<ChestShowroom>(&calls);
        // The raw pointer is taken before the move, since the unique_ptr is null once the scene
        // manager owns the map.
        showroom = map.get();
        gm().SceneMgr().SetMap(std::move(map));
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        gm().GetModel<UserModel>()->SetAvatarID("av_1");
        gm().AddModel(std::make_unique<UserInventoryModel>());
        inventory = gm().AddController(std::make_unique<AddRecordingInventory>());
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        tutorial = gm().AddController(std::make_unique<ShowTutorial>());
        flights = gm().AddController(std::make_unique<HeldFlights>());
        gm().AddController(std::make_unique<BattleNetworkController>());
        StoreScreens::Install();
        IStoreUi::Install(&ui);
        FillShowTables();
        // Only car_a joins the garage. Leaving car_b out is what makes its blueprints count
        // towards an unlock.
        garage->AddCarToGarage(Car("car_a", 1));
        // The sound cache belongs to the class and outlives a test, so it is cleared here and
        // again in the destructor to keep one test's cues out of the next.
        OpenChestRedeemerItem::ClearSoundCache();
    }
    ~ChestShowTest() override {
        // The global points at the ui member, so it has to be unset before that member is
        // destroyed.
        IStoreUi::Install(nullptr);
        OpenChestRedeemerItem::ClearSoundCache();
        tank_blueprint::ResetForTest();
        rarity::ResetForTest();
    }

    void AddAsset(const std::string& name, eng::TemplateBuilder builder) {
        store_->Add(name, std::move(builder));
        // Both steps are needed: the store keeps the builder, and the resource side maps the name
        // to the store's bundle.
        res_->AddAsset(name, store_->bundle());
    }

    static void FillShowTables() {
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        r.row({{"id", Str("box_silver")}, {"type", Str("box")}, {"prefab", Str(MODEL)}});
        r.row({{"id", Str("box_plain")}, {"type", Str("box")}});
        for (const char* id : {"resource_gold", "resource_diamond", "resource_trophy", "resource_xp"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}, {"icon_large", Str(std::string(id) + "_l")}});
        for (const char* id : {"car_a_bp", "car_b_bp"})
            r.row({{"id", Str(id)}, {"type", Str("tank_blueprint")}});
        for (const char* id : {"car_a", "car_b"})
            r.row({{"id", Str(id)}, {"type", Str("tank")}});
        ResetTable<redeemers>(r);
        W t = W::fromSchema("tank");
        t.row({{"id", Str("car_a")},
               {"title", Str("ID_CAR_A")},
               {"enabled", Yes(true)},
               {"icon_large", Str("car_a_l")},
               {"default_skin", Str("skin_a")},
               {"default_paint", Str("paint_a")}});
        t.row({{"id", Str("car_b")},
               {"title", Str("ID_CAR_B")},
               {"enabled", Yes(true)},
               {"icon_large", Str("car_b_l")},
               {"default_skin", Str("skin_b")},
               {"default_paint", Str("paint_b")},
               {"unlock_items", Str(R"([{"id":"car_b_bp","q":30}])")}});
        ResetTable<tank>(t);
        W b = W::fromSchema("tank_blueprint");
        // The category cell ties a blueprint to its car, and the rarity cell must name a row of
        // the rarity table below.
        b.row({{"id", Str("car_a_bp")}, {"category", Str("car_a")}, {"rarity", Str("rare")}});
        b.row({{"id", Str("car_b_bp")}, {"category", Str("car_b")}, {"rarity", Str("epic")}});
        ResetTable<tank_blueprint>(b);
        W q = W::fromSchema("rarity");
        const std::tuple<const char*, int, bool> rarities[] = {
            {"com", 1, false}, {"rare", 2, true}, {"epic", 3, true}};
        // For "rare" the row gets level 2, background "card_bg_rare", effect "fx_p_CardIdle_rare"
        // and a cue named "flip_rare.ogg". Level 3 alone takes the other effect colour, so a test
        // can tell epic from the rest.
        for (const auto& [id, level, flash] : rarities)
            q.row({{"id", Str(id)},
                   {"level", Num(level)},
                   {"card_bg", Str(std::string("card_bg_") + id)},
                   {"card_border_color", Str("FF0000FF")},
                   {"card_sfx", Str(std::string("fx_p_CardIdle_") + id)},
                   {"card_sfx_color", Str(level == 3 ? "00FF00FF" : "0000FFFF")},
                   {"card_flash_enabled", Yes(flash)},
                   {"afx_config", Str(std::string(R"({"name":"flip_)") + id +
                                      R"(.ogg","loop":false,"volume":1,"delay":0})")}});
        q.row({{"id", Str("broken")}, {"level", Num(9)}, {"afx_config", Str("{not json")}});
        ResetTable<rarity>(q);
    }

    // The flip names must match those built into afx_config in FillShowTables.
    static std::vector<std::string> Clips() {
        return {
            "afx_ui_box_drop.ogg", "afx_ui_box_open.ogg", "afx_ui_box_bomb.ogg", "afx_ui_get_new_tank.ogg",
            "flip_com.ogg",        "flip_rare.ogg",       "flip_epic.ogg"};
    }
    // The constructor does not start the sounds, so a test that checks them calls this first and
    // asserts the result.
    bool StartSounds() {
        return sound.Start(Clips(), [&](const std::function<bool()>& p) { return StepUntil(p); });
    }

    // The show for these rewards, its frame stepped until Ready.
    void Open(RedeemerDataList rewards, const std::string& box = BOX, const std::string& item = "",
              bool honor = false, std::function<void()> closeCb = nullptr, bool backForbidden = false) {
        // The show's data is set on the class, not on a frame. Note that honor comes last here but
        // before closeCb in Open.
        OpenChestFrameLogic::SetChest(box, item, std::move(rewards), std::move(closeCb), backForbidden,
                                      honor);
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready; }));
    }
    OpenChestFrameLogic* Logic() {
        orn::GUIFrame* f = fm().GetFrame(ID);
        return f ? dynamic_cast<OpenChestFrameLogic*>(f->Logic()) : nullptr;
    }
    // Needs an open chest frame, as Logic() is dereferenced unchecked; StepTo tests Logic() first.
    State Cur() { return Logic()->CurState(); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(ID);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(), path); }
    // A hidden parent makes this false, and so does a path that matches nothing, so a mistyped
    // path looks like a hidden object.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        return o != nullptr && o->activeInHierarchy();
    }
    void Click(const std::string& path) {
        auto* b = ui::FindComp<eng::Button>(Root(), path);
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }
    static void Emit(std::string_view event) { orn::AnimationEventDispatcher::Instance().Emit(event); }
    void PressChest() {
        auto* area = ui::FindComp<orn::OrnPressButton>(Root(), "chest_area");
        eng::PointerEvent e;
        area->onPressDown.Invoke(e);
        area->onPressUp.Invoke(e);
    }
    bool StepTo(State s) {
        return StepUntil([&] { return Logic() && Cur() == s; });
    }
    // Drop, press and open: the show waits for the flips (or has moved past them).
    void ToDisplay() {
        // The order matters: the drop must have ended before the press counts, and the opened
        // event is sent once the press has brought the show to State_OpenChest.
        Emit(AE::CHEST_DROP_DOWN_FINISHED);
        PressChest();
        ASSERT_TRUE(StepTo(State::State_OpenChest));
        Emit(AE::CHEST_OPENED_EVENT);
        // No frame is stepped after the event, so this also checks that the state changes within
        // Emit itself.
        ASSERT_NE(Cur(), State::State_OpenChest);
    }
    void FlipAllToResult() {
        Click("bottom_btns/flip_all_cards");
        ASSERT_TRUE(StepTo(State::State_DisplayRewardFinished));
    }
    // "finish", the flights landed and the cards gone: the frame has closed (or the next show started).
    void FinishAndClear() {
        Click("bottom_btns/finish");
        ASSERT_TRUE(StepTo(State::State_RewardTransitionOut));
        // Flights are landed after the transition has begun, and just once; a flight started later
        // stays held.
        flights->LandAll();
        ASSERT_TRUE(StepUntil([&] { return Cur() != State::State_RewardTransitionOut; }));
    }
    std::vector<OpenChestRedeemerItem*> ShownCards() {
        std::vector<OpenChestRedeemerItem*> out;
        // Tests the card's own active flag, so inactive cards are skipped while a hidden parent
        // makes no difference. The order of Cards() is kept.
        for (OpenChestRedeemerItem* c : Logic()->Cards())
            if (c->sceneObject()->activeSelf()) out.push_back(c);
        return out;
    }
    // Compares whole entries, arguments included: "EnableChestModel" alone matches nothing,
    // "EnableChestModel:1" does.
    int CountCalls(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
    bool HasError(const std::string& text) { return th().HasLine(eng::LogKind::Error, text); }
    bool HasWarning(const std::string& text) { return th().HasLine(eng::LogKind::Warning, text); }
    static std::string Loc(const char* id) { return seams::LocString(id); }

    std::vector<std::string> calls;
    ChestShowroom* showroom = nullptr;
    RecordingTopBarView* topBar = nullptr;
    AddRecordingInventory* inventory = nullptr;
    UserGarageModel* garage = nullptr;
    ShowTutorial* tutorial = nullptr;
    HeldFlights* flights = nullptr;
    DialogUi ui;
    GlobalSoundClips sound;
};

} // namespace skarn::test
