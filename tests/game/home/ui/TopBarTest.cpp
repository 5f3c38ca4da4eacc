// The top bar: its looks per panel, the counters and the profile, the back and other buttons, the glow and
// aim points the reward flights use, and its handlers' lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <limits>

#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/home/ui/HomeFrameLogic.h"
#include "game/services/GameNotificationIDs.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/home/ui/TopBarFixture.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

using Style = ITopBar::TopBarStyle;
using GGE = orn::GameGeneralEvents;

constexpr const char* GOLD = "container/resources_container/gold";
constexpr const char* DIAMOND = "container/resources_container/hc";
constexpr const char* BUTTONS = "container/button_container";
constexpr const char* CHAT_ICON = "container/button_container/chat_btn/Image";

// The widgets of the style table, in its column order.
const char* const COLUMNS[] = {"container/back_button",
                               "container/title",
                               "container/user_profile_container",
                               BUTTONS,
                               "container/button_container/option_btn",
                               "container/button_container/chat_btn",
                               "container/button_container/offer_btn",
                               GOLD};

// ---- styles and panels

// Per column: 1 shown, 0 hidden, - unchanged, O the offer rule (shown exactly when an offer exists).
struct StyleCase {
    Style style;
    // One character per entry of COLUMNS, matched by index. A new widget needs a new character in
    // each row: the test reads columns[i] for the whole of COLUMNS, and a row one character short
    // would yield its terminating zero, which counts as hidden.
    const char* columns;
};
// Read a row against COLUMNS from the left. ResourceBackButtonOffer, 100100O-, shows the back
// button, hides title and profile, shows the button container, hides its option and chat buttons,
// leaves the offer button to the offer rule and does not touch gold. HideTopBar stands first, so
// the rows after it must also undo its hiding.
const StyleCase STYLES[] = {
    {Style::HideTopBar, "--------"},
    {Style::BackButtonOnly, "1000---0"},
    {Style::PortraitResourceButtons, "001111O-"},
    {Style::ResourceOnly, "0000----"},
    {Style::ResourceWithBackButton, "1000----"},
    {Style::ResourceBackButtonOffer, "100100O-"},
    {Style::PanelTitle, "1100----"},
};

TEST_F(TopBarTest, EveryStyleSetsItsColumnsAndLeavesTheRestAsTheyWere) {
    OpenBar();
    // The bar takes its style from the open panel, so ui_other has to be up before a style
    // registered under its id can reach the widgets.
    OpenReady("ui_other", "ui_panel");
    for (const StyleCase& c : STYLES) {
        // Both presets are needed to prove a dash: a widget that was shown must stay shown and one
        // that was hidden must stay hidden. One preset alone could not tell an untouched widget
        // from one set to that same value.
        for (bool preset : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "style " << static_cast<int>(c.style) << " preset " << preset);
            for (const char* path : COLUMNS)
                Obj(path)->SetActive(preset);
            Obj(DIAMOND)->SetActive(preset);
            // The offer rule shows the button exactly when there is an offer: the opposite of the preset.
            offers->has = !preset;
            view->RegisterTopBarStyle("ui_other", c.style, "Title");
            for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
                const char want = c.columns[i];
                // For PanelTitle with preset true, the title column holds 1 and expects true,
                // while the profile column holds a dash and expects the preset, also true; with
                // preset false they part into true and false. An O expects the opposite of the
                // preset, so an offer button left alone fails in both passes.
                const bool expected = want == '-' ? preset : want == 'O' ? !preset : want == '1';
                EXPECT_EQ(Active(COLUMNS[i]), expected) << COLUMNS[i];
            }
            // Diamond has no column of its own; it was preset like gold and has to end up the
            // same.
            EXPECT_EQ(Active(DIAMOND), Active(GOLD));
            // Hiding the bar leaves the widgets' active flags alone, which is why its row is all
            // dashes. It works through the background and a container scale of 0 instead, and each
            // other style in the table has to bring both back.
            const bool hidden = c.style == Style::HideTopBar;
            EXPECT_EQ(Active("background"), !hidden);
            const eng::Vector3 scale = Obj("container")->transform()->localScale();
            EXPECT_EQ(scale.x, hidden ? 0.0f : 1.0f);
            EXPECT_EQ(scale.z, hidden ? 0.0f : 1.0f);
            if (c.style == Style::PanelTitle) EXPECT_EQ(TextOf("container/title"), "Title");
        }
    }
}

TEST_F(TopBarTest, UnregisteredEmptyOrMissingPanelsGetTheDefaultAndTitlesDefaultToEmpty) {
    EXPECT_EQ(model->GetTopbarStyleByFrame(""), Style::ResourceWithBackButton);
    EXPECT_EQ(model->GetTopbarStyleByFrame("ui_never"), Style::ResourceWithBackButton);
    OpenBar();
    // Runs before OpenReady, so there is no panel id to look up and the default has to be applied
    // without one.
    Logic()->UpdateStyle(); // no panel at all
    EXPECT_EQ(Logic()->AppliedStyle(), Style::ResourceWithBackButton);
    OpenReady("ui_other", "ui_panel");
    EXPECT_EQ(Logic()->AppliedStyle(), Style::ResourceWithBackButton);
    EXPECT_TRUE(Active("container/back_button"));
    EXPECT_FALSE(Active("container/user_profile_container"));
    // A panel title registered without a title shows "", replacing an earlier one.
    view->RegisterTopBarStyle("ui_other", Style::PanelTitle, "Old");
    // The title goes straight to the model here, so UpdateStyle is called by hand to carry it to
    // the label.
    model->AddFrameTopbarTitle("ui_other", "");
    Logic()->UpdateStyle();
    EXPECT_EQ(TextOf("container/title"), "");
    // A second registration under the same id replaces both the style and the title kept in the
    // model.
    view->RegisterTopBarStyle("ui_other", Style::ResourceOnly, "New");
    EXPECT_EQ(model->GetTopbarStyleByFrame("ui_other"), Style::ResourceOnly);
    EXPECT_EQ(model->GetTopbarTitleByFrame("ui_other"), "New");
}

TEST_F(TopBarTest, RegisteringRestylesAtOnceExactlyWhileTheBarIsDisplayed) {
    std::vector<std::pair<FS, Style>> seen;
    OnState([&](const orn::GUIFrameInfoPtr& info, FS s) {
        // A style can only be read back from a bar whose logic, owner and loaded root exist, so
        // earlier state changes are left out of the record. The checks run from left to right,
        // each guarding the pointer the next ones use.
        if (!info || info->ID != BAR || Logic() == nullptr || !Logic()->Owner() ||
            !Logic()->Owner()->IsRootLoaded())
            return;
        // Styles alternate by position in the record: entry 0 registers PanelTitle, entry 1
        // ResourceOnly, entry 2 PanelTitle again. Because neighbours differ, a style left from the
        // entry before cannot pass for the new one. The id is empty because this test opens no
        // panel.
        const Style next = seen.size() % 2 == 0 ? Style::PanelTitle : Style::ResourceOnly;
        view->RegisterTopBarStyle("", next, "x");
        seen.emplace_back(s, Logic()->AppliedStyle());
    });
    OpenBar();
    fm().Close(BAR);
    ASSERT_TRUE(StepUntil([&] { return StateOf(BAR) != FS::TransitionOut && StateOf(BAR) != FS::Ready; }));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(orn::GUIFrame::StateName(seen[i].first));
        const Style registered = i % 2 == 0 ? Style::PanelTitle : Style::ResourceOnly;
        const bool displayed = seen[i].first == FS::TransitionIn || seen[i].first == FS::Ready ||
                               seen[i].first == FS::TransitionOut;
        // Outside the displayed states the bar must not yet carry the style just registered. Entry
        // 0 is skipped there, since no earlier registration exists that could have set a different
        // one.
        if (displayed)
            EXPECT_EQ(seen[i].second, registered);
        else if (i > 0)
            EXPECT_NE(seen[i].second, registered);
    }
    // The loop above would also pass on an empty record, so these flags make sure that each of the
    // three displayed states was really seen.
    bool sawIn = false, sawReady = false, sawOut = false;
    for (const auto& [s, style] : seen) {
        sawIn |= s == FS::TransitionIn;
        sawReady |= s == FS::Ready;
        sawOut |= s == FS::TransitionOut;
    }
    EXPECT_TRUE(sawIn && sawReady && sawOut);
}

TEST_F(TopBarTest, ABarOpenedAfterItsPanelCameInTakesThatPanelsStyle) {
    // As at home: the panel registers its style and comes in before the bar opens.
    view->RegisterTopBarStyle("ui_home", Style::PortraitResourceButtons, "");
    OpenReady("ui_home", "ui_panel");
    OpenBar();
    EXPECT_EQ(Logic()->AppliedStyle(), Style::PortraitResourceButtons);
    for (const char* path : {BUTTONS, "container/button_container/chat_btn", "container/button_container/option_btn",
                             "container/user_profile_container"})
        EXPECT_TRUE(Active(path)) << path;
}

TEST_F(TopBarTest, PanelsComingInAndGoingOutPlayTheBarsTransitionsInTheSameFrame) {
    OpenBar();
    view->RegisterTopBarStyle("ui_garage", Style::ResourceOnly, "");
    eng::Animator* a = Anim("container");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> atIn, atOut;
    // The call lists are copied inside the panel's own state event, so a bar that played its
    // transition a frame later would leave the copy empty.
    OnState([&](const orn::GUIFrameInfoPtr& info, FS s) {
        if (!info || info->ID != "ui_garage") return;
        if (s == FS::TransitionIn) atIn = a->calls();
        if (s == FS::TransitionOut) atOut = a->calls();
    });
    a->ClearCalls();
    OpenReady("ui_garage", "ui_panel");
    EXPECT_EQ(atIn, (std::vector<std::string>{"ResetTrigger:TransitionOut", "SetTrigger:TransitionIn",
                                              "Evaluate:0"}));
    EXPECT_EQ(Logic()->AppliedStyle(), Style::ResourceOnly);
    // Clearing here serves two checks: the popup must add no calls, and atOut, copied later from
    // the same list, must then hold the two closing calls alone.
    a->ClearCalls();
    OpenReady("ui_some_popup", "ui_popup");
    fm().Close("ui_some_popup");
    th().Step(3);
    EXPECT_TRUE(a->calls().empty()) << "frames of other layers change nothing";
    fm().Close("ui_garage");
    ASSERT_TRUE(StepUntil([&] { return !atOut.empty(); }));
    EXPECT_EQ(atOut, (std::vector<std::string>{"ResetTrigger:TransitionIn", "SetTrigger:TransitionOut"}));
}

TEST_F(TopBarTest, TheLobbySeamFindsTheRealView) {
    // The seam must return the very view the fixture holds, so that a style set through it reaches
    // the bar under test.
    EXPECT_EQ(seams::TopBar(), static_cast<ITopBar*>(view));
    OpenBar();
    OpenReady("ui_home_room", "ui_panel");
    seams::TopBar()->RegisterTopBarStyle("ui_home_room", Style::HideTopBar, "");
    EXPECT_EQ(Logic()->AppliedStyle(), Style::HideTopBar);
    EXPECT_FALSE(Active("background"));
}

TEST_F(TopBarTest, OpenFrameCreatesTheBarOnTheDockOrReopensItsRecord) {
    OpenBar();
    const orn::GUIFrameInfoPtr info = fm().GetFrame(BAR)->FrameInfo();
    EXPECT_EQ(info->Layer, fm().GetGUIFrameLayer("ui_dock"));
    EXPECT_FALSE(info->Persistent);
    EXPECT_NE(dynamic_cast<TopBarFrameLogic*>(info->Logic.get()), nullptr);
    // Comparing with the count taken here tolerates warnings logged earlier. The two steps after
    // OpenFrame give a late warning time to appear.
    const std::size_t warnings = th().Lines(eng::LogKind::Warning).size();
    view->OpenFrame(); // Ready: nothing
    th().Step(2);
    EXPECT_EQ(th().Lines(eng::LogKind::Warning).size(), warnings);
    fm().Close(BAR);
    // Closing takes several frames. Reopening is tried once the bar has left both Ready and its
    // closing transition, so that OpenFrame meets the record of a closed frame.
    ASSERT_TRUE(StepUntil([&] { return StateOf(BAR) != FS::Ready && StateOf(BAR) != FS::TransitionOut; }));
    view->OpenFrame();
    ASSERT_TRUE(StepUntil([&] { return StateOf(BAR) == FS::Ready; }));
    EXPECT_EQ(fm().GetFrame(BAR)->FrameInfo(), info) << "the same record";
}

// ---- counters

// Steps until the counter stops; every frame's change, or none when it never stops within `frames`.
std::vector<int> RunCounter(TopBarTest& t, const TopBarFrameLogic::ResourceDisplayItem& item, int frames,
                            std::function<void()> step) {
    std::vector<int> deltas;
    int last = item.count;
    // The step callback advances the time; this loop only watches the counter it was given by
    // reference. For a count going 1000, 1004, 1008 it records 4 and 4.
    for (int i = 0; i < frames && item.startAnimation; ++i) {
        step();
        deltas.push_back(item.count - last);
        last = item.count;
    }
    (void)t;
    // A run cut off by the frame limit returns an empty list, so a caller comparing the size sees
    // 0 and cannot mistake a partial run for a finished one.
    if (item.startAnimation) deltas.clear();
    return deltas;
}

TEST_F(TopBarTest, ACounterRunsToItsTargetAtLeastOnePerFrameWithoutPassingIt) {
    struct Case {
        int from, to;
    };
    for (Case c : {Case{1000, 1200}, Case{1200, 1000}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        Economy(c.from, 0);
        OpenBar();
        auto& gold = Logic()->GoldItem();
        // A new bar counts up from zero, so the first amount has to be reached before the measured
        // run starts; otherwise its distance would not be 200.
        ASSERT_TRUE(StepUntil([&] { return !gold.startAnimation; }));
        EXPECT_EQ(gold.count, c.from);
        EXPECT_EQ(TextOf(std::string(GOLD) + "/text"), std::to_string(c.from));
        Economy(c.to, 0);
        const std::vector<int> deltas = RunCounter(*this, gold, 120, [&] { th().Step(); });
        // 250 a second at 60 frames a second: 4 a frame once truncated, so 50 frames.
        EXPECT_EQ(deltas.size(), 50u);
        // Going down, each change is negated first, so -4 counts as 4. A counter that passed its
        // target and came back would show a step of the wrong sign and fail here.
        for (int d : deltas)
            EXPECT_GE(c.to > c.from ? d : -d, 1);
        EXPECT_EQ(gold.count, c.to);
        EXPECT_EQ(TextOf(std::string(GOLD) + "/text"), std::to_string(c.to));
        // The second direction needs a new bar whose counter starts over, so the old one is
        // destroyed and given two frames to go.
        fm().Destroy(BAR);
        th().Step(2);
    }
}

TEST_F(TopBarTest, ANewBarRunsUpFromZeroAndASettledTargetStopsAfterOneStep) {
    Economy(300, 40);
    OpenBar();
    auto& gold = Logic()->GoldItem();
    auto& dia = Logic()->DiamondItem();
    // The target is set at once while the shown count is still on its way up, which tells the two
    // fields apart.
    EXPECT_LT(gold.count, 300);
    EXPECT_EQ(gold.newCount, 300);
    EXPECT_EQ(dia.newCount, 40);
    ASSERT_TRUE(StepUntil([&] { return !gold.startAnimation && !dia.startAnimation; }));
    EXPECT_EQ(dia.count, 40);
    // With false as the second argument the count is left to run, and startAnimation is set even
    // though 300 is already reached. The next Update finds no distance left and clears the flag,
    // so a repeated amount costs one step.
    gold.SetResourceCount(300, false);
    EXPECT_TRUE(gold.startAnimation);
    gold.Update(1.0f / 60.0f);
    EXPECT_FALSE(gold.startAnimation);
    EXPECT_EQ(gold.count, 300);
    // A zero-length frame still moves a running counter toward its target.
    gold.SetResourceCount(310, false);
    // 250 a second times zero seconds is 0, which the minimum of one per frame raises to 1: the
    // count goes from 300 to 301.
    gold.Update(0.0f);
    EXPECT_EQ(gold.count, 301);
}

TEST_F(TopBarTest, EconomyEventsSetTargetsOnlyWhileUpdatesAreEnabled) {
    Economy(100, 10);
    OpenBar();
    TopBarFrameLogic* l = Logic();
    l->SetResourceUpdateEnable(false);
    // Asking for the state the bar already has must not log again, so the line count below stays
    // at 1.
    l->SetResourceUpdateEnable(false);
    EXPECT_EQ(CountContaining("TopbarResourceUpdateEnable:False"), 1);
    Economy(900, 90);
    EXPECT_EQ(l->GoldItem().newCount, 100);
    EXPECT_EQ(l->DiamondItem().newCount, 10);
    // Switching updates on reads the economy's present amounts by itself: the targets become 900
    // and 90 although the change that brought them came while updates were off.
    l->SetResourceUpdateEnable(true);
    EXPECT_EQ(CountContaining("TopbarResourceUpdateEnable:True"), 1);
    EXPECT_EQ(l->GoldItem().newCount, 900);
    EXPECT_EQ(l->DiamondItem().newCount, 90);
    Economy(950, 95);
    EXPECT_EQ(l->GoldItem().newCount, 950);
    EXPECT_EQ(l->DiamondItem().newCount, 95);
}

TEST_F(TopBarTest, ManualUpdatesFollowTheRecordAndTheCountersState) {
    OpenBar();
    TopBarFrameLogic* l = Logic();
    struct Case {
        const char* name;
        bool running;
        bool add;
        const char* id;
        int q;
        int gold, diamond; // targets after
    };
    // Each case starts with gold at target 20 and diamond at 5. Adding 7 gold gives 27 in both
    // states; adding the largest 32-bit value to 20 stays at that value instead of wrapping. An
    // unknown or empty id leaves 20 and 5 as they were.
    const Case cases[] = {
        {"set gold", false, false, "resource_gold", 70, 70, 5},
        {"set diamond while running", true, false, "resource_diamond", 9, 20, 9},
        {"add to a stopped count", false, true, "resource_gold", 7, 27, 5},
        {"add to a running target", true, true, "resource_gold", 7, 27, 5},
        {"another id", false, true, "resource_xp", 7, 20, 5},
        {"no id", false, false, "", 7, 20, 5},
        {"add past the range", false, true, "resource_gold", std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::max(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        l->SetResourceUpdateEnable(false); // manual updates apply regardless
        l->GoldItem().SetResourceCount(20, true);
        l->DiamondItem().SetResourceCount(5, true);
        // A running counter has a count that differs from its target: gold is at 10 on its way to
        // 20. This separates the two ways of adding, since 7 added to the count would give 17
        // where 27 is expected.
        if (c.running) {
            l->GoldItem().SetResourceCount(10, true);
            l->GoldItem().SetResourceCount(20, false);
            l->DiamondItem().SetResourceCount(1, true);
            l->DiamondItem().SetResourceCount(5, false);
        }
        const RedeemerData r(c.id, c.q);
        if (c.add)
            l->AddResourceNumManually(&r);
        else
            l->UpdateResourceNumManually(&r);
        EXPECT_EQ(l->GoldItem().newCount, c.gold);
        EXPECT_EQ(l->DiamondItem().newCount, c.diamond);
    }
    // Each of the two calls must log the null record instead of reading through it. They share the
    // wording, hence a count of 2.
    l->UpdateResourceNumManually(nullptr);
    l->AddResourceNumManually(nullptr);
    EXPECT_EQ(CountContaining("redeemer is null"), 2);
}

TEST_F(TopBarTest, OutOfRangeAmountsSaturateAndRunWithoutOverflow) {
    OpenBar();
    auto& gold = Logic()->GoldItem();
    constexpr auto MAX = std::numeric_limits<std::int32_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int32_t>::min();
    const std::pair<std::int64_t, std::int32_t> cases[] = {{std::numeric_limits<std::int64_t>::max(), MAX},
                                                           {std::int64_t{MAX} + 1, MAX},
                                                           {std::numeric_limits<std::int64_t>::min(), MIN},
                                                           {-5, -5}};
    for (auto [amount, target] : cases) {
        SCOPED_TRACE(amount);
        // Each run starts at the far end of the 32-bit range. From MIN to MAX the distance is
        // 4294967295, which does not fit an int, so the counter has to work it out in a wider
        // type.
        gold.SetResourceCount(target > 0 ? MIN : MAX, true);
        gold.OnResourceCountChanged(amount);
        EXPECT_EQ(gold.newCount, target);
        // Two hundred steps are a little over 3 seconds. At 250 a second that covers only some
        // 800, so finishing in time requires a higher speed for long distances.
        for (int i = 0; i < 200 && gold.startAnimation; ++i)
            gold.Update(1.0f / 60.0f);
        EXPECT_EQ(gold.count, target);
        // A huge frame lands on the target as well.
        gold.SetResourceCount(0, true);
        gold.OnResourceCountChanged(amount);
        // A step worked out from the largest float is far beyond an int, so it must be cut to the
        // remaining distance before it is converted.
        gold.Update(std::numeric_limits<float>::max());
        EXPECT_EQ(gold.count, target);
    }
    // The same through the economy's bus, and experience beyond any level.
    eco->EventMgr().EmitEvent(EconomyChangedEvent(std::string(GGE::ECONOMY_GOLD_CHANGED), 0,
                                                  std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(gold.newCount, MAX);
    // Experience at the lowest 64-bit value must still give the bar a fraction from 0 to 1; which
    // fraction is left open here.
    eco->EventMgr().EmitEvent(EconomyChangedEvent(std::string(GGE::ECONOMY_PLAYER_EXP_CHANGED), 0,
                                                  std::numeric_limits<std::int64_t>::min()));
    auto* bar = Comp<orn::OrnProgressBar>(std::string(PORTRAIT) + "/exp_progress_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->Percent(), 0.0f);
    EXPECT_LE(bar->Percent(), 1.0f);
}

// ---- profile

TEST_F(TopBarTest, TheProfileShowsPortraitNameAllianceLevelAndExperience) {
    user->UserName = "Ann";
    user->SetUserPortraitURL("pic_1");
    struct Case {
        int totalExp;
        const char* alliance; // null: none
        const char* level;
        float fill;
        const char* label;
        const char* allianceText;
    };
    // Level 1 takes 100 experience and level 2 takes 200. A total of 150 is therefore 50 into
    // level 2, or a quarter of it; 350 is 50 past the 300 that both levels need. The empty
    // alliance name is expected to read the same as none.
    const Case cases[] = {{150, nullptr, "Lv.2", 0.25f, "50 / 200", "no alliance"},
                          {20, "", "Lv.1", 0.2f, "20 / 100", "no alliance"},
                          {350, "Reds", "Lv.3", 1.0f, "50", "Reds"}}; // the last level: full, e alone
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalExp);
        // A null in the table becomes an unset name and the empty string a set but empty one, so
        // both forms reach the label.
        user->AllianceName = c.alliance ? std::optional<std::string>(c.alliance) : std::nullopt;
        Economy(0, 0, c.totalExp);
        OpenBar();
        const std::string p = PORTRAIT;
        auto* rec = Obj(PORTRAIT)->GetComponent<skarnkit::RecordingPortrait>();
        ASSERT_NE(rec, nullptr);
        ASSERT_FALSE(rec->calls.empty());
        EXPECT_EQ(rec->calls.back(), (std::pair<std::string, std::string>{"pic_1", ""}));
        EXPECT_EQ(TextOf("container/user_profile_container/player_name_bg/player_name"), "Ann");
        EXPECT_EQ(TextOf("container/user_profile_container/alliance_name_bg/alliance_name"), c.allianceText);
        EXPECT_EQ(TextOf(p + "/level"), c.level);
        auto* bar = Comp<orn::OrnProgressBar>(p + "/exp_progress_bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->Percent(), c.fill);
        EXPECT_EQ(TextOf(p + "/exp_progress_bar/label"), c.label);
        fm().Destroy(BAR);
        th().Step(2);
    }
}

TEST_F(TopBarTest, TheFlagLoadsThroughTheImagePoolAndAFailureKeepsTheOldOne) {
    OpenBar();
    auto* img = Comp<eng::RawImage>("container/user_profile_container/country_img");
    ASSERT_NE(img, nullptr);
    user->SetFlag("us");
    imgs.Answer();
    ASSERT_NE(img->texture, nullptr);
    EXPECT_EQ(img->texture.get(), imgs.Texture("flag_us"));
    // The failure is arranged before SetFlag asks for the picture, so the first request for it
    // already fails.
    imgs.Fail("flag_zz", -3);
    user->SetFlag("zz");
    imgs.Answer();
    EXPECT_EQ(img->texture.get(), imgs.Texture("flag_us"));
    // The expected line is built from the pool's own error constant, not from the -3 handed to the
    // fake.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error,
                             "load country flag err:" + std::to_string(orn::ImgPool::ERR_IMG_LOAD_FAILED)));
    // Both pictures are counted together, so a request for either one after the empty flag would
    // show as a difference.
    const int before = imgs.Requests("flag_us") + imgs.Requests("flag_zz");
    user->SetFlag("");
    imgs.Answer();
    EXPECT_EQ(imgs.Requests("flag_us") + imgs.Requests("flag_zz"), before);
    EXPECT_EQ(img->texture.get(), imgs.Texture("flag_us"));
}

TEST_F(TopBarTest, NameFlagAndPortraitChangesRefreshCountersThenProfile) {
    Economy(40, 4);
    OpenBar();
    auto* rec = Obj(PORTRAIT)->GetComponent<skarnkit::RecordingPortrait>();
    const std::function<void()> changes[] = {
        [&] {
            // The name is a plain field, so the test emits the nickname event itself. The flag and
            // portrait setters below need no such help.
            user->UserName = "Bo";
            gm().EventMgr().EmitEvent(
                orn::GeneralEvent(std::string(GGE::USER_PROFILE_NICKNAME_CHANGED), std::string("Bo")));
        },
        [&] { user->SetFlag("us"); },
        [&] { user->SetUserPortraitURL("pic_2"); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Seven is a marker that differs from the economy's 40. No economy event follows, so a
        // target back at 40 shows that the profile change refreshed the counters too.
        Logic()->GoldItem().SetResourceCount(7, true);
        const std::size_t portraits = rec->calls.size();
        changes[i]();
        EXPECT_EQ(Logic()->GoldItem().newCount, 40);
        // Exactly one more call is allowed: a change handled twice would set the portrait twice.
        EXPECT_EQ(rec->calls.size(), portraits + 1);
    }
    EXPECT_EQ(TextOf("container/user_profile_container/player_name_bg/player_name"), "Bo");
    EXPECT_EQ(rec->calls.back().first, "pic_2");
}

// ---- back and buttons

void Click(eng::Button* b) {
    // A failed ASSERT in a helper ends only the helper, so a missing button is reported and the
    // calling test goes on.
    ASSERT_NE(b, nullptr);
    b->onClick.Invoke();
}

TEST_F(TopBarTest, BackWithOnePanelOpensAFreshHomeAndWithMoreReopensThePrevious) {
    std::vector<std::string> backs;
    // The handler gets a plain context pointer, so the lambda captures nothing and finds the list
    // through ctx. The event body must hold a std::string, since any_cast throws for another type;
    // an event that is no GeneralEvent is recorded as a question mark.
    orn::EventMgr::EventHandler h(&backs, [](void* ctx, const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        static_cast<std::vector<std::string>*>(ctx)->push_back(g ? std::any_cast<std::string>(g->body) : "?");
    });
    fm().EventMgr().RegisterHandler(GGE::TOP_BAR_BACK_CLICK_EVENT, h);
    OpenBar();
    eng::Button* back = Comp<eng::Button>("container/back_button");
    Click(back);
    EXPECT_TRUE(backs.empty()) << "no ready panel: nothing happens";

    OpenReady("ui_other", "ui_panel");
    Click(back);
    // The event names the panel being left, not the home frame that opens next.
    EXPECT_EQ(backs, std::vector<std::string>{"ui_other"});
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_home") == FS::Ready; }));
    const orn::GUIFrameInfoPtr home = fm().GetFrame("ui_home")->FrameInfo();
    EXPECT_EQ(home->Layer, fm().GetGUIFrameLayer("ui_panel"));
    EXPECT_FALSE(home->Persistent);
    EXPECT_NE(dynamic_cast<HomeFrameLogic*>(home->Logic.get()), nullptr);

    OpenReady("ui_garage", "ui_panel");
    // At least two panels are now stacked, which puts the next click on the other branch: return
    // to the previous one instead of building a new home.
    ASSERT_GE(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 2);
    Click(back);
    EXPECT_EQ(backs, (std::vector<std::string>{"ui_other", "ui_garage"}));
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_home") == FS::Ready; }));
    EXPECT_NE(StateOf("ui_garage"), FS::Ready);
    EXPECT_EQ(fm().GetFrame("ui_home")->FrameInfo(), home) << "the previous record is reopened";
    // The handler points at the local list, so it has to be removed before the list goes out of
    // scope.
    fm().EventMgr().UnRegisterHandler(GGE::TOP_BAR_BACK_CLICK_EVENT, h);
}

TEST_F(TopBarTest, ButtonsReachTheirScreens) {
    // Loaded as the home view loads them; the buttons open them by id.
    fm().Load(Info("ui_offer", "ui_popup"));
    fm().Load(Info("ui_user_setting", "ui_panel"));
    ASSERT_TRUE(StepUntil(
        [&] { return StateOf("ui_offer") == FS::Loaded && StateOf("ui_user_setting") == FS::Loaded; }));
    OpenBar();
    view->RegisterTopBarStyle("", Style::PortraitResourceButtons, "");
    gm().AddController(std::make_unique<UserProfileController>());
    // The portrait asks for the own profile before the detail frame opens on it.
    Click(Comp<eng::Button>(PORTRAIT));
    Click(Comp<eng::Button>(std::string(BUTTONS) + "/chat_btn"));
    // The chat screen first validates the conversation it opens on.
    const std::vector<std::string> paths = router->Paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/user/profile"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/chat/validate"), paths.end());
    Click(Comp<eng::Button>(std::string(GOLD) + "/more"));
    Click(Comp<eng::Button>(std::string(DIAMOND) + "/more"));
    Click(Comp<eng::Button>(std::string(BUTTONS) + "/offer_btn"));
    th().Step(3);
    // Three clicks stand behind this check: both more buttons and the offer button were pressed
    // without an offer, and the extra frames give a wrongly opened popup time to leave Loaded.
    EXPECT_EQ(StateOf("ui_offer"), FS::Loaded) << "no offer: no popup";
    offers->has = true;
    Click(Comp<eng::Button>(std::string(BUTTONS) + "/offer_btn"));
    Click(Comp<eng::Button>(std::string(BUTTONS) + "/option_btn"));
    EXPECT_TRUE(StepUntil(
        [&] { return StateOf("ui_offer") == FS::Ready && StateOf("ui_user_setting") == FS::Ready; }));
}

TEST_F(TopBarTest, ChatShakesExactlyWhileChatCountsAndTheOfferButtonFollowsTheOffers) {
    OpenBar();
    view->RegisterTopBarStyle("", Style::PortraitResourceButtons, "");
    eng::Animator* shake = Anim(CHAT_ICON);
    ASSERT_NE(shake, nullptr);
    // Each count above zero is followed by 0, so the shake is seen to start and stop twice, for a
    // count of 2 and for a count of 1.
    for (int count : {2, 0, 1, 0}) {
        reddots->SetNotificationCount(GameNotificationIDs::CHAT, count);
        th().Step();
        EXPECT_EQ(shake->GetBool("Shake"), count > 0) << count;
    }
    for (bool has : {true, false}) {
        // This only changes a field, so UpdateOfferBtn is called by hand to bring the button in
        // line with it.
        offers->has = has;
        view->UpdateOfferBtn();
        EXPECT_EQ(Active(std::string(BUTTONS) + "/offer_btn"), has);
    }
}

TEST_F(TopBarTest, GlowsAndAimPointsNeedAReadyBar) {
    GlobalSoundClips sounds;
    ASSERT_TRUE(sounds.Start({"afx_ui_get_gold.ogg", "afx_ui_get_diamond.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    // Handing over null must still leave EngineCamera with a camera to return; the expected aim
    // points are worked out with that one.
    gm().SceneMgr().Camera().SetEngineCamera(nullptr);
    eng::Camera* cam = gm().SceneMgr().Camera().EngineCamera();
    ASSERT_NE(cam, nullptr);
    cam->transform()->SetPosition({0.0f, 0.0f, -10.0f});

    view->PlayResourceGlowAnim("resource_gold");
    EXPECT_EQ(view->GetResourceScreenPoint("resource_gold"), eng::Vector2::zero()) << "no bar";
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_gold.ogg"), 0u);
    OpenBar();
    Obj(std::string(GOLD) + "/image")->transform()->SetPosition({1.0f, 2.0f, 0.0f});
    for (const char* id : {"resource_gold", "resource_diamond"}) {
        SCOPED_TRACE(id);
        const bool gold = std::string(id) == "resource_gold";
        const eng::Vector3 want = cam->WorldToScreenPoint(
            Obj(std::string(gold ? GOLD : DIAMOND) + "/image")->transform()->position());
        // The third component of the projected point is depth and is dropped. The point aimed at
        // is the counter's image, not the root of the counter.
        EXPECT_EQ(view->GetResourceScreenPoint(id), eng::Vector2(want.x, want.y));
        eng::Animator* a = Anim(gold ? GOLD : DIAMOND);
        a->ClearCalls();
        view->PlayResourceGlowAnim(id);
        // Two calls in a row must give two triggers and two plays; a sound that refused to start
        // while the first was running would leave the count at 1.
        view->PlayResourceGlowAnim(id);
        EXPECT_EQ(a->calls(), (std::vector<std::string>{"SetTrigger:glow", "SetTrigger:glow"}));
        EXPECT_EQ(GlobalSoundClips::Plays(gold ? "afx_ui_get_gold.ogg" : "afx_ui_get_diamond.ogg"), 2u)
            << "the second play overlaps the first";
    }
    Anim(GOLD)->ClearCalls();
    view->PlayResourceGlowAnim("resource_xp");
    EXPECT_TRUE(Anim(GOLD)->calls().empty());
    EXPECT_EQ(view->GetResourceScreenPoint("resource_xp"), eng::Vector2::zero());
    fm().Close(BAR);
    // A closed bar keeps its record, so the zero below shows that the aim point depends on the
    // Ready state and not on the record's existence.
    ASSERT_TRUE(StepUntil([&] { return StateOf(BAR) != FS::Ready; }));
    EXPECT_EQ(view->GetResourceScreenPoint("resource_gold"), eng::Vector2::zero());
}

TEST_F(TopBarTest, ADestroyedBarReachesNothingAnyMore) {
    Economy(10, 1);
    OpenBar();
    eng::Button* back = Comp<eng::Button>("container/back_button");
    ASSERT_NE(back, nullptr);
    // Shows that the button was really hooked up before the bar is destroyed. The pointer is not
    // used after that.
    EXPECT_GT(back->onClick.GetRuntimeListenerCount(), 0u);
    fm().Destroy(BAR);
    th().Step(2);
    ASSERT_EQ(fm().GetFrame(BAR), nullptr);
    // Every bus the bar listened on; with a handler left, ASan reports the freed logic.
    Economy(20, 2, 150);
    user->SetFlag("us");
    user->SetUserPortraitURL("pic_9");
    gm().EventMgr().EmitEvent(
        orn::GeneralEvent(std::string(GGE::USER_PROFILE_NICKNAME_CHANGED), std::string("x")));
    // Opening and closing a panel raises the frame state changes that a living bar answers with
    // its transitions.
    OpenReady("ui_other", "ui_panel");
    fm().Close("ui_other");
    th().Step(5);
    // A bar still listening would have answered the flag change above by requesting flag_us, so
    // zero requests shows that this handler is gone even without ASan.
    EXPECT_EQ(imgs.Requests("flag_us"), 0);
}

} // namespace
} // namespace skarn::test
