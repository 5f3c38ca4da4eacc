/*
 * Runs the badge popup and the profile's badge cell inside a real app whose resources come from
 * fakes, with the host stepped by hand. A reward list goes to the controller, the badge view opens
 * the popup frame for a badge, and the tests step until the frame's state changes, then read its
 * texts, images, sounds and log lines. The constructor's order matters: the app has to run before
 * assets, controller and view can be added. The second fixture builds on the first and adds a
 * cell, its badge table and the tooltip. Tables are global, so each fixture resets what it filled.
 */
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
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/data/Tables.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/ui/AchievementBadgeItem.h"
#include "game/social/achievements/ui/AchievementBadgePopupLogic.h"
#include "game/social/achievements/ui/AchievementBadgeView.h"
#include "game/social/achievements/ui/AchievementTemplates.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/social/support/GlobalSoundClips.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;
using Popup = AchievementBadgePopupLogic;

// Picks the string alternative of the table value by its index, so no implicit conversion can
// choose another one.
TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }

class AchievementBadgePopupTest : public orn::testing::CoreFixture {
protected:
    AchievementBadgePopupTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        // res_ is null until the app's start has the factory make the resource manager, which is
        // why assets are added only further down.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            // The instance is looked up at each update and tested, since the host's hook can
            // outlast the app.
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        // A prefab needs both steps: its template goes into the fake store, and its asset name is
        // then pointed at that store's bundle in the resource manager.
        store_->Add("ui_achievement_badge_popup.prefab", AchievementTemplates::BadgePopup());
        store_->Add("fx_p_achievement_badge.prefab", AchievementTemplates::BadgeEffect());
        res_->AddAsset("ui_achievement_badge_popup.prefab", store_->bundle());
        res_->AddAsset("fx_p_achievement_badge.prefab", store_->bundle());
        // The only two badges known by id; any other id is an unknown badge to the controller.
        const std::string blob = TableBlobWriter::fromSchema("redeemers")
                                     .row({{"id", S("badge_win")},
                                           {"type", S("badge")},
                                           {"title", S("Winner")},
                                           {"icon_large", S("icon_badge_win")}})
                                     .row({{"id", S("badge_first")},
                                           {"type", S("badge")},
                                           {"title", S("First")},
                                           {"icon_large", S("icon_badge_first")}})
                                     .bytes();
        redeemers::Reset(std::string_view(blob));
        controller = gm().AddController(std::make_unique<AchievementController>());
        gm().AddView(std::make_unique<AchievementBadgeView>());
    }
    // The app goes first, so nothing that still runs can read the table while it is reset.
    ~AchievementBadgePopupTest() override {
        orn::App::Destroy();
        redeemers::ResetForTest();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // A frame that does not exist counts as closed, so this can be polled before the popup was
    // ever opened.
    FS State() {
        orn::GUIFrame* f = fm().GetFrame(Popup::RES_ID);
        return f ? f->State() : FS::Closed;
    }
    bool Shown() { return th().StepUntil([&] { return State() == FS::Ready; }, 120); }
    // Also true when nothing was ever opened, so it says something only after the popup has been
    // seen.
    bool Gone() { return th().StepUntil([&] { return State() == FS::Hide || State() == FS::Closed; }, 120); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(Popup::RES_ID);
        return f ? f->Root() : nullptr;
    }
    // The list a claim would hand over: one badge of each id, in the order given, which is the
    // order the popups come in.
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
    GlobalSoundClips sounds;
    // Loading the clips needs the host to move on, so the fixture's stepping is handed in as the
    // way to wait. It has to finish before the badge is shown, or its sound could not be counted.
    ASSERT_TRUE(sounds.Start({"afx_ui_get_badge.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    // Taken before the popup opens, because only the growth tells of the effect's actor.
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
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_badge.ogg"), 1u);
    EXPECT_EQ(fm().GetFrame(Popup::RES_ID)->FrameInfo()->Layer, fm().GetGUIFrameLayer(Popup::LAYER));

    th().StepFor(2.8);
    EXPECT_EQ(State(), FS::Ready) << "still up before 3000 ms";
    // 2.8 + 0.4 = 3.2 s, just past the 3 s of the timer, while the check before it fell just short
    // of them.
    th().StepFor(0.4);
    EXPECT_TRUE(Gone()) << "closed by its timer";
}

TEST_F(AchievementBadgePopupTest, TwoBadgesFromOneClaimAreEachShownAndSoundedInTurn) {
    GlobalSoundClips sounds;
    ASSERT_TRUE(sounds.Start({"afx_ui_get_badge.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    controller->ShowBadge(Badges({"badge_win", "badge_first"}));
    for (const char* name : {"Winner", "First"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(th().StepUntil(
            [&] {
                // Being ready is not enough, since the first popup is ready too: the name tells
                // which badge is up. Between the two popups there may be no root, so it is tested
                // before the search.
                auto* t = Root() ? ui::FindComp<eng::Text>(Root(), "Container/title_container/name_bg/name")
                                 : nullptr;
                return State() == FS::Ready && t != nullptr && t->text() == name;
            },
            400));
        th().StepFor(3.2); // its timer closes it
    }
    EXPECT_TRUE(Gone());
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_badge.ogg"), 2u);
    // This warning would mean that the second popup was opened while the first still held the
    // frame.
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "frame is existed and not in proper state"));
}

TEST_F(AchievementBadgePopupTest, ATapClosesItFirstAndTheLateTimerDoesNothing) {
    controller->ShowBadge(Badges({"badge_win"}));
    ASSERT_TRUE(Shown());
    // Invokes the button's click directly, with no pointer involved. The 3.5 s stepped afterwards
    // take the clock past the popup's own 3 s, so its timer has its chance to fire on a closed
    // frame.
    ui::FindComp<eng::Button>(Root(), "")->onClick.Invoke();
    EXPECT_TRUE(Gone());
    th().StepFor(3.5);
    EXPECT_NE(State(), FS::Ready);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Exception, ""));
}

TEST_F(AchievementBadgePopupTest, AnUnknownBadgeOpensNothing) {
    controller->ShowBadge(Badges({"badge_gone"}));
    // Gives a popup time to open, so that the closed state below means something.
    th().Step(30);
    EXPECT_EQ(State(), FS::Closed);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "unknown badge redeemer:badge_gone"));
}

// The controller sits below the screens: without the view that opens the popup a badge opens nothing and says
// so, the diamond beside it still sounds, and a view added later opens the next badge.
TEST_F(AchievementBadgePopupTest, WithoutTheBadgeViewABadgeOnlyWarnsUntilOneIsAdded) {
    GlobalSoundClips sounds;
    ASSERT_TRUE(sounds.Start({"afx_ui_get_badge.ogg", "afx_ui_get_diamond.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    gm().RemoveView<AchievementBadgeView>();
    ProtoRedeemerList rewards = Badges({"badge_win"});
    // Added behind the badge, so its sound shows that a badge without a popup does not stop the
    // rest of the list.
    proto::Redeemer* diamond = rewards.Add();
    diamond->set_id("resource_diamond");
    diamond->set_type("resource_diamond");
    diamond->set_quantity(5);
    controller->ShowBadge(rewards);
    th().Step(30);
    EXPECT_EQ(State(), FS::Closed);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no badge popup for:badge_win"));
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_badge.ogg"), 0u);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_diamond.ogg"), 1u);

    // The controller is the same one as before; it must find the view at the time of the call, not
    // once at its making. The badge that only warned is not shown later: the first name to appear
    // is the new badge's.
    gm().AddView(std::make_unique<AchievementBadgeView>());
    controller->ShowBadge(Badges({"badge_first"}));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(ui::FindComp<eng::Text>(Root(), "Container/title_container/name_bg/name")->text(), "First");
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// The profile's badge cell, built from its shipped template, on the same interface fixture.
class AchievementBadgeItemTest : public AchievementBadgePopupTest {
protected:
    // The base constructor has already started the app and its stores. The target is put in as the
    // integer alternative, 100, which fills the {0} of the description. The tooltip's prefab is
    // added because holding a badge opens it.
    AchievementBadgeItemTest() {
        const std::string blob = TableBlobWriter::fromSchema("badge")
                                     .row({{"id", S("b1")},
                                           {"short_desc", S("Win {0}")},
                                           {"target", TableValue(std::in_place_index<1>, 100)},
                                           {"icon_large", S("icon_b1")}})
                                     .bytes();
        badge::Reset(std::string_view(blob));
        const uikit::Tpl tip = guikit::Tooltip();
        store_->Add(tip);
        res_->AddAsset(tip.assetName(), store_->bundle());
        root = eng::SceneObject::Create("cell");
        // Applying the template to the bare object builds the cell's children and the item
        // component fetched on the next line.
        AchievementTemplates::BadgeCell()(*root);
        item = root->GetComponent<AchievementBadgeItem>();
    }
    // Runs before the base destructor, so the cell goes while the app still exists, and the badge
    // table is reset only once no cell uses its row.
    ~AchievementBadgeItemTest() override {
        eng::DestroyImmediate(root);
        badge::ResetForTest();
    }
    bool On(const char* path) { return ui::FindObj(root, path)->activeSelf(); }
    // The row comes from the badge table, so the table must be filled before this is called.
    static AchievementBadgeItem::BadgeData Data(bool lock, bool soon = false) {
        AchievementBadgeItem::BadgeData d;
        d.BadgeId = "b1";
        d.ShowLock = lock;
        d.BadgeConfig = badge::GetById("b1");
        d.isComingSoon = soon;
        return d;
    }
    // Null while the frame does not exist or carries another logic, so tests can wait on it.
    orn::CommonTooltipLogic* Tooltip() {
        orn::GUIFrame* f = fm().GetFrame(orn::CommonTooltipLogic::RES_ID);
        return f ? dynamic_cast<orn::CommonTooltipLogic*>(f->Logic()) : nullptr;
    }
    // Fires the button's own event with an empty pointer event, so neither a position nor a hit
    // test plays a part.
    void Press(const char* button, bool down) {
        auto* b = ui::FindComp<orn::OrnPressButton>(root, button);
        const eng::PointerEvent e{};
        if (down)
            b->onPressDown.Invoke(e);
        else
            b->onPressUp.Invoke(e);
    }

    eng::SceneObject* root = nullptr;
    AchievementBadgeItem* item = nullptr;
};

TEST_F(AchievementBadgeItemTest, EachKindShowsOnlyItsParts) {
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* why;
        AchievementBadgeItem::BadgeData data;
        // The parts expected to be active. A locked badge shows the lock and the grey image
        // together; the other two kinds show one part each. The last row is locked again after the
        // others, to catch a part left on or off by the kind before.
        bool lock, grey, colour, soon;
    };
    // One cell reused for every kind, as the list does.
    for (const Case& c : {Case{"locked", Data(true), true, true, false, false},
                          Case{"owned", Data(false), false, false, true, false},
                          Case{"coming soon", Data(false, true), false, false, false, true},
                          Case{"locked again", Data(true), true, true, false, false}}) {
        item->SetData(&c.data);
        EXPECT_EQ(On("lockImg"), c.lock) << c.why;
        EXPECT_EQ(On("greyBadgeImg"), c.grey) << c.why;
        EXPECT_EQ(On("badgeImg"), c.colour) << c.why;
        EXPECT_EQ(On("comingSoonBtn"), c.soon) << c.why;
    }
    EXPECT_EQ(ui::FindComp<orn::OrnPoolImage>(root, "greyBadgeImg")->AssetName(), "icon_b1");
    item->SetData(Data(false));
    EXPECT_EQ(ui::FindComp<orn::OrnPoolImage>(root, "badgeImg")->AssetName(), "icon_b1");
    // The cell has been given data five times by now, four in the loop and once after it, and must
    // still have a single handler.
    EXPECT_EQ(ui::FindComp<orn::OrnPressButton>(root, "badgeBtn")->onPressDown.Count(), 1u) << "attached once";
}

TEST_F(AchievementBadgeItemTest, HoldingTheBadgeShowsItsTargetBesideTheCell) {
    item->SetData(Data(true));
    Press("badgeBtn", true);
    // The tooltip's frame comes up over several steps: first its logic exists and can be read, and
    // only later is it ready.
    ASSERT_TRUE(th().StepUntil([&] { return Tooltip() != nullptr; }, 60));
    orn::CommonTooltipLogic* tip = Tooltip();
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->curConfig(), nullptr);
    // The description \"Win {0}\" with the target 100 put in.
    EXPECT_EQ(tip->curConfig()->message, "Win 100");
    EXPECT_EQ(tip->curConfig()->alignment, orn::CommonTooltipLogic::Alignment::Horizontal);
    EXPECT_FLOAT_EQ(tip->curConfig()->offset.x, 60.0f);
    EXPECT_FLOAT_EQ(tip->curConfig()->offset.y, 60.0f);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(orn::CommonTooltipLogic::RES_ID)->State() == FS::Ready; },
                               120));
    // Letting go must take the tooltip down; it is enough that the frame is no longer ready, as it
    // is not destroyed.
    Press("badgeBtn", false);
    EXPECT_TRUE(th().StepUntil(
        [&] { return fm().GetFrame(orn::CommonTooltipLogic::RES_ID)->State() != FS::Ready; }, 120));

    item->SetData(Data(false, true));
    Press("comingSoonBtn", true);
    ASSERT_NE(Tooltip(), nullptr) << "the frame is kept (deactivated) and shown again";
    // The same row with its target is set, yet a badge that is coming soon shows the fixed text
    // instead.
    EXPECT_EQ(Tooltip()->curConfig()->message, seams::LocString(AchievementBadgeItem::COMING_SOON_TEXT));
}

TEST_F(AchievementBadgeItemTest, AGoneCellDetachesItsHandlers) {
    item->SetData(Data(false));
    auto* b = ui::FindComp<orn::OrnPressButton>(root, "badgeBtn");
    ASSERT_EQ(b->onPressDown.Count(), 1u);
    // Destroys the component alone. The object and its button live on, so the handler counts can
    // still be read, and the fixture destroys the object later.
    eng::DestroyImmediate(item);
    EXPECT_EQ(b->onPressDown.Count(), 0u);
    EXPECT_EQ(b->onPressUp.Count(), 0u);
}

} // namespace
} // namespace skarn::test
