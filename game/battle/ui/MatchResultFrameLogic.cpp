#include "game/battle/ui/MatchResultFrameLogic.h"

#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultController.h"
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiFind.h"
#include "protocol/match_room.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

void PressContinue() {
    orn::GameMgr* gm = Gm();
    auto* c = gm ? gm->GetController<MatchResultController>() : nullptr;
    if (c != nullptr) c->DoQuitMatchResult();
}

std::string RowPath(const char* panel, const char* prefix, int i) {
    return std::string(panel) + "/" + prefix + std::to_string(i);
}

} // namespace

MatchResultFrameLogic::MatchResultFrameLogic() = default;

MatchResultFrameLogic::~MatchResultFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(quitJob_);
}

void MatchResultFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(f && f->FrameInfo() ? f->FrameInfo()->ID : std::string(),
                                 ITopBar::TopBarStyle::HideTopBar, "");
    InitPlayerRows(f ? f->Root() : nullptr);
    orn::CoroutineMgr::ClearTimeout(quitJob_);
    quitJob_ =
        orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [] { PressContinue(); }), QUIT_AFTER_MS);
}

void MatchResultFrameLogic::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(quitJob_);
    ClearPlayerDetailList();
}

void MatchResultFrameLogic::InitPlayerRows(eng::SceneObject* root) {
    ClearPlayerDetailList();
    myTeamResultItems.clear();
    opponentTeamResultItems.clear();
    if (root == nullptr) return;
    for (int i = 0; i < TEAM_ROWS; ++i) {
        ui::SetActive(ui::FindObj(root, RowPath(MY_TEAM_DETAIL, MY_ROW_PREFIX, i)), false);
        ui::SetActive(ui::FindObj(root, RowPath(OPPONENT_TEAM_DETAIL, OPPONENT_ROW_PREFIX, i)), false);
    }
    orn::GameMgr* gm = Gm();
    BattleModel* battle = gm ? gm->GetModel<BattleModel>() : nullptr;
    if (battle == nullptr) return;
    const std::int32_t myCamp = battle->LocalPlayerData().camp;
    const std::int32_t oppoCamp = myCamp == 1 ? 2 : 1;
    const struct {
        const proto::BattleCampResult* result;
        std::int32_t camp;
        const char* panel;
        const char* prefix;
        RowList* rows;
    } teams[] = {{battle->GetMyTeamResult(), myCamp, MY_TEAM_DETAIL, MY_ROW_PREFIX, &myTeamResultItems},
                 {battle->GetOpponentTeamResult(), oppoCamp, OPPONENT_TEAM_DETAIL, OPPONENT_ROW_PREFIX,
                  &opponentTeamResultItems}};
    for (const auto& team : teams) {
        if (team.result == nullptr) continue;
        const int n = std::min(team.result->statisdatas_size(), TEAM_ROWS);
        for (int i = 0; i < n; ++i) {
            eng::SceneObject* row = ui::FindObj(root, RowPath(team.panel, team.prefix, i));
            if (row == nullptr) continue;
            auto item = std::make_unique<MatchResultPlayerResultItem>();
            item->SetRoot(row);
            // A row without its player's match info stays unfilled.
            if (const BattleModel::MatchUserInfo* user = battle->GetMatchUserInfo(team.camp, i))
                item->SetData(team.result->statisdatas(i), *user);
            team.rows->push_back(std::move(item));
        }
    }
}

void MatchResultFrameLogic::ClearPlayerDetailList() {
    for (RowList* rows : {&myTeamResultItems, &opponentTeamResultItems})
        for (const auto& r : *rows)
            r->UnregisterHandlers();
}

void MatchResultFrameLogic::SetLoadingStatus(bool loading) {
    loading_ = loading;
    ++loadingCalls_;
}

void MatchResultFrameLogic::FadeInButtons() {
    ++fadeIns_;
}

} // namespace skarn
