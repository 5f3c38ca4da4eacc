/*
 * Runs the tutorial's client code in one process against a local HTTP server, with recording
 * doubles where chests and inventory would be shown. The constructor builds the engine side and
 * the app, and SetUp then starts the server and points the app's router at it. A test calls LogIn
 * next, which creates the models and controllers and fills the fixture's pointers to them, and
 * after that OpenWalkScreen, whose buttons serve as the walk's targets. Input goes in through a
 * simulated pointer, and results are read from the log lines, the recorders and the server's
 * records. TearDown stops the network while the app still exists; the destructor then removes the
 * app.
 */
#pragma once
// Fixture of the tutorial tests: the GUI with the authored layers, the shipped tutorial templates, stand-ins
// for "ui_home" and "ui_top_bar" and a walk screen of 14 target buttons in the fake bundle store; the hook
// doubles; the local test server with the tutorial world behind the real router and block-screen filter;
// the log-in model (with the fixture's Tutorial entries), the tutorial model and controller, the user model
// and controller, the chest controller with a recording chest screen and a recording inventory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/config/LoginModel.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/ChestController.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserSeams.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialModel.h"
#include "game/tutorial/ui/TutorialFrameLogic.h"
#include "game/tutorial/ui/TutorialScreens.h"
#include "game/tutorial/ui/TutorialTemplates.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "server/TestServer.h"
#include "server/tutorial/TutorialWorld.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// One recorded SetChest call. The rewards are reduced to id and quantity pairs, so a test can
// compare them by value.
struct ChestShown {
    std::string boxId;
    std::string purchaseId;
    std::vector<std::pair<std::string, std::int32_t>> rewards;
    bool backwardForbidden = true;
    bool honorChest = true;
};

// Records chest openings in call order instead of showing them. It does not call the close
// callback itself; a test invokes close when the chest should count as closed.
class RecChestShow : public orn::Controller, public IChestShow {
public:
    std::string ID() const override { return "ChestShow"; }
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override {
        ChestShown s{boxId, purchaseItemId, {}, backwardForbidden, honorChest};
        // Null entries in the reward list are skipped, so the recorded list may be shorter than
        // the one passed in.
        for (const auto& r : rewards)
            if (r) s.rewards.emplace_back(r->ID, r->Quantity);
        shown.push_back(std::move(s));
        // Holds the callback of the latest chest; a further SetChest replaces it.
        close = std::move(closeCb);
    }
    std::vector<ChestShown> shown;
    std::function<void()> close;
};

// Keeps the source of each trade in arrival order, so a test can tell what caused an inventory
// update and how often. Plain inventory updates are ignored.
class RecInventory : public orn::Controller, public IInventorySink {
public:
    std::string ID() const override { return "InventoryController"; }
    void OnRedeemerUpdate(const ProtoTradeList& trades) override {
        for (const auto& t : trades)
            sources.push_back(t.source());
    }
    void UpdateInventory(const RedeemerDataList&) override {}
    std::vector<std::string> sources;
};

// The walk's target ids, in step order (step 5's and 6's cards included).
inline const std::vector<std::string>& WalkTargets() {
    // The position in this list also decides where WalkScreen places the button, so reordering the
    // ids moves the buttons.
    static const std::vector<std::string> ids = {
        "home_chest_0",         "home_chest_unlock",    "home_chest_open",   "chest_open_box",
        "chest_flip_0",         "chest_flip_1",         "chest_back_home",   "home_game_mode_0",
        "game_mode_battle_btn", "garage_tank_defender", "garage_unlock_btn", "tank_upgrade_popup_btn",
        "show_tank_back_btn",   "garage_matching_btn"};
    return ids;
}

class TutorialTest : public orn::testing::CoreFixture {
protected:
    static constexpr const char* WALK_SCREEN = "ui_walk_screen";

    // The order counts: StartApp adds its screens to the store, so the store must exist by then.
    // The log level is set first, because tests count logged messages through CountLines.
    TutorialTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        eng::Host& host = eng::Host::Current();
        // The hooks ask for the current app in each frame instead of capturing it, because Restart
        // destroys the app and creates another. While there is none, they do nothing.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        InstallTutorialUi();
        StartApp();
    }
    // Runs after TearDown, which still needs the app's HTTP manager. The app goes first, then the
    // installed screens are cleared.
    ~TutorialTest() override {
        orn::App::Destroy();
        InstallTutorialScreens(nullptr);
    }

    // The server is started here and not in the constructor because ASSERT_TRUE needs a function
    // returning void. The world is attached before the server starts, and Connect comes last since
    // it asks the running server for its URL.
    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        world = std::make_unique<TutorialWorld>(*server);
        ASSERT_TRUE(server->Start());
        Connect();
    }
    // The application going down and up again in the same process, as the client's restart does.
    void Restart() {
        // The server and its world carry on, so what they recorded survives. The models and
        // controllers belonged to the old app, so LogIn must run again before user, model, ctl and
        // the other pointers are used, and the walk screen must be reopened.
        orn::App::Destroy();
        StartApp();
        Connect();
    }
    void TearDown() override {
        // The world was built on the server and is released while that still exists. Stalled
        // requests are let go before the client shuts down, and the client shuts down before the
        // server stops.
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
    }

    // The log-in model with these Tutorial entries, then the tutorial's and the neighbours' modules, then
    // the walkthrough's Init (as a log-in does).
    void LogIn(std::vector<std::pair<std::string, bool>> entries = {
                   {"fte_avatar", true}, {"fte_battle", true}, {"fte_unlock_tank", false}}) {
        // By default two tutorials are finished and fte_unlock_tank is open, which is the walk
        // that most helpers here deal with. Pass other entries to begin from another state. The
        // base SetUp does not call this, so a test can choose its entries first.
        auto lm = std::make_unique<LoginModel>();
        for (const auto& [key, value] : entries) {
            auto* e = lm->LoginData.add_tutorial();
            e->set_key(key);
            e->set_value(value);
        }
        // Ownership passes to the game manager here, so lm must be filled before this line and not
        // used after it. The Add calls below return plain pointers to objects the manager owns.
        gm().AddModel(std::move(lm));
        user = gm().AddModel(std::make_unique<UserModel>());
        model = gm().AddModel(std::make_unique<TutorialModel>());
        inventory = gm().AddController(std::make_unique<RecInventory>());
        gm().AddController(std::make_unique<UserController>());
        chestShow = gm().AddController(std::make_unique<RecChestShow>());
        gm().AddController(std::make_unique<ChestController>());
        ctl = gm().AddController(std::make_unique<TutorialController>());
        // Comes last so that the models and controllers registered above are in place when the
        // walkthrough initialises.
        TutorialManager::GetInstance().Init();
    }

    void StartApp() {
        orn::App::AppConfig conf;
        // The factory takes res_ and fills it in while the app starts; the AddScreen calls below
        // rely on it. A restart therefore gives a new resource manager, and the screens have to be
        // added again.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        // The layers are set up before a frame can be opened, as Info looks them up by name.
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        AddScreen("ui_tutorial.prefab", TutorialTemplates::Overlay());
        AddScreen("ui_tutorial_choose_avatar.prefab", TutorialTemplates::ChooseAvatar());
        AddScreen("ui_open_chest_tutorial.prefab", TutorialTemplates::ChestOverlay());
        AddScreen("ui_home.prefab", TutorialTemplates::EmptyScreen());
        AddScreen("ui_top_bar.prefab", TutorialTemplates::EmptyScreen());
        AddScreen(std::string(WALK_SCREEN) + ".prefab", WalkScreen());
    }
    // Needs both a running app and a started server, so it is repeated after a restart.
    void Connect() { router = orn::testing::InstallLocalRouter(server->HttpUrl()); }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    TutorialManager& mgr() { return TutorialManager::GetInstance(); }
    TutorialStateMechine* walk() { return mgr().GetStateMechine(TutorialManager::UNLOCK_TANK); }

    // A screen needs two entries: its builder in the bundle store and its asset name in the
    // resource manager, linked by the bundle. The names used here are the frame's ID followed by
    // .prefab.
    void AddScreen(const std::string& asset, eng::TemplateBuilder b) {
        store_->Add(asset, std::move(b));
        res_->AddAsset(asset, store_->bundle());
    }
    uikit::FakeBundleStore& store() { return *store_; }
    orn::testing::FakeResMgr& res() { return *res_; }

    // 14 buttons of 100 by 40 in two columns, named by their target ids; an animated button "anim_btn" and
    // an image without a button "no_button".
    static eng::TemplateBuilder WalkScreen() {
        return [](eng::SceneObject& root) {
            orn::tmpl::Root(root);
            if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform())) {
                // Anchors at opposite corners with a zero size difference stretch the root over
                // its whole parent, so the button positions below count from the middle of the
                // screen area.
                rt->SetAnchors({0, 0}, {1, 1});
                rt->SetSizeDelta({0, 0});
            }
            int i = 0;
            for (const std::string& id : WalkTargets()) {
                eng::SceneObject& o = orn::tmpl::At(root, id);
                auto* img = o.AddComponent<eng::Image>();
                o.AddComponent<eng::Button>()->SetTargetGraphic(img);
                auto* rt = static_cast<eng::RectTransform*>(o.transform());
                rt->SetSizeDelta({100.0f, 40.0f});
                // Even indexes go left and odd ones right, and the integer division i / 2 gives
                // the row. Index 0 lands at (-200, 280), index 5 at (200, 120) and the last, 13,
                // at (200, -200). Rows are 80 apart, so a tap area enlarged to 48 high does not
                // reach the next button.
                rt->SetAnchoredPosition({i % 2 == 0 ? -200.0f : 200.0f, 280.0f - 80.0f * (i / 2)});
                ++i;
            }
            // This button and no_button are not in WalkTargets, so OpenWalkScreen does not
            // register them; tests reach them through Target.
            eng::SceneObject& anim = orn::tmpl::At(root, "anim_btn");
            anim.AddComponent<orn::OrnAnimButton>()->SetTargetGraphic(anim.AddComponent<eng::Image>());
            static_cast<eng::RectTransform*>(anim.transform())->SetSizeDelta({100.0f, 40.0f});
            static_cast<eng::RectTransform*>(anim.transform())->SetAnchoredPosition({0.0f, -300.0f});
            eng::SceneObject& plain = orn::tmpl::At(root, "no_button");
            plain.AddComponent<eng::Image>();
            static_cast<eng::RectTransform*>(plain.transform())->SetAnchoredPosition({0.0f, 300.0f});
        };
    }

    // An unknown frame counts as Closed, so waiting for Closed also succeeds for a frame that was
    // never opened.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    // Gives false when the state is not reached within the frame limit. Use Pump instead where a
    // server answer is awaited.
    bool StepTo(const std::string& id, FS state, int frames = 60) {
        return th().StepUntil([&] { return StateOf(id) == state; }, frames);
    }
    // The empty logic is a placeholder; a test may replace it before opening the frame.
    orn::GUIFrameInfoPtr Info(const std::string& id, const std::string& layer) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        info->Logic = std::make_shared<orn::NullGUIFrameLogic>();
        return info;
    }
    // Opens the walk screen on "ui_panel" and registers its buttons; gives its root.
    eng::SceneObject* OpenWalkScreen() {
        fm().Open(Info(WALK_SCREEN, "ui_panel"));
        EXPECT_TRUE(StepTo(WALK_SCREEN, FS::Ready));
        eng::SceneObject* root = fm().GetFrame(WALK_SCREEN)->Root();
        // Registration waits for Ready because Target searches the opened frame's root.
        for (const std::string& id : WalkTargets())
            mgr().SetSceneObject(id, Target(id));
        return root;
    }
    eng::SceneObject* Target(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(WALK_SCREEN);
        return ui::FindObj(f ? f->Root() : nullptr, id);
    }
    eng::Button* TargetButton(const std::string& id) {
        // The search is by the base class, so it finds the animated button as well as the plain
        // ones.
        eng::SceneObject* o = Target(id);
        return o ? o->GetComponent<eng::Button>() : nullptr;
    }
    eng::SceneObject* Overlay() {
        orn::GUIFrame* f = fm().GetFrame(TutorialFrameLogic::ID);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* ClickAreaObj() { return ui::FindObj(Overlay(), "ClickArea"); }

    // The screen point of `obj`'s position.
    static eng::Vector2 ScreenPointOf(const eng::SceneObject* obj) {
        // The point is the object's pivot, which is its middle only when the pivot is centred.
        eng::Canvas* c = eng::Canvas::Of(obj);
        const eng::Camera* cam = c != nullptr ? c->rootCanvas()->eventCamera() : nullptr;
        const eng::Vector3 p = obj->transform()->position();
        if (cam == nullptr) return {p.x, p.y};
        const eng::Vector3 s = cam->WorldToScreenPoint(p);
        return {s.x, s.y};
    }
    // Presses and releases on the overlay's tap area, as a finger would.
    void TapArea() {
        eng::SceneObject* area = ClickAreaObj();
        // In a helper, a failed ASSERT ends the helper and marks the test as failed, but the
        // calling test carries on.
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->activeInHierarchy());
        pointer.Click(ScreenPointOf(area));
    }

    // Runs frames (no game time) until `pred` holds; real-time bounded for the server's answers.
    bool Pump(const std::function<bool()>& pred, int ms = 10000) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::Both(ms));
    }
    // Lets requests in flight arrive (a short real-time wait).
    void Settle(int ms = 300) {
        // The condition is never true, so Pump uses up the whole time; its result is of no
        // interest. This suits checks that something does not arrive.
        Pump([] { return false; }, ms);
    }

    // Counts matching lines over the whole kept log, not since the last call. A line holding the
    // text twice counts once.
    int CountLines(const std::string& part) {
        int n = 0;
        for (const auto& l : th().Lines())
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> RecordNames() const {
        std::vector<std::string> out;
        for (const auto& r : world->Records())
            out.push_back(r.name());
        return out;
    }

    orn::test::HookDoubles hooks;
    std::unique_ptr<TestServer> server;
    // Declared after the server it refers to, so it is also destroyed before it.
    std::unique_ptr<TutorialWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    eng::PointerSim pointer;
    // These pointers do not own their objects and stay null until LogIn sets them.
    UserModel* user = nullptr;
    TutorialModel* model = nullptr;
    RecInventory* inventory = nullptr;
    RecChestShow* chestShow = nullptr;
    TutorialController* ctl = nullptr;

private:
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test
