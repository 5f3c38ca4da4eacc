#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/social/achievements/AchievementBadgePopupLogic.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementTemplates.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/support/tableblob/TableBlobWriter.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;
using Popup = AchievementBadgePopupLogic;

TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }

class AchievementBadgePopupTest : public orn::testing::CoreFixture {
protected:
    AchievementBadgePopupTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        store_->Add("ui_achievement_badge_popup.prefab", AchievementTemplates::BadgePopup());
        store_->Add("fx_p_achievement_badge.prefab", AchievementTemplates::BadgeEffect());
        res_->AddAsset("ui_achievement_badge_popup.prefab", store_->bundle());
        res_->AddAsset("fx_p_achievement_badge.prefab", store_->bundle());
        const std::string blob = TableBlobWriter::fromSchema("redeemers")
                                     .row({{"id", S("badge_win")},
                                           {"type", S("badge")},
                                           {"title", S("Winner")},
                                           {"icon_large", S("icon_badge_win")}})
                                     .bytes();
        redeemers::Reset(std::string_view(blob));
        controller = gm().AddController(std::make_unique<AchievementController>());
    }
    ~AchievementBadgePopupTest() override {
        orn::App::Destroy();
        redeemers::ResetForTest();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    FS State() {
        orn::GUIFrame* f = fm().GetFrame(Popup::RES_ID);
        return f ? f->State() : FS::Closed;
    }
    bool Shown() { return th().StepUntil([&] { return State() == FS::Ready; }, 120); }
    bool Gone() { return th().StepUntil([&] { return State() == FS::Hide || State() == FS::Closed; }, 120); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(Popup::RES_ID);
        return f ? f->Root() : nullptr;
    }
    static ProtoRedeemerList Badges(std::initializer_list<const char*> ids) {
        ProtoRedeemerList l;
        for (const char* id : ids) {
            proto::Redeemer* r = l.Add();
            r->set_id(id);
            r->set_type("badge");
            r->set_quantity(1);
        }
        return l;
    }

    orn::test::HookDoubles hooks;
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
    AchievementController* controller = nullptr;
};

TEST_F(AchievementBadgePopupTest, ABadgeRewardShowsItsPopupWithTheEffect) {
    const std::size_t actors = orn::GUIMgr::Instance()->GUIActorMgr().ActorCount();
    controller->ShowBadge(Badges({"badge_win"}));
    ASSERT_TRUE(Shown());
    eng::SceneObject* root = Root();
    ASSERT_NE(root, nullptr);
    auto* icon = ui::FindComp<orn::OrnImage>(root, "Container/Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->AssetName(), "icon_badge_win");
    EXPECT_EQ(ui::FindComp<eng::Text>(root, "Container/title_container/name_bg/name")->text(), "Winner");
    EXPECT_EQ(ui::FindComp<eng::Text>(root, "Container/title_container/title")->text(),
              seams::LocString("ID_ACHIEVEMENT_UNLOCK_NEW_BADGE_TITLE"));
    EXPECT_GT(orn::GUIMgr::Instance()->GUIActorMgr().ActorCount(), actors) << "the effect actor";
    EXPECT_EQ(fm().GetFrame(Popup::RES_ID)->FrameInfo()->Layer, fm().GetGUIFrameLayer(Popup::LAYER));

    th().StepFor(2.8);
    EXPECT_EQ(State(), FS::Ready) << "still up before 3000 ms";
    th().StepFor(0.4);
    EXPECT_TRUE(Gone()) << "closed by its timer";
}

TEST_F(AchievementBadgePopupTest, ATapClosesItFirstAndTheLateTimerDoesNothing) {
    controller->ShowBadge(Badges({"badge_win"}));
    ASSERT_TRUE(Shown());
    ui::FindComp<eng::Button>(Root(), "")->onClick.Invoke();
    EXPECT_TRUE(Gone());
    th().StepFor(3.5);
    EXPECT_NE(State(), FS::Ready);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Exception, ""));
}

TEST_F(AchievementBadgePopupTest, AnUnknownBadgeOpensNothing) {
    controller->ShowBadge(Badges({"badge_gone"}));
    th().Step(30);
    EXPECT_EQ(State(), FS::Closed);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "unknown badge redeemer:badge_gone"));
}

} // namespace
} // namespace skarn::test
