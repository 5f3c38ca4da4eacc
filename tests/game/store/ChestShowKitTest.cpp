// The chest show over the real showroom: the home map on the kit scene and the show's frame, cards and
// effects, all loaded through the application's resource manager from bundles built at test time. The
// chest's own clip events are raised as its hook raises them.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/data/Tables.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Selectable.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;
using State = OpenChestFrameLogic::FrameState;
using AE = orn::AnimationEvents;

// Plays the whole chest show, from three rewards handed to the frame up to its closing, on a map
// and templates that the application's own resource manager loads. SetUp builds two bundles,
// starts the application through a factory that hands over the test's manager, waits until that is
// ready, fills the tables and then waits for the map's scene. The test steps the host until each
// expected state comes, and raises the chest's two clip events by hand. The fixture's raw pointers
// refer to objects the application owns, so they hold only until TearDown destroys it.
class KitFactory : public orn::AppFactory {
public:
    explicit KitFactory(std::unique_ptr<orn::ResMgr>& res) : res_(res) {}
    // Moves the manager out of the referenced pointer, which leaves e.res null. A second call
    // would hand out null, so this factory serves one application start.
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override { return std::move(res_); }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return orn::MakeGUIMgrSlot(); }

private:
    std::unique_ptr<orn::ResMgr>& res_;
};

// Stands in for the reward flight: it notes each ID in landing order and reports the landing at
// once, so the show never waits for a flight to play.
class LandingFlights : public orn::Controller, public IRedeemerFlight {
public:
    std::string ID() const override { return "LandingFlights"; }
    void PlayRedeemerSeqAnim(const RedeemerData& r, eng::Vector3, std::function<void()> done) override {
        landed.push_back(r.ID);
        if (done) done();
    }
    std::vector<std::string> landed;
};

// Keeps the real inventory behaviour and notes each manual addition as ID, "x" and quantity, so
// 120 gold would read "resource_goldx120". A null delta is not noted but still reaches the base
// class.
class AddingInventory : public InventoryController {
public:
    void AddRedeemerManually(const RedeemerDataPtr& delta) override {
        if (delta) added.push_back(delta->ID + "x" + std::to_string(delta->Quantity));
        InventoryController::AddRedeemerManually(delta);
    }
    std::vector<std::string> added;
};

// Picks the variant's alternative by index, so the string cannot be converted into one of the
// others.
TableValue S(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}

class ChestShowKitTest : public ::testing::Test {
protected:
    static constexpr const char* CHEST = "chest_box_silver.prefab";

    orn_test::BundleEnv e;
    // Not owned. It is taken from e.res before the application starts, because the factory empties
    // that pointer.
    orn::ResMgr* res = nullptr;
    std::unique_ptr<BattleTables> tables;
    HomeMap* map = nullptr;
    AddingInventory* inventory = nullptr;
    LandingFlights* flights = nullptr;

    void SetUp() override {
        guikit::RegisterGuiBuiltins();
        LoginTemplates::RegisterTemplateKind();
        BattleTemplates::Register();
        HomeTemplates::Register();
        StoreTemplates::Register();
        eng::BundleWriter scene, models;
        // Each line of the asset map pairs an asset's name with the bundle that holds it, here
        // "scene"; the loop below adds the templates with "models".
        std::string assets = std::string(HomeMap::SCENE_NAME) + ":scene\n";
        scene.Add(HomeMap::SCENE_NAME, "scene", HomeTemplates::ExhibitionSceneJson());
        std::vector<std::string> names = HomeTemplates::Names();
        for (const char* n : {StoreTemplates::OPEN_CHEST, OpenChestRedeemerItem::CARD_OUT_FX_PATH})
            names.emplace_back(n);
        for (const std::string& n : StoreTemplates::RarityEffectNames())
            names.push_back(n);
        for (const std::string& n : names) {
            // The payload of each entry is just its own name, not the body of a template.
            models.Add(n, "template", n);
            assets += n + ":models\n";
        }
        e.Cache("scene", scene.Bytes());
        e.Cache("models", models.Bytes());
        e.Package("asset_map.txt", assets);
        e.Package("bundle_map.txt", "X:Y\n");

        res = e.res.get();
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<KitFactory>(e.res);
        orn::App::Start(std::move(conf));
        // Checks that the application runs on the very manager prepared below, not on one of its
        // own making.
        ASSERT_EQ(orn::App::Instance()->GetResMgr(), res);
        // Drives the application once per host frame. The instance is looked up on each call, so
        // the hook does nothing when no application exists.
        e.env.perFrame.push_back([] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        // Works on a copy, so the package's index is added to the zip without changing the
        // environment's own entry list. The cache and the server get their indexes just after, all
        // before Prepare reads them.
        std::vector<orn_test::PackageEntry> entries = e.pkg;
        entries.emplace_back("index.txt", e.pkgIndex.Text());
        orn_test::WritePackageZip(orn_test::ResEnv::Package(), entries);
        orn_test::WriteFile(e.cacheDir + "/index.txt", e.cacheIndex.Text());
        e.env.files.SetFile("index.txt", e.srvIndex.Text());
        orn::ResMgrConfig c = e.Config();
        c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_stream_file = "bundle_map.txt";
        c.asset_map_ota_file = c.bundle_map_ota_file = "";
        res->Prepare(&c);
        // Waits for either outcome, so a failed preparation ends the wait early; the next
        // assertion then tells ready from error.
        ASSERT_TRUE(e.Until([&] { return res->IsReady() || res->IsError(); }));
        ASSERT_TRUE(res->IsReady());
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());

        tables = std::make_unique<BattleTables>();
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        // The box row's prefab names the chest model the map has to load. The resource rows get a
        // large icon named after their ID, such as "resource_gold_l".
        r.row({{"id", S("box_silver")}, {"type", S("box")}, {"prefab", S(CHEST)}});
        for (const char* id : {"resource_gold", "resource_diamond"})
            r.row({{"id", S(id)}, {"type", S("resource")}, {"icon_large", S(std::string(id) + "_l")}});
        const std::string bytes = r.bytes();
        ASSERT_EQ(redeemers::Reset(std::string_view(bytes)), 0);

        orn::GameMgr& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<UserInventoryModel>());
        inventory = gm.AddController(std::make_unique<AddingInventory>());
        flights = gm.AddController(std::make_unique<LandingFlights>());
        // A fixed seed keeps the map's random choices the same on each run.
        auto m = std::make_unique<HomeMap>(res, eng::RandomGenerator(7));
        // Taken before the move below, after which m is empty.
        map = m.get();
        gm.SceneMgr().SetMap(std::move(m));
        ASSERT_TRUE(Until([&] { return map->IsSceneLoaded(); }));
    }
    // Prints the host's log only after a failure. The application is destroyed before the tables
    // are cleared, so nothing it owns outlives the rows it may read.
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : e.env.Host().Lines())
                std::cout << "log: " << l.text << "\n";
        orn::App::Destroy();
        tables.reset();
        redeemers::ResetForTest();
    }

    // The limit of 600 makes a condition that never comes true fail the test instead of hanging
    // it.
    bool Until(const std::function<bool()>& pred) { return e.env.Host().StepUntil(pred, 600); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    orn::GUIFrame* Frame() { return fm().GetFrame(OpenChestFrameLogic::FRAME_ID); }
    // Gives null while the frame does not exist or carries another logic, so it can be polled
    // before the show has opened.
    OpenChestFrameLogic* Logic() {
        return Frame() ? dynamic_cast<OpenChestFrameLogic*>(Frame()->Logic()) : nullptr;
    }
    // Needs an existing frame, since it does not check for null; call it only after a wait has
    // seen one.
    eng::SceneObject* Root() { return Frame()->Root(); }
    bool StepTo(State s) {
        return Until([&] { return Logic() && Logic()->CurState() == s; });
    }
    static void Emit(std::string_view event) { orn::AnimationEventDispatcher::Instance().Emit(event); }
    // Invokes the button's handler directly, without a pointer press, so it says nothing about
    // whether a finger could reach the button.
    void Click(const char* path) { ui::FindComp<eng::Button>(Root(), path)->onClick.Invoke(); }
    eng::Animator* ChestAnimator() {
        eng::SceneObject* chest = map->ChestModel();
        return chest ? chest->GetComponent<eng::Animator>() : nullptr;
    }
};

TEST_F(ChestShowKitTest, ThreeCardsFromTheDropToTheClearOutOnTheRealShowroom) {
    int closed = 0;
    // Gold comes twice, with 120 and 30, so the counts and landings below would show it if equal
    // IDs were merged into one card.
    OpenChestFrameLogic::SetChest(
        "box_silver", "",
        {std::make_shared<RedeemerData>("resource_gold", 120),
         std::make_shared<RedeemerData>("resource_diamond", 7),
         std::make_shared<RedeemerData>("resource_gold", 30)},
        [&] { ++closed; }, false, false);
    // The frame waits for the camera's move to the car; the chest's model loads onto the platform.
    ASSERT_TRUE(Until([&] { return Frame() && Frame()->State() == FS::Ready; }));
    ASSERT_TRUE(Until([&] { return map->ChestModel() != nullptr && map->ChestModel()->activeSelf(); }));
    EXPECT_EQ(map->ChestModel()->transform()->parent(), map->CarPlatformTransform());
    ASSERT_NE(ChestAnimator(), nullptr);

    Emit(AE::CHEST_DROP_DOWN_FINISHED);
    auto* area = ui::FindComp<orn::OrnPressButton>(Root(), "chest_area");
    ASSERT_TRUE(area->sceneObject()->activeInHierarchy());
    eng::PointerEvent ev;
    area->onPressDown.Invoke(ev);
    // The trigger may still be set or the animator may already have used it to enter the state, so
    // either one proves the press.
    EXPECT_TRUE(ChestAnimator()->IsTriggerSet("press") || ChestAnimator()->currentStateName() == "press");
    area->onPressUp.Invoke(ev);
    // The buttons' real clip ends the press; the chest's "open" clip plays.
    ASSERT_TRUE(StepTo(State::State_OpenChest));
    ASSERT_TRUE(Until([&] { return ChestAnimator()->currentStateName() == "open"; }));
    Emit(AE::CHEST_OPENED_EVENT);
    // No step lies between the event and this check: the state has to change within Emit itself.
    ASSERT_EQ(Logic()->CurState(), State::State_DisplayReward);

    // The cards' own clips: tappable after their idle start, flipped by their "flip" clip, each reporting.
    ASSERT_TRUE(Until([&] {
        // Inactive cards are skipped; one active card that cannot be tapped yet keeps the wait
        // going.
        for (OpenChestRedeemerItem* c : Logic()->Cards())
            if (c->sceneObject()->activeSelf() && !c->cardBtn.Get()->interactable()) return false;
        return true;
    }));
    Click("bottom_btns/flip_all_cards");
    ASSERT_TRUE(StepTo(State::State_DisplayRewardFinished));
    // One click on the common button has to flip each of the three cards, and each flip must
    // report its end.
    EXPECT_EQ(Logic()->FlipFinishCount(), 3);
    EXPECT_TRUE(ui::FindObj(Root(), "bottom_btns/finish")->activeSelf());

    Click("bottom_btns/finish");
    // The cards leave through their "out" clip with the shipped effect; then the frame closes.
    ASSERT_TRUE(Until([&] { return Frame()->State() == FS::Hide; }));
    // The landings follow the order of the rewards given to SetChest, with both gold entries kept
    // apart.
    EXPECT_EQ(flights->landed,
              (std::vector<std::string>{"resource_gold", "resource_diamond", "resource_gold"}));
    EXPECT_TRUE(inventory->added.empty()) << "the answer applied the chest; its flights add nothing";
    EXPECT_FALSE(map->ChestModel()->activeSelf());
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace skarn::test
