/*
 * Brings up a running client and its server in the constructor and takes both down in the
 * destructor, so a test body starts with the app live and the player signed in. Requests go
 * through the local router to the test server, and their answers are handled while the test steps
 * frames. The helpers wait by stepping, reach a frame's widgets through the frame id, and record
 * toasts and profile events. After an action that sends a request, wait with StepTo, StepUntil or
 * Settle before reading the screen.
 */
#pragma once
// Fixture of the profile screens: the GUI with the authored layers, the shipped profile templates, the shared
// dialog and toast in the fake bundle store; the local test server's social world behind the real router;
// the signed-in player "me", the profile limits (3 free likes, then 10 diamonds), the profile, friend and
// user controllers, holdings and a recording inventory; `redeemers` and `country_code` rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/chat/ui/PrivateChatView.h"
#include "game/data/Tables.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/social/user/ui/ProfileTemplates.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/ui/UiFind.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/user.pb.h"
#include "server/TestServer.h"
#include "server/content/TableBlobWriter.h"
#include "server/social/SocialWorld.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/social/user/SocialHttpFixture.h"
#include "tests/game/social/user/UserSinkDoubles.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// gtest makes a new instance for each test, so the members start fresh. State that outlives the
// instance, such as the app, the tables and the static callback, has to be undone in the
// destructor.
class ProfileTest : public orn::testing::CoreFixture {
protected:
    ProfileTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        // res_ is still null here. The factory is given the member itself and sets it during the
        // start, so res_ may be used only after App::Start.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        // The app is looked up on each update instead of being captured, so the hook does nothing
        // once the app has been destroyed.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        // A template has to be known in two places: the store holds its content, and the resource
        // manager maps its asset name to the store's bundle. A screen added to these tests needs
        // an entry in this list.
        for (const uikit::Tpl& t : {ProfileTemplates::PlayerProfile(), ProfileTemplates::ChangeName(),
                                    ProfileTemplates::SelectCountry(), ProfileTemplates::UserLikesDetail(),
                                    skarnkit::CommonDialog(), guikit::ToastScreen(), guikit::ToastItem()}) {
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        FillTables();
        user = gm().AddModel(std::make_unique<UserModel>());
        // Must match the server's default user set below, or the client and the server would
        // disagree on who is signed in.
        user->Uid = "me";
        limits = gm().AddModel(std::make_unique<UserProfileModel>());
        limits->MaxFreeLikeNum = 3;
        limits->LikePrice = {std::make_shared<RedeemerData>("resource_diamond", 10)};
        holdings = gm().AddModel(std::make_unique<FakeHoldings>());
        // At a price of 10, these 100 diamonds pay for ten likes after the 3 free ones.
        holdings->held[{"resource", "resource_diamond"}] = 100;
        gm().AddController(std::make_unique<UserProfileController>());
        gm().AddController(std::make_unique<FriendController>());
        gm().AddController(std::make_unique<UserController>());
        // The inventory writes into `sinks` through this pointer. The vector outlives it, since
        // the destructor body destroys the app before any member goes away.
        gm().AddController(std::make_unique<FakeInventory>(&sinks));
        gm().AddController(std::make_unique<SelectCountryController>());
        gm().AddView(std::make_unique<PrivateChatView>());

        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        // The world is built on the server before the start, so no request can arrive while it is
        // absent.
        world = std::make_unique<SocialWorld>(*server);
        world->SetDefaultUser("me");
        // A fatal ASSERT cannot be used in a constructor, because it returns from the function; a
        // failed start is therefore recorded and the setup goes on.
        EXPECT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
    }
    // The order matters. The world goes while the server it was built on still exists, and the
    // HTTP manager shuts down before the server stops. The tables are emptied last, when no screen
    // or controller is left to read them.
    ~ProfileTest() override {
        PlayerProfileLogic::OpenResultCallback = nullptr;
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
        orn::App::Destroy();
        redeemers::ResetForTest();
        country_code::ResetForTest();
    }

    // S and B pick the alternative by index, 3 for text and 0 for flags, so no implicit conversion
    // decides the type.
    static TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }
    static TableValue B(bool b) { return TableValue(std::in_place_index<0>, b); }
    static void FillTables() {
        using W = TableBlobWriter;
        // The view points into a temporary writer, which lives until the end of the full statement
        // and so covers the whole Reset call.
        redeemers::Reset(std::string_view(W::fromSchema("redeemers")
                                              .row({{"id", S("resource_gold")}, {"type", S("resource")}})
                                              .row({{"id", S("resource_diamond")}, {"type", S("resource")}})
                                              .bytes()));
        country_code::Reset(std::string_view(W::fromSchema("country_code")
                                                 .row({{"id", S("us")},
                                                       {"enabled", B(true)},
                                                       {"official_name_en", S("United States")},
                                                       {"icon", S("flag_us")}})
                                                 .row({{"id", S("fr")},
                                                       {"enabled", B(true)},
                                                       {"official_name_en", S("France")},
                                                       {"icon", S("flag_fr")}})
                                                 .bytes()));
    }

    // u2 "Bob" (account a2): level 7, 4 likes, from "us", in "Club"; neither friend nor blocked.
    static proto::UserProfile Bob() {
        proto::UserProfile p;
        p.set_uid("u2");
        p.set_aid("a2");
        p.set_name("Bob");
        p.set_level(7);
        p.set_like(4);
        // Matches the "us" row of FillTables, so Bob's country has a name and an icon.
        p.set_flag("us");
        p.set_clubname("Club");
        p.set_pic("pic_bob");
        p.set_picframe("frame_gold");
        return p;
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // An id without a frame counts as Closed, so a frame that was never opened and one that has
    // closed look the same.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    bool StepTo(const std::string& id, FS state, int frames = 60) {
        return StepUntil([&] { return StateOf(id) == state; }, frames);
    }
    // Steps `frames` at least; on while an answer is on its way, until both clocks have passed 10 s.
    bool StepUntil(const std::function<bool()>& pred, int frames = 60) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::AtLeastFrames(frames, 10000));
    }
    // Steps until every request sent has been answered and handled.
    bool Settle() {
        // The comma expression steps three more frames and yields true, but only if the wait
        // succeeded. On a timeout the result is false and no extra frames run.
        return StepUntil([&] { return hooks.blocker.blocks == 0; }) && (th().Step(3), true);
    }
    eng::SceneObject* Root(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    // Null both when the frame is absent and when its logic is of another type, so check the
    // result before use.
    template <class T> T* Logic(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? dynamic_cast<T*>(f->Logic()) : nullptr;
    }
    std::string TextAt(const std::string& id, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        // The marker keeps a missing text apart from one that is present but empty.
        return t ? t->text() : "<none>";
    }
    // The items a frame's list shows, in element order.
    template <class Item> std::vector<Item*> ShownItems(const std::string& id, const std::string& viewPath) {
        // The pool's order need not be the list's order, so the element index is kept beside the
        // item for sorting: pool entries with indexes 2, 0, 1 come out as 0, 1, 2.
        std::vector<std::pair<int, Item*>> in;
        auto* view = ui::FindComp<orn::OrnDynamicScrollView>(Root(id), viewPath);
        if (view == nullptr) return {};
        for (const auto& it : view->itemPool().items()) {
            eng::SceneObject* o = it.obj.Get();
            // Pooled entries can be idle, hidden or without an object; none of these is on show.
            if (it.inUse && o != nullptr && o->activeSelf())
                in.emplace_back(it.index, o->GetComponent<Item>());
        }
        std::sort(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Item*> out;
        for (auto& [_, item] : in)
            out.push_back(item);
        return out;
    }
    void Click(const std::string& id, const std::string& path) {
        auto* b = ui::FindComp<eng::Button>(Root(id), path);
        // On failure this returns from Click alone and the test body carries on. The handlers are
        // then invoked directly, with no pointer event in between.
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }

    // Toasts and the game bus's profile events, in order, into `journal` (toasts with the user's name then).
    struct JournalToast : orn::IToast {
        ProfileTest* t = nullptr;
        void ShowToast(const std::string& text) override {
            // The name is read at the moment of the toast, so an entry shows whether the user's
            // name had already changed by then: "toast Saved name=Bob".
            t->journal.push_back("toast " + text + " name=" + t->user->UserName.value_or("<none>"));
        }
    };
    // Recording begins with this call, so make it before the action under test; earlier toasts and
    // events leave no entry. The back pointer is set before the toast is installed, since
    // ShowToast uses it unchecked.
    void Journal() {
        journalToast.t = this;
        orn::NetHooks::SetToast(&journalToast);
        for (auto name : {orn::GameGeneralEvents::USER_PROFILE_NICKNAME_CHANGED,
                          orn::GameGeneralEvents::USER_PROFILE_FLAG_CHANGED})
            gm().EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &ProfileTest::OnEvent));
    }
    void OnEvent(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* body = g ? std::any_cast<std::string>(&g->body) : nullptr;
        journal.push_back(e.Name() + "=" + (body ? *body : "<none>"));
    }

    // Settle waits for this double's block count to return to zero.
    orn::test::HookDoubles hooks;
    JournalToast journalToast;
    // Toasts and events share one list, so a test can check which came first.
    std::vector<std::string> journal;
    std::vector<std::string> sinks;
    // This pointer and the next two are borrowed: the game manager owns the objects, so they must
    // not be used after the app is destroyed.
    UserModel* user = nullptr;
    UserProfileModel* limits = nullptr;
    FakeHoldings* holdings = nullptr;
    // Declared before `world`, which is built on it: members are destroyed in reverse order, so
    // the server outlasts the world.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<SocialWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test
