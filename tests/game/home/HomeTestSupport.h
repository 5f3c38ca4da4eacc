/*
 * Starts a whole application for the home tests, with doubles in place of resources and network.
 * The HomeTest constructor starts the app, hooks it to the host's frame phases, registers empty
 * screens, installs the recording router and fills the tables. A test then opens frames with Info
 * or OpenReady, moves time on with StepUntil, and answers the requests the router has kept. The
 * tables are process-wide, so the destructor resets them after the app is gone. The free functions
 * build table values, rows and cars for tests with or without this fixture.
 */
#pragma once
// Fixture of the home tests: a started application with the interface (authored layers, stand-in "ui_home"
// and "ui_garage" screens), the net hook doubles, a router that records requests instead of sending them, the
// signed-in user "u1" and the garage tables:
// - car_a: display_order 3, skills main_weapon and ability, level rows 1 (rating 100) and 2 (20 blueprints,
//   1000 gold), skin_a (rating 20, appearance "model_a"), paint_a (rating 10), max_hp 1000;
// - car_b: display_order 1, all four skills, unlock costs 10 blueprints, a missing default paint;
// - car_c: display_order 2, disabled;
// - car_free: display_order 4, nothing to unlock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/LoginModel.h"
#include "game/data/Tables.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/host/Host.h"
#include "protocol/car_chest.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// Keeps every request; a test answers it.
class RecordingRouter : public orn::DefaultHttpRouter {
public:
    RecordingRouter() {
        // The factories are the default ones, so requests are built as usual; only the sending is
        // replaced.
        SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
        SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
    }
    // Nothing is answered here. The request is stored before onSend runs, so the callback can
    // already answer it by its index, sent.size() - 1.
    void SendRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        sent.push_back(req);
        if (onSend) onSend(*req);
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& r : sent)
            out.push_back(r->Uri);
        return out;
    }
    template <typename T> T Body(std::size_t i) const {
        T msg;
        // An index that was never sent throws std::out_of_range. A request without a body gives a
        // message with default values.
        const auto& d = sent.at(i)->Data;
        if (d) msg.ParseFromArray(d->data(), static_cast<int>(d->size()));
        return msg;
    }
    // Runs request i's handler with that code and payload.
    void Answer(std::size_t i, std::int32_t code, const google::protobuf::Message* payload = nullptr) {
        // Copies the shared pointer instead of taking a reference: the handler may send another
        // request, and the growing vector would leave a reference dangling.
        auto req = sent.at(i);
        orn::DefaultHttpResponse rsp;
        rsp.ErrorCode = code;
        // Code and payload are independent, so an error can carry a body and a success can come
        // without one.
        if (payload != nullptr) {
            const std::string bytes = payload->SerializeAsString();
            rsp.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        }
        // Nothing marks a request as answered; a second Answer with the same index runs the
        // handler again.
        if (req->Handler) req->Handler(*req, rsp);
    }

    std::vector<std::shared_ptr<orn::HttpRequest>> sent;
    std::function<void(const orn::HttpRequest&)> onSend;
};

// The index names the variant's alternative outright: 0 bool, 1 integer, 2 float, 3 string. No
// implicit conversion can then pick the wrong column type, but the indexes must follow the order
// in TableValue.
inline TableValue Str(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}
inline TableValue Num(std::int32_t v) {
    return TableValue(std::in_place_index<1>, v);
}
inline TableValue Flt(float v) {
    return TableValue(std::in_place_index<2>, v);
}
inline TableValue Yes(bool v) {
    return TableValue(std::in_place_index<0>, v);
}

// Skin and paint are rows that FillGarageTables provides, whatever the car id; car_b gets
// "paint_a" here although its default paint has no row.
inline proto::CarInfo Car(const std::string& id, std::int32_t level = 1,
                          std::vector<std::pair<std::string, std::int32_t>> slots = {}) {
    proto::CarInfo c;
    c.set_carid(id);
    c.set_tanklevel(level);
    c.set_skininuse("skin_a");
    c.set_paintinuse("paint_a");
    for (const auto& [name, lv] : slots) {
        proto::CarSlotInfo* s = c.add_slots();
        s->set_slotname(name);
        s->set_level(lv);
    }
    return c;
}

template <typename T> void ResetTable(const TableBlobWriter& w) {
    // Kept in a named local so that the view stays valid during the call.
    const std::string bytes = w.bytes();
    // Zero means the blob was loaded. A failure leaves only this function, so the remaining tables
    // are still filled and the test is marked as failed.
    ASSERT_EQ(T::Reset(std::string_view(bytes)), 0);
}

// A table added here must also be added to ClearGarageTables and to the HomeTest destructor, or
// its rows stay for later tests.
inline void FillGarageTables() {
    using W = TableBlobWriter;
    W t = W::fromSchema("tank");
    t.row({{"id", Str("car_a")},
           {"title", Str("ID_CAR_A")},
           {"enabled", Yes(true)},
           {"display_order", Num(3)},
           {"default_skin", Str("skin_a")},
           {"default_paint", Str("paint_a")},
           {"skill_main_weapon", Str("sk_a_main")},
           {"skill_ability", Str("sk_a_ab")},
           {"max_hp", Flt(1000.0f)},
           {"speed", Flt(5.5f)},
           {"base_dmg", Flt(50.0f)},
           {"fire_rate", Flt(2.0f)},
           {"range", Flt(30.0f)}});
    t.row({{"id", Str("car_b")},
           {"enabled", Yes(true)},
           {"display_order", Num(1)},
           {"default_skin", Str("skin_a")},
           {"default_paint", Str("paint_missing")},
           {"skill_main_weapon", Str("sk_b_main")},
           {"skill_special_weapon", Str("sk_b_sp")},
           {"skill_ability", Str("sk_b_ab")},
           {"skill_upgrade_hp", Str("sk_b_hp")},
           {"unlock_items", Str(R"([{"id":"car_b_bp","q":10}])")}});
    // Its order of 2 puts it between car_b and car_a, so a list that ignores the enabled flag
    // shows it in the middle instead of giving car_b, car_a, car_free.
    t.row({{"id", Str("car_c")}, {"enabled", Yes(false)}, {"display_order", Num(2)}});
    // Has no skin, paint, skills or stats either, and no level rows, so it also covers lookups
    // that find nothing.
    t.row({{"id", Str("car_free")}, {"enabled", Yes(true)}, {"display_order", Num(4)}});
    ResetTable<tank>(t);
    W s = W::fromSchema("tank_skin");
    s.row({{"id", Str("skin_a")}, {"rating", Num(20)}, {"appearance", Str("model_a")}});
    ResetTable<tank_skin>(s);
    W p = W::fromSchema("tank_paint");
    p.row({{"id", Str("paint_a")}, {"rating", Num(10)}, {"icon_large", Str("icon_a")}});
    ResetTable<tank_paint>(p);
    W l = W::fromSchema("tank_level_up");
    // Ids are the car id plus "_lv" and the level. The level 1 row has no cost, and car_a ends at
    // level 2, so there is no row to look up beyond that.
    l.row({{"id", Str("car_a_lv1")}, {"level", Num(1)}, {"rating", Num(100)}});
    l.row({{"id", Str("car_a_lv2")},
           {"level", Num(2)},
           {"rating", Num(150)},
           {"upgrade_materials", Str(R"([{"id":"car_a_bp","q":20}])")},
           {"upgrade_resources", Str(R"([{"id":"resource_gold","q":1000}])")}});
    // The only level row of car_b, so it has no next level from the start.
    l.row({{"id", Str("car_b_lv1")}, {"level", Num(1)}, {"rating", Num(100)}});
    ResetTable<tank_level_up>(l);
    W b = W::fromSchema("skill_basic");
    // Bare ids: the skills can be found, but title, description and icon are unset.
    for (const char* id : {"sk_a_main", "sk_a_ab", "sk_b_main", "sk_b_sp", "sk_b_ab", "sk_b_hp"})
        b.row({{"id", Str(id)}});
    ResetTable<skill_basic>(b);
    W k = W::fromSchema("skill_level_up");
    // The max_hp property stands here twice, as 1.25 and 2.0, so a reader that stops at the first
    // match, or lets the last one win, gives a different result from one that takes in both.
    k.row({{"id", Str("sk_a_main_lv2")},
           {"upgrade_property_1_type", Str("upgrade_property_base_dmg")},
           {"upgrade_property_1_value", Flt(3.0f)},
           {"upgrade_property_2_type", Str("upgrade_property_max_hp")},
           {"upgrade_property_2_value", Flt(1.25f)},
           {"upgrade_property_3_type", Str("upgrade_property_max_hp")},
           {"upgrade_property_3_value", Flt(2.0f)}});
    // Raises the same property again at the next level, this time by a value below 1. There is no
    // row for level 4.
    k.row({{"id", Str("sk_a_main_lv3")},
           {"upgrade_property_1_type", Str("upgrade_property_max_hp")},
           {"upgrade_property_1_value", Flt(0.8f)}});
    ResetTable<skill_level_up>(k);
    W r = W::fromSchema("redeemers");
    // There is no row for car_c, nor for any skin or paint.
    const std::pair<const char*, const char*> rows[] = {{"resource_gold", "resource"},
                                                        {"car_a_bp", "tank_blueprint"},
                                                        {"car_b_bp", "tank_blueprint"},
                                                        {"car_a", "tank"},
                                                        {"car_b", "tank"},
                                                        {"car_free", "tank"}};
    for (const auto& [id, type] : rows)
        r.row({{"id", Str(id)}, {"type", Str(type)}});
    ResetTable<redeemers>(r);
}

// Resets the seven tables that FillGarageTables fills, for tests that fill them without HomeTest.
// The function pointers share one type, which is what lets them sit in a single list.
inline void ClearGarageTables() {
    for (auto reset : {&tank::ResetForTest, &tank_skin::ResetForTest, &tank_paint::ResetForTest,
                       &tank_level_up::ResetForTest, &skill_basic::ResetForTest,
                       &skill_level_up::ResetForTest, &redeemers::ResetForTest})
        reset();
}

class HomeTest : public orn::testing::CoreFixture {
protected:
    HomeTest() {
        // Lets message-level lines through, as Messages and CountContaining can only find what was
        // logged.
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        // `res_` is still null at this point; the assets below can be added only once the app has
        // started with this factory.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        // The hooks look the app up on each call, as the host can still run a phase when there is
        // none.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        // Info finds a layer by its name, so the layers have to be in place before a frame is
        // opened.
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        // Each id gets a template that is just a root object. It goes into the store and is then
        // listed with the resource double, so that the frame manager can load it.
        for (const char* id : {"ui_home", "ui_garage", "ui_other", "ui_some_popup", "ui_some_dialog",
                               "ui_home_room", "ui_match_room"}) {
            const uikit::Tpl t = uikit::Tpl(id).Root();
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        router = std::make_shared<RecordingRouter>();
        // Installed before a test can add any controller, so their requests end up in `sent`.
        orn::App::HttpMgr().SetRouter(router);
        auto user = std::make_unique<UserModel>();
        // Set while the model is still ours; the manager takes it over on the next line.
        user->Uid = "u1";
        gm().AddModel(std::move(user));
        login = gm().AddModel(std::make_unique<LoginModel>());
        FillTables();
        // Preferences outlive a test, so clear what an earlier one may have stored.
        eng::Prefs::DeleteAll();
    }
    ~HomeTest() override {
        // The app goes first, so that whatever it tears down can still read the tables.
        orn::App::Destroy();
        for (auto reset : {&tank::ResetForTest, &tank_skin::ResetForTest, &tank_paint::ResetForTest,
                           &tank_level_up::ResetForTest, &skill_basic::ResetForTest,
                           &skill_level_up::ResetForTest, &redeemers::ResetForTest})
            reset();
    }

    // Static and not virtual: the constructor runs this one even if a derived fixture declares its
    // own. GarageTest therefore replaces tables afterwards, in its own constructor.
    static void FillTables() { FillGarageTables(); }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // Adds to the login data and to nothing else, so call it before the code that reads that data.
    // Repeated calls append, and the same id twice gives two entries.
    void Owned(std::initializer_list<proto::CarInfo> cars) {
        for (const auto& c : cars)
            *login->LoginData.add_cars() = c;
    }

    // Steps frames until `done` or 120 frames have passed.
    bool StepUntil(const std::function<bool()>& done) {
        // The check comes before the step, so a condition that already holds costs no frame. After
        // the 120th step it is checked once more below.
        for (int i = 0; i < 120; ++i) {
            if (done()) return true;
            th().Step();
        }
        return done();
    }
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        // An id that has no frame reads as Closed, so a screen never opened and one destroyed look
        // alike.
        return f ? f->State() : FS::Closed;
    }
    orn::GUIFrameInfoPtr Info(const std::string& id, const std::string& layer,
                              std::shared_ptr<orn::GUIFrameLogic> logic = nullptr) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        // A frame without a logic of its own gets the null logic, so Logic is set either way.
        info->Logic = logic ? std::move(logic) : std::make_shared<orn::NullGUIFrameLogic>();
        return info;
    }
    // Opens a stand-in screen and steps until it is Ready.
    void OpenReady(const std::string& id, const std::string& layer,
                   std::shared_ptr<orn::GUIFrameLogic> logic = nullptr) {
        fm().Open(Info(id, layer, std::move(logic)));
        // A failure here doesn't stop the calling test; the streamed id tells which screen never
        // got Ready.
        ASSERT_TRUE(StepUntil([&] { return StateOf(id) == FS::Ready; })) << id;
    }

    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& l : th().Lines()) {
            // Drops everything up to the first line break, so "head\nbody" gives "body"; a line
            // without a break is kept whole.
            const auto nl = l.text.find('\n');
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    int CountContaining(std::string_view part) {
        int n = 0;
        // Adds one for each message that matches, however often the text occurs in it.
        for (const auto& m : Messages())
            n += m.find(part) != std::string::npos;
        return n;
    }

    // Members are destroyed after the destructor's body, so these doubles are still there while
    // the app shuts down.
    orn::test::HookDoubles hooks;
    std::shared_ptr<RecordingRouter> router;
    LoginModel* login = nullptr;
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test
