// The reporter's part of the result screen: its steps inside the road and the "result:" line.
#include <algorithm>

#include "framework/core/app/GameMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/data/RedeemerData.h"
#include "game/rooms/LobbyLookups.h"
#include "game/skarn/pilot/RunReporter.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"

namespace skarn {
namespace {

MatchResultFrameLogic* Screen() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    return f ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
}

bool IsRewardItem(const std::string& s) {
    return s == "exp" || s == "tier" || s == "gold" || s == "diamond" || s == "chest";
}

std::string Signed(std::int64_t v) {
    return (v >= 0 ? "+" : "") + std::to_string(v);
}

} // namespace

void RunReporter::OnResultStep(const std::string& step) {
    resultSteps_.push_back(step);
    if (live_.step) live_.step("result screen " + step);
    if (step == "mvp") NoteResultScreen();
    if (step == "continue") resultContinue_ = lobby::IsGroup(lobby::MatchType()) ? "/match/leave" : "home";
}

// The rows and the crown as the screen shows them, once both teams have slid in.
void RunReporter::NoteResultScreen() {
    MatchResultFrameLogic* screen = Screen();
    if (screen == nullptr) return;
    resultRows_[0] = static_cast<int>(screen->MyTeamRows().size());
    resultRows_[1] = static_cast<int>(screen->OpponentTeamRows().size());
    resultMvp_ = "none";
    for (const auto* rows : {&screen->MyTeamRows(), &screen->OpponentTeamRows()}) {
        const auto it = std::find_if(rows->begin(), rows->end(), [](const auto& r) { return r->IsMVP(); });
        if (it == rows->end()) continue;
        auto* name = ui::FindComp<eng::Text>((*it)->Root(), "info_container/name");
        resultMvp_ = name != nullptr && !name->text().empty() ? name->text() : "?";
        break;
    }
    BattleModel* m = gm_ != nullptr ? gm_->GetModel<BattleModel>() : nullptr;
    const proto::BattleCampResult* mine = m ? m->GetMyTeamResult() : nullptr;
    const proto::BattleCampResult* theirs = m ? m->GetOpponentTeamResult() : nullptr;
    resultOutcome_ = mine && mine->win() ? "victory" : theirs && theirs->win() ? "defeat" : "draw";
}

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
    if (inRewards) out += "]";
    return out;
}

std::string RunReporter::ResultLine() const {
    if (resultOutcome_.empty()) return "result: none";
    std::int64_t exp = 0, points = 0, gold = 0;
    std::string chest = "none";
    BattleModel* m = gm_ != nullptr ? gm_->GetModel<BattleModel>() : nullptr;
    if (m != nullptr && m->MatchRewards) {
        const ProtoTradeList* trades = &m->MatchRewards->traderesults();
        auto add = [&](const ProtoRedeemerList* list, int sign) {
            if (list == nullptr) return;
            for (const proto::Redeemer& r : *list) {
                const std::int64_t q = sign * static_cast<std::int64_t>(r.quantity());
                if (r.id() == "resource_xp") exp += q;
                if (r.id() == "resource_rb_point") points += q;
                if (r.id() == "resource_gold") gold += q;
            }
        };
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
