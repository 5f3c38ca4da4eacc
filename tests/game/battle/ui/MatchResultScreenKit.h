#pragma once
// Fixture of the result screen's sequence tests: the match-result fixture with the victory effect template,
// the profile controller, the recording top bar and showroom, the banner sounds and the main music, level
// and rank-point rows for the reward bars, and a scripted match (both camps' statistics, the local player
// in one of them) with its rewards.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/sound/MusicMgr.h"
#include "framework/ui/actors/GUIActor.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/ui/MatchResultAnimEvtHook.h"
#include "game/battle/ui/MatchResultExpItem.h"
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/battle/ui/MatchResultRewardItems.h"
#include "game/battle/ui/MatchResultTierItem.h"
#include "game/economy/UserEconomyModel.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {

// One player's line of a scripted result.
struct Stat {
    std::string nick; // a computer player; empty for the local player
    std::int32_t kills = 0;
    bool mvp = false;
};

class MatchResultScreenTest : public MatchResultTest {
protected:
    static constexpr int kFrames = 1200; // 20 s of game time: ample for either half

    void SetUp() override {
        MatchResultTest::SetUp();
        if (withEffect) {
            eng::Tpl fx(BattleTemplates::VICTORY_EFFECT);
            fx.Root();
            fx.With(BattleTemplates::VictoryEffect());
            AddScreen(fx);
        }
        gm().AddController(std::make_unique<UserProfileController>());
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        battle->SetLocalUidSource([] { return std::string("u1"); });
        gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&showroom));
        for (const char* id : {"ID_RESULT_WIN", "ID_RESULT_LOSE", "ID_RESULT_DARW", "ID_RESULT_NO_REWARD",
                               "ID_RESULT_MATCH_INVALID_TITLE", "ID_RESULT_MATCH_INVALID_CONTENT",
                               "ID_RESULT_MATCH_INVALID_BUTTON"})
            hooks.loc.texts[id] = std::string("<") + id + ">";
        music.AddClip(MatchResultFrameLogic::MUSIC, 1.0f);
        gm().MusicMgr().SetAssetSource(&music);
        sounds = std::make_unique<GlobalSounds>(std::initializer_list<const char*>{
            MatchResultFrameLogic::WIN_SOUND, MatchResultFrameLogic::LOSE_SOUND,
            MatchResultExpItem::COUNT_SOUND});
        ASSERT_TRUE(th().StepUntil([&] { return sounds->Ready(); }, 10));
        Levels();
        using W = TableBlobWriter;
        auto str = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
        map_list::Reset(
            std::string_view(W::fromSchema("map_list")
                                 .row({{"id", str("m_base")}, {"game_mode", str("game_mode_base")}})
                                 .row({{"id", str("m_tut")}, {"game_mode", str("game_mode_tutorial")}})
                                 .bytes()));
        economy = gm().AddModel(std::make_unique<UserEconomyModel>());
    }
    void TearDown() override {
        sounds.reset();
        gm().MusicMgr().Clear();
        gm().MusicMgr().SetAssetSource(nullptr);
        gm().SceneMgr().SetMap(nullptr);
        player_level_up::ResetForTest();
        map_list::ResetForTest();
        MatchResultTest::TearDown();
    }

    // Levels 1 to 3 start at 0, 100 and 300 experience.
    static void Levels() {
        using W = TableBlobWriter;
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        auto num = [](std::int32_t v) { return TableValue(std::in_place_index<1>, v); };
        W w = W::fromSchema("player_level_up");
        const std::int32_t starts[] = {0, 100, 300};
        for (int l = 1; l <= 3; ++l)
            w.row({{"id", str("player_level_" + std::to_string(l))},
                   {"level", num(l)},
                   {"total_exp", num(starts[l - 1])}});
        ASSERT_EQ(player_level_up::Reset(std::string_view(w.bytes())), 0);
    }
    // The player's experience before the match.
    void Experience(std::int32_t total) {
        const RedeemerChangeBody body{std::make_shared<const RedeemerData>("resource_xp", total)};
        economy->FilterAndUpdateRedeemers(&body);
    }

    // The local player (actor 1, camp `myCamp`) heads `mine` (its first entry, with an empty nick); the
    // other camp lists `theirs`. Camp A comes first, as the server sends it. `valid` is the local player's
    // MatchValid; `winner` 0 for a draw.
    void Result(std::int32_t myCamp, std::vector<Stat> mine, std::vector<Stat> theirs, std::int32_t winner,
                bool valid = true) {
        auto map = std::make_shared<BattleMapData>();
        BattlePlayerData me;
        me.actorId = 1;
        me.camp = myCamp;
        map->playerDatas.push_back(me);
        map->mapId = mapId;
        map->config = map_list::GetById(mapId);
        battle->UpdateMapData(map);
        battle->UpdateLocalPlayerId(1);
        proto::MatchInfo info;
        proto::SCBattleMatchOver over;
        auto team = [&](bool my, const std::vector<Stat>& stats) {
            const bool campA = my == (myCamp == 1);
            auto& players = *(campA ? info.mutable_campa() : info.mutable_campb());
            auto& result = *(campA ? over.mutable_campa() : over.mutable_campb());
            result.set_win(winner != 0 && (campA ? 1 : 2) == winner);
            for (const Stat& s : stats) {
                proto::BattleStatis* st = result.add_statisdatas();
                st->set_kills(s.kills);
                if (s.mvp) st->add_titles("mvp");
                if (s.nick.empty()) {
                    players.Add()->set_memid("u1");
                    st->set_uid("u1");
                    st->set_actorid(1);
                    st->set_matchvalid(valid);
                } else {
                    players.Add()->set_nickname(s.nick);
                }
            }
        };
        team(true, mine);
        team(false, theirs);
        battle->UpdateMatchInfo(info);
        battle->UpdateMatchResult(std::make_shared<proto::SCBattleMatchOver>(over));
    }
    // A three-a-side match the local player's camp A wins, its second mate the MVP.
    void Won() { Result(1, {{}, {"mate0", 1}, {"mate1", 2, true}}, {{"rival0"}, {"rival1"}, {"rival2"}}, 1); }

    // Rewards as one trade: obtained (id, quantity) then spent ones; `chest` adds a won chest.
    void Rewards(std::vector<std::pair<std::string, std::int32_t>> obtained,
                 std::vector<std::pair<std::string, std::int32_t>> spent = {}, bool chest = false) {
        auto r = std::make_shared<proto::BattleMatchingResolve>();
        if (!obtained.empty() || !spent.empty()) {
            proto::RedeemerTradeResult* t = r->add_traderesults();
            for (const auto& [id, q] : obtained) {
                proto::Redeemer* x = t->add_redeemresult();
                x->set_id(id);
                x->set_quantity(q);
            }
            for (const auto& [id, q] : spent) {
                proto::Redeemer* x = t->add_spendresult();
                x->set_id(id);
                x->set_quantity(q);
            }
        }
        if (chest) {
            auto* c = r->mutable_matchchest();
            c->set_chestid("c1");
            c->mutable_box()->set_id("chest_wood");
            c->set_duration(3600);
        }
        battle->UpdateMatchRewards(r);
    }

    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(MatchResultView::RESULT_FRAME);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* At(const std::string& path) { return ui::FindObj(Root(), path); }
    bool Shown(const std::string& path) {
        eng::SceneObject* o = At(path);
        return o != nullptr && o->activeInHierarchy();
    }
    eng::Animator* Anim(const std::string& path) { return ui::FindComp<eng::Animator>(Root(), path); }
    bool Triggered(const std::string& path, const std::string& trigger) {
        eng::Animator* a = Anim(path);
        if (a == nullptr) return false;
        for (const std::string& c : a->calls())
            if (c == "SetTrigger:" + trigger) return true;
        return false;
    }
    std::vector<std::string> Steps() { return Screen() ? Screen()->Steps() : std::vector<std::string>{}; }
    bool StepsEnd(std::initializer_list<const char*> tail) {
        const std::vector<std::string> s = Steps();
        if (s.size() < tail.size()) return false;
        return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()));
    }
    // Plays on until the buttons' fade-in has ended `times` times in all.
    bool UntilButtons(int times) {
        return th().StepUntil(
            [&] {
                const std::vector<std::string> s = Steps();
                return std::count(s.begin(), s.end(), std::string("buttons")) >= times;
            },
            kFrames);
    }
    // Steps game time while HTTP answers arrive, until `pred` holds.
    bool Play(const std::function<bool()>& pred, int frames = kFrames) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            th().Step();
            Pump([] { return false; }, 1);
        }
        return pred();
    }
    void Continue() {
        auto* b = ui::FindComp<eng::Button>(Root(), "bottom_buttons/continue_button");
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
    }
    void Again() {
        auto* b = ui::FindComp<eng::Button>(Root(), "bottom_buttons/again_button");
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
    }
    std::string Text(const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(), path);
        return t ? t->text() : "<none>";
    }

    static constexpr const char* kMine = "player_detail_state/my_team_details/my_player_detail_";
    static constexpr const char* kTheirs = "player_detail_state/opponent_team_details/oppo_player_detail_";

    RecordingTopBarView* topBar = nullptr;
    UserEconomyModel* economy = nullptr;
    std::vector<std::string> showroom;
    orn::testing::FakeAssetSource music;
    std::unique_ptr<GlobalSounds> sounds;
    bool withEffect = true;       // false: the victory effect's asset is missing
    std::string mapId = "m_base"; // "m_tut" plays the tutorial map
};

} // namespace skarn::test
