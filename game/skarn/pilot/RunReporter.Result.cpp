// The reporter's part of the result screen: its steps inside the road and the "result:" line.
#include <algorithm>

#include "framework/core/app/GameMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultExpItem.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/battle/ui/MatchResultRewardItems.h"
#include "game/battle/ui/MatchResultTierItem.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/data/RedeemerData.h"
#include "game/rooms/LobbyLookups.h"
#include "game/skarn/pilot/RunReporter.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"

namespace skarn {
namespace {

// The frame is looked up again on every call, so no stale pointer is kept. The result is null
// while there is no frame manager or no result frame, or when the frame's logic is of another
// type; callers must test it.
MatchResultFrameLogic* Screen() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    return f ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
}

// These are the step names that ResultStepsText keeps inside the "rewards" bracket. A name not
// listed here closes the bracket.
bool IsRewardItem(const std::string& s) {
    return s == "exp" || s == "tier" || s == "gold" || s == "diamond" || s == "chest";
}

// Zero counts as a gain and reads "+0"; a negative value brings its own minus sign.
std::string Signed(std::int64_t v) {
    return (v >= 0 ? "+" : "") + std::to_string(v);
}

} // namespace

// Called through the step sink that Attach sets. The step is stored before it is acted on, so the
// count taken for "buttons" below already includes the present one.
void RunReporter::OnResultStep(const std::string& step) {
    resultSteps_.push_back(step);
    if (live_.step) live_.step("result screen " + step);
    if (step == "mvp") NoteResultScreen();
    if (step == "detail") CheckResultBackground();
    // The first "buttons" step, with a count of 1, reports the rows and the crown; a later one
    // reports the rewards.
    if (step == "buttons") CheckResultScreen(std::count(resultSteps_.begin(), resultSteps_.end(), step) == 1);
    // The target is fixed when the step arrives, from the match type the lobby holds at that
    // moment.
    if (step == "continue") resultContinue_ = lobby::IsGroup(lobby::MatchType()) ? "/match/leave" : "home";
}

// The rows and the crown as the screen shows them, once both teams have slid in.
void RunReporter::NoteResultScreen() {
    MatchResultFrameLogic* screen = Screen();
    if (screen == nullptr) return;
    resultRows_[0] = static_cast<int>(screen->MyTeamRows().size());
    resultRows_[1] = static_cast<int>(screen->OpponentTeamRows().size());
    // "none" means that no row is the MVP, while "?" below means that there is such a row but its
    // name label is missing or empty.
    resultMvp_ = "none";
    // The own team is searched first and the first hit ends the search, so an opponent is named
    // only when no own row is the MVP.
    for (const auto* rows : {&screen->MyTeamRows(), &screen->OpponentTeamRows()}) {
        const auto it = std::find_if(rows->begin(), rows->end(), [](const auto& r) { return r->IsMVP(); });
        if (it == rows->end()) continue;
        auto* name = ui::FindComp<eng::Text>((*it)->Root(), "info_container/name");
        resultMvp_ = name != nullptr && !name->text().empty() ? name->text() : "?";
        break;
    }
    BattleModel* m = gm_ != nullptr ? model_.Get(*gm_) : nullptr;
    const proto::BattleCampResult* mine = m ? m->GetMyTeamResult() : nullptr;
    const proto::BattleCampResult* theirs = m ? m->GetOpponentTeamResult() : nullptr;
    // A missing team result counts as not won, so with no model the outcome is "draw". It is never
    // left empty here, and ResultLine relies on that to tell whether the screen was noted.
    resultOutcome_ = mine && mine->win() ? "victory" : theirs && theirs->win() ? "defeat" : "draw";
}

void RunReporter::CheckResultBackground() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    auto* bg = f ? ui::FindComp<eng::Image>(f->Root(), "bg") : nullptr;
    BattleModel* m = gm_ != nullptr ? model_.Get(*gm_) : nullptr;
    // A match needs the very same texture object as the model's snapshot, not one that merely
    // looks alike, and the background object itself must be active.
    const bool snapshot = bg != nullptr && bg->sprite && m != nullptr && m->BattleScreenSnapshot &&
                          bg->sprite->texture() == m->BattleScreenSnapshot && bg->sceneObject()->activeSelf();
    Verdict(std::string("result background snapshot ") + (snapshot ? "yes" : "no"), snapshot, "yes");
}

// After the first fade-in: the rows' names in order and the crowned row; after the second: the reward half.
void RunReporter::CheckResultScreen(bool detail) {
    MatchResultFrameLogic* screen = Screen();
    if (screen == nullptr) return;
    auto name = [](const MatchResultPlayerResultItem& r) {
        auto* t = ui::FindComp<eng::Text>(r.Root(), "info_container/name");
        return t != nullptr ? t->text() : std::string("?");
    };
    if (detail) {
        // Names are joined by commas within a team and by a bar between teams, as in "a, b | c,
        // d". With an empty first team there is no bar.
        std::string rows, crown = "none";
        for (const auto* team : {&screen->MyTeamRows(), &screen->OpponentTeamRows()}) {
            if (!rows.empty()) rows += " | ";
            for (std::size_t i = 0; i < team->size(); ++i) {
                const MatchResultPlayerResultItem& r = *(*team)[i];
                rows += (i > 0 ? ", " : "") + name(r);
                // The crown is judged by its visible image and not by IsMVP, which
                // NoteResultScreen uses, so the two reports can be held against each other. If
                // several crowns show, the last one is named.
                eng::SceneObject* c = ui::FindObj(r.Root(), "player_portrait/crown_img");
                if (c != nullptr && c->activeInHierarchy()) crown = name(r);
            }
        }
        Check("result rows " + rows);
        Check("result crown " + crown);
        return;
    }
    // Takes the label's text as displayed, without parsing it; a missing item or label gives
    // "none".
    auto count = [](MatchResultResourceItem* item) {
        auto* t = item ? ui::FindComp<eng::Text>(item->Root(), "count_text") : nullptr;
        return t != nullptr ? t->text() : std::string("none");
    };
    MatchResultExpItem* exp = screen->ExpItem();
    MatchResultTierItem* tier = screen->TierItem();
    MatchResultChestItem* chest = screen->ChestItem();
    Check("result rewards shown exp " + Signed(exp ? exp->RewardCount() : 0) + ", rank points " +
          Signed(tier ? tier->RewardCount() : 0) + ", gold " + count(screen->GoldItem()) + ", diamond " +
          count(screen->DiamondItem()) + ", chest " +
          (chest != nullptr && chest->Root() != nullptr && chest->Root()->activeInHierarchy() ? "shown"
                                                                                              : "none") +
          "; exp counted " + std::to_string(exp ? exp->Counted() : 0));
}

// Nests the reward items under their step: mvp, rewards, exp, gold, buttons becomes "mvp > rewards
// [exp > gold] > buttons". No arrow is put right after an opening bracket.
std::string RunReporter::ResultStepsText() const {
    std::string out;
    bool inRewards = false;
    for (std::size_t i = 0; i < resultSteps_.size(); ++i) {
        const std::string& s = resultSteps_[i];
        if (inRewards && !IsRewardItem(s)) {
            out += "]";
            inRewards = false;
        }
        if (!out.empty() && out.back() != '[') out += " > ";
        out += s;
        if (s == "rewards") {
            out += " [";
            inRewards = true;
        }
    }
    // Closes the bracket when the list ends while still among the reward items.
    if (inRewards) out += "]";
    return out;
}

// The reward figures come from the model's match rewards, not from the labels that
// CheckResultScreen reads. Rows, MVP and outcome are the ones NoteResultScreen stored, so before
// that has run the line is "result: none".
std::string RunReporter::ResultLine() const {
    if (resultOutcome_.empty()) return "result: none";
    std::int64_t exp = 0, points = 0, gold = 0;
    std::string chest = "none";
    BattleModel* m = gm_ != nullptr ? model_.Get(*gm_) : nullptr;
    if (m != nullptr && m->MatchRewards) {
        const ProtoTradeList* trades = &m->MatchRewards->traderesults();
        // Sums are net: 50 gold obtained and 20 spent give 30. Ids other than the three below are
        // passed over, and a null list adds nothing.
        auto add = [&](const ProtoRedeemerList* list, int sign) {
            if (list == nullptr) return;
            for (const proto::Redeemer& r : *list) {
                const std::int64_t q = sign * static_cast<std::int64_t>(r.quantity());
                if (r.id() == "resource_xp") exp += q;
                if (r.id() == "resource_rb_point") points += q;
                if (r.id() == "resource_gold") gold += q;
            }
        };
        // The merged list is a temporary that lives until this call ends, so the lambda must not
        // keep the pointer.
        add(RedeemerDataHelper::MergeObtainedRedeemers(trades).get(), 1);
        add(RedeemerDataHelper::MergeSpentRedeemers(trades).get(), -1);
        if (m->MatchRewards->has_matchchest() && m->MatchRewards->matchchest().has_box())
            chest = m->MatchRewards->matchchest().box().id();
    }
    return "result: " + resultOutcome_ + ", rows " + std::to_string(resultRows_[0]) + ":" +
           std::to_string(resultRows_[1]) + ", mvp " + resultMvp_ + ", rewards exp " + Signed(exp) +
           ", rank points " + Signed(points) + ", gold " + std::to_string(gold) + ", chest " + chest +
           ", continue -> " + (resultContinue_.empty() ? std::string("none") : resultContinue_);
}

} // namespace skarn
