/*
 * Sets up a complete store screen so that a test can script what the refresh delivers, open the
 * screen and inspect the objects it built. Tests fill the models with Goods() and Conf(), steer
 * the refresher through fail and hold, and then call Open(). Each blob request reaches the lambda
 * given to StoreLogic, which notes the name in asked and then fails, parks the callback in held,
 * or succeeds at once. The lookup helpers read pages and tabs from the frame's object tree, so
 * they need a screen that has been opened; Click(), Drag() and Release() feed input back in.
 */
#pragma once
// Fixture of the store screen tests: the home fixture with the shipped "ui_store", the common dialog, the
// store and goods models, the server clock (fixed unless moved), the red-dot service, an image pool over fake
// images, a recording showroom, top bar and purchase flow, and a scripted metadata refresher (answers 0 at
// once unless told to hold or fail a blob).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/images/ImgPool.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/home/HomeOpMgr.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/services/Timer.h"
#include "game/store/StorePurchase.h"
#include "game/store/ui/StoreLogic.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

// Stands in for the purchase flow and the reward presenter under the ID "StoreController". Calls
// are only written down: nothing is bought, and the callback handed to BuyItem is dropped, so code
// waiting for it hears nothing.
class RecordingPurchase : public orn::Controller, public IStorePurchase, public IRewardPresenter {
public:
    std::string ID() const override { return "StoreController"; }
    void BuyItem(const proto::StoreConfItem& item, std::function<void()>, const StoreCellUi& ui) override {
        calls.push_back("BuyItem:" + item.id());
        lastUi = ui;
    }
    void BuyItemWithConfirm(const proto::StoreConfItem& item, const StoreCellUi& ui) override {
        calls.push_back("BuyItemWithConfirm:" + item.id());
        lastUi = ui;
    }
    // Flattens the whole reward call into one string that a test can compare. One reward of 100
    // gold, one trade and item "a" give "Rewards:resource_goldx100,trades1,item'a'".
    void OnPlayerGetNewRedeemers(const RedeemerDataList& redeemers, const proto::BaseUserProperty& base,
                                 const std::string& itemId, eng::Vector3 screenPoint) override {
        std::string line = "Rewards:";
        for (const auto& r : redeemers)
            line += r->ID + "x" + std::to_string(r->Quantity) + ",";
        line += "trades" + std::to_string(base.trades_size()) + ",item'" + itemId + "'";
        calls.push_back(line);
        lastPoint = screenPoint;
    }
    std::vector<std::string> calls;
    StoreCellUi lastUi;
    eng::Vector3 lastPoint{};
};

class StoreScreenTest : public HomeTest {
protected:
    // One hour into a UTC day, as 1'767'225'600 is a whole multiple of 86'400.
    static constexpr std::int64_t NOW = 1'767'225'600 + 3600;

    StoreScreenTest() {
        // Each screen is registered twice: its template goes into store_, and res_ gets the asset
        // name together with the bundle that store_ provides.
        store_->Add(StoreTemplates::STORE, StoreTemplates::Store());
        res_->AddAsset(StoreTemplates::STORE, store_->bundle());
        const uikit::Tpl dialog = skarnkit::CommonDialog();
        store_->Add(dialog);
        res_->AddAsset(dialog.assetName(), store_->bundle());
        orn::ImgPool::SetCurrent(&imgPool);
        for (const char* n : {"icon_gold", "icon_gem", "big_pack", "small_pack", "goods_icon", "bp_large"})
            imgs.AddImage(n, "icons");
        auto st = std::make_unique<orn::ServerTimeService>();
        // The clock is a lambda over deviceNow, read anew at each call, so a test moves time by
        // assigning that field.
        st->DeviceClock = [this] { return deviceNow; };
        // Both stamps equal the initial deviceNow, so server and device clocks start without an
        // offset.
        st->ServerTimestamp = NOW;
        st->ClientTimestamp = NOW;
        time = gm().AddService(std::move(st));
        gm().AddModel(std::make_unique<NotificationModel>());
        dots = gm().AddService(std::make_unique<NotificationCountService>());
        storeModel = gm().AddModel(std::make_unique<StoreModel>());
        goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
        gm().SceneMgr().SetOperationMgr(std::make_unique<HomeOpMgr>());
        gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&showroomCalls));
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        purchase = gm().AddController(std::make_unique<RecordingPurchase>());
        FillStoreRows();
        // The lambda captures the fixture and reads fail and hold at each request, so a test may
        // change them between two visits without building a new StoreLogic.
        logic = std::make_shared<StoreLogic>([this](const std::string& name, std::function<void(int)> done) {
            asked.push_back(name);
            // A name in both fail and hold fails at once, because fail is looked up first.
            if (auto f = fail.find(name); f != fail.end()) return done(f->second);
            if (hold.count(name) != 0) {
                held.push_back(std::move(done));
                return;
            }
            // Success is reported before the refresher returns, so without holds or failures the
            // chain moves from blob to blob without waiting for a frame.
            done(0);
        });
    }
    // The current pool is a global pointer to the member imgPool. It must be cleared here, since
    // members are destroyed before the base fixture, whose teardown would otherwise run with a
    // dangling pointer.
    ~StoreScreenTest() override { orn::ImgPool::SetCurrent(nullptr); }

    static void FillStoreRows() {
        using W = TableBlobWriter;
        // The rows cover the kinds of reward a cell can show: two resources, a blueprint with
        // title and description, a pack and two boxes.
        W r = W::fromSchema("redeemers");
        r.row({{"id", Str("resource_gold")}, {"type", Str("resource")}, {"icon_small", Str("icon_gold")}});
        r.row({{"id", Str("resource_diamond")}, {"type", Str("resource")}, {"icon_small", Str("icon_gem")}});
        r.row({{"id", Str("bp")},
               {"type", Str("tank_blueprint")},
               {"icon_large", Str("bp_large")},
               {"icon_small", Str("bp_small")},
               {"title", Str("Blueprint")},
               {"long_desc", Str("A blueprint")}});
        // A pack with fixed contents: 100 gold and 3 `bp`, both defined by the rows above.
        r.row({{"id", Str("pack")},
               {"type", Str("pack")},
               {"icon_large", Str("big_pack")},
               {"effect", Str(R"([{"id":"resource_gold","q":100},{"id":"bp","q":3}])")}});
        // The gold in this box is a true range, 100 to 300, while box_flat below has equal bounds
        // of 200, so tests can tell a range from a single amount.
        r.row(
            {{"id", Str("box_wide")},
             {"type", Str("box")},
             {"effect",
              Str(R"([{"id":"g","chance":1,"min":1,"max":1,"items":[{"id":"gi","redeemerId":"resource_gold","min":100,"max":300,"weight":1}]}])")}});
        r.row(
            {{"id", Str("box_flat")},
             {"type", Str("box")},
             {"effect",
              Str(R"([{"id":"g","chance":1,"min":1,"max":1,"items":[{"id":"gi","redeemerId":"resource_gold","min":200,"max":200,"weight":1}]}])")}});
        ResetTable<redeemers>(r);
    }

    // An always-on-sale item priced in gold.
    static proto::StoreConfItem Item(const std::string& id, const std::string& goodsId = "") {
        proto::StoreConfItem i;
        i.set_id(id);
        // The default goods id follows the naming in Goods(): Item("a") points to "g_a", which
        // Goods({"a"}) creates. Pass goodsId to share a good between items or to name one that
        // does not exist.
        i.set_goodsid(goodsId.empty() ? "g_" + id : goodsId);
        i.set_pricetype("redeemer");
        proto::Redeemer* p = i.add_priceredeemer();
        p->set_id("resource_gold");
        p->set_quantity(500);
        return i;
    }
    // Name becomes the tab's text, layout picks the kind of page, and link is the key by which the
    // page can be selected.
    static proto::StoreConfPage Page(const std::string& name, const std::string& layout,
                                     const std::string& link, std::vector<proto::StoreConfItem> items,
                                     bool enabled = true) {
        proto::StoreConfPage p;
        p.set_name(name);
        p.set_layout(layout);
        p.set_linkname(link);
        p.set_enabled(enabled);
        for (auto& i : items)
            *p.add_items() = std::move(i);
        return p;
    }
    // A good for each item id given, of one `bp` (or `redeemer`) each.
    void Goods(const std::vector<std::string>& itemIds, const std::string& redeemer = "bp", int q = 2) {
        // All goods go into one list for a single Rebuild, so name every id in one call. With the
        // defaults, Goods({"a"}) yields "g_a", titled "title a", with 2 `bp`.
        proto::StoreGoodsList list;
        for (const std::string& id : itemIds) {
            proto::StoreGoods* g = list.add_list();
            g->set_id("g_" + id);
            g->set_title("title " + id);
            proto::Redeemer* r = g->add_redeemers();
            r->set_id(redeemer);
            r->set_quantity(q);
        }
        goods->Rebuild(list);
    }
    void Conf(std::vector<proto::StoreConfPage> pages) {
        proto::StoreConf c;
        for (auto& p : pages)
            *c.add_pages() = std::move(p);
        storeModel->Rebuild(c);
    }
    // Reports a purchase count for one good to the store model. The time is always NOW, even after
    // a test has moved deviceNow.
    void Bought(const std::string& goodsId, std::int32_t count) {
        proto::StoreUserLog l;
        l.set_itemid("item");
        l.set_goodsid(goodsId);
        l.set_count(count);
        l.set_ts(NOW);
        storeModel->UpdateUserLogs(l);
    }

    void Open() {
        auto info = Info(StoreLogic::RES_ID, "ui_panel", logic);
        // Deactive keeps the object tree after closing, so tests can still look into "Content" and
        // "Bottom" once the screen has gone.
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        fm().Open(info);
        // Ready does not wait for the refresh: with a held blob the frame gets here while
        // "Loading" is still showing. A failed assertion leaves only this helper, not the calling
        // test.
        ASSERT_TRUE(StepUntil([&] { return StateOf(StoreLogic::RES_ID) == FS::Ready; }));
        th().Step(2);
    }
    void Close() {
        fm().Close(StoreLogic::RES_ID);
        // Both states are excluded because the frame may still be Ready right after the call and
        // then passes through TransitionOut.
        ASSERT_TRUE(StepUntil([&] {
            return StateOf(StoreLogic::RES_ID) != FS::Ready &&
                   StateOf(StoreLogic::RES_ID) != FS::TransitionOut;
        }));
    }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(StoreLogic::RES_ID);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(), path); }
    // The strip is the parent of the pages, and its anchored x is what selection and swipes move.
    // The lookup result is used unchecked, so the screen must have been opened.
    eng::RectTransform* Strip() { return dynamic_cast<eng::RectTransform*>(Obj("Content")->transform()); }
    float StripX() { return Strip()->anchoredPosition().x; }
    std::vector<eng::SceneObject*> Pages() {
        std::vector<eng::SceneObject*> out;
        for (int i = 0; i < Strip()->childCount(); ++i)
            out.push_back(Strip()->GetChild(i)->sceneObject());
        return out;
    }
    std::vector<eng::SceneObject*> Tabs() {
        std::vector<eng::SceneObject*> out;
        eng::Transform* b = Obj("Bottom")->transform();
        for (int i = 0; i < b->childCount(); ++i)
            out.push_back(b->GetChild(i)->sceneObject());
        return out;
    }
    // Looks at the object's own flag, not at its parents. A missing object also gives false, so a
    // mistyped path satisfies EXPECT_FALSE.
    static bool Active(eng::SceneObject* o, const std::string& path = "") {
        eng::SceneObject* x = path.empty() ? o : ui::FindObj(o, path);
        return x != nullptr && x->activeSelf();
    }
    static std::string TextOf(eng::SceneObject* o, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(o, path);
        return t ? std::string(t->text()) : std::string("<none>");
    }
    static std::string ImageOf(eng::SceneObject* o, const std::string& path) {
        auto* i = ui::FindComp<orn::OrnImage>(o, path);
        return i ? i->AssetName() : std::string("<none>");
    }
    // Invokes the button's event directly, without a pointer event or hit test; the object found
    // must carry a Button.
    static void Click(eng::SceneObject* o, const std::string& path = "") {
        eng::SceneObject* x = path.empty() ? o : ui::FindObj(o, path);
        ASSERT_NE(x, nullptr) << path;
        x->GetComponent<eng::Button>()->onClick.Invoke();
    }
    // Sends one horizontal drag step through the operation manager the screen subscribes to. Steps
    // add up until Release() ends the gesture and lets the screen snap.
    void Drag(float dx) {
        gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->CaptureInputAction(
            std::make_shared<orn::IA_OnePointDrag>(eng::Vector2{}, eng::Vector2{dx, 0.0f}, 0.016f));
    }
    void Release() {
        gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->CaptureInputAction(
            std::make_shared<orn::IA_OnePointDragExit>());
    }
    // Steps until the strip's tween has finished.
    void Settle() { th().StepFor(0.5); }

    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
    std::int64_t deviceNow = NOW;
    // This and the raw pointers below are borrowed: the objects were handed over as unique_ptr
    // when they were added.
    orn::ServerTimeService* time = nullptr;
    NotificationCountService* dots = nullptr;
    StoreModel* storeModel = nullptr;
    StoreGoodsModel* goods = nullptr;
    RecordingTopBarView* topBar = nullptr;
    RecordingPurchase* purchase = nullptr;
    std::vector<std::string> showroomCalls;
    std::shared_ptr<StoreLogic> logic;
    // Blob names in the order requested, over all visits until a test clears it.
    std::vector<std::string> asked;
    std::map<std::string, int> fail;
    std::set<std::string> hold;
    // Callbacks of held requests, oldest first; calling one with 0 lets the chain go on. They are
    // not removed after use, so held.back() is the latest request.
    std::vector<std::function<void(int)>> held;
};

} // namespace skarn::test
