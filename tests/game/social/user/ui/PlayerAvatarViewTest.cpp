/*
 * Drives the avatar tab of the player detail screen, from the card list to the unlock, select and
 * preview actions. Small avatar and price tables are loaded, a player owning two avatars is set
 * up, and previews are sent as events as a card press would send them. The tests then compare
 * three places that must agree: the view's profile, the user model and the visible buttons. The
 * tables are shared by the whole process, so they must be loaded before the tab opens and reset
 * after each test.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/Tables.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/ui/PlayerAvatarView.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/social/user/ui/PlayerDetailFixture.h"

namespace skarn::test {
namespace {

// The three helpers name the alternative by index. Left to conversion, a literal could land in
// another one, as a character pointer also converts to bool.
TableValue S(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}
TableValue I(std::int64_t v) {
    return TableValue(std::in_place_index<1>, v);
}
TableValue B(bool v) {
    return TableValue(std::in_place_index<0>, v);
}

struct AvatarRow {
    std::string id;
    bool enabled;
    std::int64_t order;
    std::string price; // unlock_resources
};

// Four enabled avatars (one without a price) and a disabled one; "av_a" is stood as "model_a".
void LoadAvatars() {
    // The rows are out of order on purpose, so the expected order can come only from sorting. The
    // disabled row has the lowest order, 0, and would stand ahead of the other locked cards if it
    // were not filtered out.
    const std::vector<AvatarRow> rows = {
        {"av_d", true, 4, R"([{"id":"resource_gold","q":300}])"},
        {"av_a", true, 1, R"([{"id":"resource_diamond","q":50}])"},
        {"av_off", false, 0, R"([{"id":"resource_gold","q":1}])"},
        {"av_c", true, 3, ""},
        {"av_b", true, 2, R"([{"id":"resource_gold","q":100}])"},
    };
    TableBlobWriter w = TableBlobWriter::fromSchema("avatar");
    // The model name takes the id without its first three characters, so "av_d" stands as
    // "model_d".
    for (const AvatarRow& r : rows)
        w.row({{"id", S(r.id)},
               {"enabled", B(r.enabled)},
               {"display_order", I(r.order)},
               {"unlock_resources", S(r.price)},
               {"title", S("title_" + r.id)},
               {"prefab", S(R"({"standing":"model_)" + r.id.substr(3) + R"("})")}});
    // This replaces the content for the whole process, so whoever calls LoadAvatars must reset
    // both tables afterwards.
    avatar::Reset(std::string_view(w.bytes()));
    TableBlobWriter red = TableBlobWriter::fromSchema("redeemers");
    red.row({{"id", S("resource_gold")}, {"icon_small", S("icon_gold")}});
    red.row({{"id", S("resource_diamond")}, {"icon_small", S("icon_diamond")}});
    redeemers::Reset(std::string_view(red.bytes()));
}

// Answers at once with a preset result and neither keeps nor calls the two callbacks, so an unlock
// depends on the returned value alone. Each request is noted as id and quantity, also when the
// answer is no.
class ScriptedCurrency : public orn::Controller, public ICurrencyCheck {
public:
    std::string ID() const override { return "CurrencyCheck"; }
    bool CheckCurrency(const RedeemerData& price, std::function<void()>, std::function<void()>) override {
        asked.push_back(price.ID + ":" + std::to_string(price.Quantity));
        return answer;
    }
    bool answer = true;
    std::vector<std::string> asked;
};

class RecordingReveal : public orn::View, public IAvatarReveal {
public:
    std::string ID() const override { return "HomeView"; }
    void ShowAvatarReveal(const std::string& id) override { shown.push_back(id); }
    std::vector<std::string> shown;
};

TEST(PlayerAvatarCards, EnabledAvatarsUnlockedFirstThenByOrderWithPlaceholders) {
    LoadAvatars();
    proto::UserProfile p;
    p.add_unlockavatars("av_d");
    // "av_d" comes first despite its order of 4 because it is the only unlocked one; the locked
    // ones follow by order 1, 2, 3. Two placeholders with an empty id close the list.
    const PlayerAvatarView::CardList cards = PlayerAvatarView::Cards(p, "av_d");
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& c : cards)
        got.emplace_back(c.AvatarId, c.IsUnlocked);
    EXPECT_EQ(
        got,
        (std::vector<std::pair<std::string, bool>>{
            {"av_d", true}, {"av_a", false}, {"av_b", false}, {"av_c", false}, {"", false}, {"", false}}));
    // This test has no fixture to clean up after it, so it resets the tables itself.
    avatar::ResetForTest();
    redeemers::ResetForTest();
}

class PlayerAvatarTabTest : public PlayerDetailTest {
protected:
    void SetUp() override {
        PlayerDetailTest::SetUp();
        // A fatal failure in the base set-up returns only from that function. Without this line
        // the code below would go on with members that may not be set.
        if (HasFatalFailure()) return;
        LoadAvatars();
        // The user and profile "u1" carry the same aid, which makes it the user's own profile. It
        // wears "av_b" and also owns "av_d", leaving "av_a" locked with a price and "av_c" locked
        // without one.
        user->Aid = "a1";
        proto::UserProfile me = Profile("u1", "Me", "me.png", "", "CN");
        me.set_aid("a1");
        me.set_avatar("av_b");
        me.add_unlockavatars("av_b");
        me.add_unlockavatars("av_d");
        social->AddPlayer(me);
        // gm takes ownership; the raw pointers are kept only to script and read the doubles during
        // the test.
        currency = gm().AddController(std::make_unique<ScriptedCurrency>());
        reveal = gm().AddView(std::make_unique<RecordingReveal>());
    }
    // The tables are reset last, so they still have their rows while the base takes the screen
    // down.
    void TearDown() override {
        PlayerDetailTest::TearDown();
        avatar::ResetForTest();
        redeemers::ResetForTest();
    }
    // Returns null when the screen did not open, so callers must check before using the view.
    // Index 2 is the avatar tab.
    PlayerAvatarView* OpenOnAvatarTab(const std::string& uid) {
        Logic* l = OpenDetail(uid);
        if (l == nullptr) return nullptr;
        l->TabPanel()->Select(2);
        th().Step(2);
        return l->AvatarView();
    }
    static std::string Group(const std::string& rest) {
        return "tab_panel/con/con_tab_content/avatar_content/right_container/button_group/" + rest;
    }
    // Parents count here: a button that is itself active inside a hidden group is reported as off,
    // and so is a path that is not found.
    bool On(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(DetailRoot(), path);
        return o != nullptr && o->activeInHierarchy();
    }
    // Goes through the event manager, so the view reacts exactly as it would to any other sender
    // of this event.
    void Preview(const std::string& id) {
        gm().EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::USER_PROFILE_DISPLAY_AVATAR_CHANGED), id));
    }
    ScriptedCurrency* currency = nullptr;
    RecordingReveal* reveal = nullptr;
};

TEST_F(PlayerAvatarTabTest, TheButtonGroupFollowsThePreviewedAvatar) {
    PlayerAvatarView* v = OpenOnAvatarTab("u1");
    ASSERT_NE(v, nullptr);
    struct Case {
        std::string preview;
        bool unlock, select, mark;
        std::string icon, quantity;
    };
    // One avatar for each state: in use shows the mark, owned shows the select button, locked with
    // a price shows the unlock button with icon and amount. A locked avatar without a price shows
    // none of them and logs an error. "av_c" must stay last, because the check after the loop
    // expects it as the current preview.
    for (const Case& c : {Case{"av_b", false, false, true, "", ""}, Case{"av_d", false, true, false, "", ""},
                          Case{"av_a", true, false, false, "icon_diamond", "50"},
                          Case{"av_c", false, false, false, "", ""}}) {
        SCOPED_TRACE(c.preview);
        Preview(c.preview);
        EXPECT_EQ(v->CurDisplayAvatar(), c.preview);
        EXPECT_EQ(On(Group("UnlockButton")), c.unlock);
        EXPECT_EQ(On(Group("SelectButton")), c.select);
        EXPECT_EQ(On(Group("SelectedAvatar")), c.mark);
        if (c.unlock) {
            EXPECT_EQ(
                ui::FindComp<orn::OrnPoolImage>(DetailRoot(), Group("UnlockButton/price_container/icon"))
                    ->AssetName(),
                c.icon);
            EXPECT_EQ(
                ui::FindComp<eng::Text>(DetailRoot(), Group("UnlockButton/price_container/value"))->text(),
                c.quantity);
        }
    }
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "Could not find unlockResource of Avatar : av_c"));
    // A placeholder's select carries no id: the preview stays.
    Preview("");
    EXPECT_EQ(v->CurDisplayAvatar(), "av_c");
}

TEST_F(PlayerAvatarTabTest, AnotherPlayersProfileShowsNoButtonGroup) {
    proto::UserProfile other = Profile("u2", "Second", "p2.png", "", "DE");
    other.set_aid("a2");
    social->AddPlayer(other);
    ASSERT_NE(OpenOnAvatarTab("u2"), nullptr);
    EXPECT_FALSE(On(Group("")));
}

TEST_F(PlayerAvatarTabTest, UnlockChecksTheCurrencyFirstThenTakesTheAvatarAndOpensTheReveal) {
    PlayerAvatarView* v = OpenOnAvatarTab("u1");
    ASSERT_NE(v, nullptr);
    Preview("av_a");
    // With the currency refused, the price must have been asked for but no request may go out. The
    // quiet steps give a wrongly sent one time to appear.
    currency->answer = false;
    v->OnUnlockAvatarClicked();
    Quiet(10);
    EXPECT_EQ(currency->asked, std::vector<std::string>{"resource_diamond:50"});
    EXPECT_TRUE(social->Requests("/user/unlock_avatar").empty());

    currency->answer = true;
    v->OnUnlockAvatarClicked();
    ASSERT_TRUE(StepUntil([&] { return !reveal->shown.empty(); }));
    EXPECT_EQ(reveal->shown, std::vector<std::string>{"av_a"});
    // The new avatar must reach both the user model and the profile held by the view, and the
    // picture changes along with it.
    EXPECT_EQ(user->AvatarID().value_or(""), "av_a");
    EXPECT_EQ(v->CurProfile().avatar(), "av_a");
    EXPECT_EQ(v->CurProfile().pic(), "pic_av_a");
    // The answer's trades do not name the avatar as obtained: it stays locked in the shown profile.
    for (const std::string& id : v->CurProfile().unlockavatars())
        EXPECT_NE(id, "av_a");
}

TEST_F(PlayerAvatarTabTest, SelectPostsAndMovesTheMark) {
    PlayerAvatarView* v = OpenOnAvatarTab("u1");
    ASSERT_NE(v, nullptr);
    // "av_d" is owned but not in use, the one state in which selecting applies.
    Preview("av_d");
    v->OnSelectAvatarClicked();
    ASSERT_TRUE(StepUntil([&] { return v->CurProfile().avatar() == "av_d"; }));
    EXPECT_EQ(social->Requests("/user/update_avatar").size(), 1u);
    EXPECT_EQ(user->AvatarID().value_or(""), "av_d");
    // No new preview is sent, so the buttons must follow the changed profile by themselves: the
    // previewed avatar is now the one in use.
    EXPECT_TRUE(On(Group("SelectedAvatar")));
    EXPECT_FALSE(On(Group("SelectButton")));
}

TEST_F(PlayerAvatarTabTest, AFailedUnlockOrSelectAnswerChangesNothingShown) {
    struct Case {
        const char* name;
        const char* path;
        std::string preview;
        std::int32_t code; // 0: an answer that does not decode
        bool toast;
    };
    // Each action runs once with an error code and once with an unreadable answer. Only the error
    // code brings a toast. The previews fit the action: "av_a" is locked and has a price, "av_d"
    // is owned.
    const Case cases[] = {
        {"unlock refused", "/user/unlock_avatar", "av_a", SocialWorld::ERR_AVATAR_HAS_OWNED, true},
        {"unlock garbled", "/user/unlock_avatar", "av_a", 0, false},
        {"select refused", "/user/update_avatar", "av_d", SocialWorld::ERR_NOT_FOUND, true},
        {"select garbled", "/user/update_avatar", "av_d", 0, false},
    };
    PlayerAvatarView* v = OpenOnAvatarTab("u1");
    ASSERT_NE(v, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.code != 0)
            social->FailPath(c.path, c.code);
        else
            social->GarblePath(c.path);
        toast.texts.clear();
        // Two cases share each path, so the request is recognised by growth and not by a fixed
        // count.
        const std::size_t before = social->Requests(c.path).size();
        Preview(c.preview);
        if (std::string(c.path) == "/user/unlock_avatar")
            v->OnUnlockAvatarClicked();
        else
            v->OnSelectAvatarClicked();
        ASSERT_TRUE(StepUntil([&] { return social->Requests(c.path).size() == before + 1; }));
        // The wait above ends as soon as the request is recorded; these steps let the answer be
        // handled before the state is compared.
        Quiet(10);
        EXPECT_EQ(v->CurProfile().avatar(), "av_b");
        // The user model may hold no avatar at all in this test, so an empty value passes as well
        // as "av_b".
        EXPECT_EQ(user->AvatarID().value_or("av_b"), "av_b");
        EXPECT_TRUE(reveal->shown.empty());
        EXPECT_EQ(v->CurDisplayAvatar(), c.preview) << "the preview stays";
        EXPECT_FALSE(On(Group("SelectedAvatar"))) << "the mark stays on the avatar in use";
        EXPECT_EQ(toast.texts.size(), c.toast ? 1u : 0u);
        // Lifts both faults so that the next case on the same path meets only its own.
        social->FailPath(c.path, 0);
        social->GarblePath(c.path, false);
    }
}

TEST_F(PlayerAvatarTabTest, APlaceholdersPressShowsTheComingSoonTooltip) {
    // The tooltip's template has to be registered before the press, because that is when its frame
    // gets loaded.
    const uikit::Tpl tip = guikit::Tooltip();
    store_->Add(tip);
    res_->AddAsset(tip.assetName(), store_->bundle());
    ASSERT_NE(OpenOnAvatarTab("u1"), nullptr);
    PlayerAvatarViewItem* placeholder = nullptr;
    eng::Transform* content =
        ui::FindObj(DetailRoot(), "tab_panel/con/con_tab_content/avatar_content/left_container/"
                                  "avatar_scroll_view/Viewport/Content")
            ->transform();
    for (int i = 0; i < content->childCount(); ++i) {
        eng::SceneObject* o = content->GetChild(i)->sceneObject();
        auto* card = o->GetComponent<PlayerAvatarViewItem>();
        // Inactive children are skipped, and an empty id marks a placeholder. The first match is
        // enough.
        if (o->activeSelf() && card != nullptr && card->AvatarId().empty() && card->ComingSoonButton()) {
            placeholder = card;
            break;
        }
    }
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->ComingSoonButton()->sceneObject()->activeSelf());
    eng::PointerEvent e;
    placeholder->ComingSoonButton()->onPressDown.Invoke(e);
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_tooltip") == FS::Ready; }));
    std::vector<std::string> texts;
    // A std::function is used because the lambda calls itself. It gathers the texts of the whole
    // tree, so the test does not depend on where the tooltip keeps its label.
    std::function<void(eng::Transform*)> walk = [&](eng::Transform* t) {
        if (auto* txt = t->sceneObject()->GetComponent<eng::Text>()) texts.push_back(txt->text());
        for (int i = 0; i < t->childCount(); ++i)
            walk(t->GetChild(i));
    };
    walk(fm().GetFrame("ui_tooltip")->Root()->transform());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "<ID_COMMON_COMMING_SOON>"), texts.end());
    // The tooltip lasts only as long as the press, so the release must take it away again.
    placeholder->ComingSoonButton()->onPressUp.Invoke(e);
    EXPECT_TRUE(StepUntil([&] { return StateOf("ui_tooltip") != FS::Ready; }));
}

// Lets a test state which model is standing, independent of what was previewed before.
class ModelShowroom : public RecordingShowroomMap {
public:
    using RecordingShowroomMap::RecordingShowroomMap;
    std::string GetCurrentAvatarModel() const override { return current; }
    std::string current;
};

TEST_F(PlayerAvatarTabTest, PreviewingTheModelAlreadyShownPlaysTheSelectAnimation) {
    auto map = std::make_unique<ModelShowroom>(&calls);
    // The pointer is taken before the move, since the scene manager owns the map from then on.
    ModelShowroom* room = map.get();
    gm().SceneMgr().SetMap(std::move(map));
    PlayerAvatarView* v = OpenOnAvatarTab("u1");
    ASSERT_NE(v, nullptr);
    // "av_a" stands as "model_a", which is already shown, so the animation plays once. "av_d"
    // needs "model_d", a different model, and no select animation is expected.
    for (auto [shown, preview, plays] :
         {std::tuple{"model_a", "av_a", 1}, std::tuple{"model_a", "av_d", 0}}) {
        SCOPED_TRACE(preview);
        room->current = shown;
        // Drops the calls made by opening the tab and by the previous case, so only this preview
        // is counted.
        calls.clear();
        Preview(preview);
        int n = 0;
        for (const std::string& c : calls)
            n += c == "PlayAvatarAnim:Select_Roles";
        EXPECT_EQ(n, plays);
    }
}

} // namespace
} // namespace skarn::test
