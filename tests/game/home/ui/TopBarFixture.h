/*
 * Gives tests a top bar with its shipped view and models over fake screens, images and tables. The
 * fixture's constructor registers assets and table rows first, then the models, service and view,
 * and keeps plain pointers through which a test changes the data. A test opens the bar with
 * OpenBar, feeds it through those pointers or Economy, and reads the result from the live screen
 * by object path. The image pool and tables are reached through static calls, so the destructor
 * clears the current pool and resets the level and country tables.
 */
#pragma once
// Fixture of the top bar tests: the home fixture with the shipped "ui_top_bar" (a RecordingPortrait added on
// "player_portrait"), stand-in panels, the economy, top bar and offer models, the red-dot service, an image
// pool over fake images, and tables: resources gold, diamonds and experience; levels 1 (0 exp), 2 (100) and
// 3 (300, the last); the flags "us" (icon "flag_us") and "zz" (icon "flag_zz").
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/images/ImgPool.h"
#include "game/economy/OfferModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/home/TopBarModel.h"
#include "game/home/ui/TopBarFrameLogic.h"
#include "game/home/ui/TopBarTemplates.h"
#include "game/home/ui/TopBarView.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/item_store.pb.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

inline constexpr const char* BAR = TopBarView::RES_ID;
// Path from the bar's root, as FindObj takes it.
inline constexpr const char* PORTRAIT = "container/user_profile_container/player_portrait";

// An offer model that holds one offer on demand.
class FakeOffers : public OfferModel {
public:
    // Null while there is no offer; otherwise it points into this model, so later edits to the
    // offer show through it.
    const proto::UserOffer* GetFirst() const override { return has ? &offer : nullptr; }
    bool HasOffer() const override { return has; }
    // A plain flag: flipping it announces nothing.
    bool has = false;
    proto::UserOffer offer;
};

class TopBarTest : public HomeTest {
protected:
    TopBarTest() {
        // The shipped builder has to run first, because the portrait recorder is attached to an
        // object which that builder creates.
        store_->Add(TopBarTemplates::TOP_BAR, [](eng::SceneObject& root) {
            TopBarTemplates::TopBar()(root);
            ui::FindObj(&root, PORTRAIT)->AddComponent<skarnkit::RecordingPortrait>();
        });
        res_->AddAsset(TopBarTemplates::TOP_BAR, store_->bundle());
        // Panels with a bare root, there only so that they can be loaded.
        for (const char* id : {"ui_store", "ui_user_setting", "ui_open_chest", "ui_show_tank", "ui_offer"}) {
            const uikit::Tpl t = uikit::Tpl(id).Root();
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        FillTopBarTables();
        hooks.loc.texts["ID_COMMON_LEVEL_FORMAT"] = "Lv.{0}";
        hooks.loc.texts["ID_USER_PROFILE_NO_ALLIANCE"] = "no alliance";
        orn::ImgPool::SetCurrent(&imgPool);
        imgs.AddImage("flag_us", "flags");
        imgs.AddImage("flag_zz", "flags");
        gm().AddModel(std::make_unique<NotificationModel>());
        reddots = gm().AddService(std::make_unique<NotificationCountService>());
        eco = gm().AddModel(std::make_unique<UserEconomyModel>());
        model = gm().AddModel(std::make_unique<TopBarModel>());
        offers = gm().AddModel(std::make_unique<FakeOffers>());
        view = gm().AddView(std::make_unique<TopBarView>());
        // Not added here, so the base fixture must have registered it before this constructor
        // runs.
        user = gm().GetModel<UserModel>();
    }
    ~TopBarTest() override {
        // The handlers may capture the fixture, so they go before its parts do.
        for (auto id : stateHandlers_)
            fm().RemoveStateChangedHandler(id);
        // The pool is a member and dies after this body; the global pointer must not outlast it.
        orn::ImgPool::SetCurrent(nullptr);
        country_code::ResetForTest();
        player_level_up::ResetForTest();
    }

    static void FillTopBarTables() {
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond", "resource_xp"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        ResetTable<redeemers>(r);
        W l = W::fromSchema("player_level_up");
        const int totals[] = {0, 100, 300};
        // Levels count from 1 and the array from 0: n = 2 gives "player_level_2" with totals[1] =
        // 100.
        for (int n = 1; n <= 3; ++n)
            l.row({{"id", Str("player_level_" + std::to_string(n))},
                   {"level", Num(n)},
                   {"total_exp", Num(totals[n - 1])}});
        ResetTable<player_level_up>(l);
        W c = W::fromSchema("country_code");
        c.row({{"id", Str("us")}, {"icon", Str("flag_us")}});
        c.row({{"id", Str("zz")}, {"icon", Str("flag_zz")}});
        ResetTable<country_code>(c);
    }

    // The economy's resources as the inventory announces them.
    void Economy(std::int32_t gold, std::int32_t diamonds, std::int32_t totalExp = 0) {
        // Each call sends all three resources, so leaving out totalExp sends experience 0 and does
        // not keep the earlier amount.
        RedeemerChangeBody body;
        for (auto [id, q] : {std::pair{"resource_gold", gold}, std::pair{"resource_diamond", diamonds},
                             std::pair{"resource_xp", totalExp}})
            body.push_back(std::make_shared<RedeemerData>(id, q));
        eco->FilterAndUpdateRedeemers(&body);
    }

    // A state-changed handler removed with the fixture.
    void OnState(orn::GUIFrameMgr::GUIFrameStateChangedFn fn) {
        stateHandlers_.push_back(fm().AddStateChangedHandler(std::move(fn)));
    }
    void OpenBar() {
        view->OpenFrame();
        // Returns once the bar is Ready, so that lookups by path find its objects.
        ASSERT_TRUE(StepUntil([&] { return StateOf(BAR) == FS::Ready; }));
    }
    TopBarFrameLogic* Logic() { return TopBarView::Logic(false); }
    eng::SceneObject* Obj(const std::string& path) {
        orn::GUIFrame* f = fm().GetFrame(BAR);
        return f ? ui::FindObj(f->Root(), path) : nullptr;
    }
    template <class T> T* Comp(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    bool Active(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        // A missing object and a switched-off one both read as false.
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(const std::string& path) {
        auto* t = Comp<eng::Text>(path);
        // The marker tells a missing text component from one that is empty.
        return t ? std::string(t->text()) : std::string("<none>");
    }
    eng::Animator* Anim(const std::string& path) { return Comp<eng::Animator>(path); }
    bool Called(eng::Animator* a, const std::string& call) {
        if (a == nullptr) return false;
        // The recorded call must match in full; part of its text is not enough.
        for (const auto& c : a->calls())
            if (c == call) return true;
        return false;
    }

    // Declared before the pool, so the images are built first and destroyed last.
    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
    NotificationCountService* reddots = nullptr;
    UserEconomyModel* eco = nullptr;
    TopBarModel* model = nullptr;
    FakeOffers* offers = nullptr;
    TopBarView* view = nullptr;
    UserModel* user = nullptr;

private:
    // Filled by OnState and emptied of its handlers by the destructor, so tests need not remove
    // their own.
    std::vector<orn::GUIFrameMgr::HandlerId> stateHandlers_;
};

} // namespace skarn::test
