/*
 * Keeps the player's progress and claims and joins them with the task table to find each chain's
 * current task. Rows sharing a task_type form a chain; SortedRows puts the table in order and
 * GetUserTasks picks one row per chain from it. UpdateCnt counts the claimable ones among those
 * picks, so it has to run after either map changes. SetUserData does this itself, while code that
 * writes UserClaimed directly must call it.
 */
#include "game/social/achievements/AchievementModel.h"

#include <algorithm>
#include <unordered_map>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/data/TableGroups.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Lifts claimable tasks above the others only while display orders differ by less than this. A
// claimable task of order 3 gets key -997 and comes before an unclaimable one of order 1, but a
// claimable 1500 gets 500 and would follow an unclaimable 20.
constexpr std::int64_t CLAIMABLE_SHIFT = 1000;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

} // namespace

// Parses the text again on each call, so a caller needing the list repeatedly should keep it.
RedeemerDataList UserTask::Rewards() const {
    return Task ? RedeemerDataHelper::ParseRedeemerDataArray(Task->rewards) : RedeemerDataList();
}

AchievementModel::AchievementModel() {
    // The callback holds this, so the subscription must be removed before the model goes. It only
    // drops the flag; the sorting waits for the next SortedRows call.
    rebuildSub_ = GdsTable::OnRebuild().Add([this](const proto::GdsResp&) { sortedValid_ = false; });
}

AchievementModel::~AchievementModel() { GdsTable::OnRebuild().Remove(rebuildSub_); }

void AchievementModel::OnStart() {
    if (NotificationCountService* s = ServiceHelper::notificationCountService())
        s->SetParent(GameNotificationIDs::ACHIEVEMENT_TASK, GameNotificationIDs::ACHIEVEMENT);
}

void AchievementModel::OnDestroy() {
    GdsTable::OnRebuild().Remove(rebuildSub_);
    // The destructor removes the subscription too, for a model that never got OnDestroy. Clearing
    // the id keeps it from passing the old one a second time.
    rebuildSub_ = 0;
    orn::Model::OnDestroy();
}

// Returns the cache itself, which a later call may refill, so callers use the reference at once
// and copy the row pointers they want to keep.
const std::vector<task::Ptr>& AchievementModel::SortedRows() {
    const task::Dic& dic = task::dic();
    // A table replaced without the group's event still shows: its rows are fresh objects, and the old ones
    // stay alive in sorted_, so their addresses are not reused.
    if (sortedValid_ && sorted_.size() == dic.size() &&
        (dic.empty() || (dic.at_index(0).second.get() == first_ && dic.at_index(dic.size() - 1).second.get() == last_)))
        return sorted_;
    sorted_.clear();
    sorted_.reserve(dic.size());
    for (const auto& [id, row] : dic)
        if (row) sorted_.push_back(row);
    // Orders by display_order, then by target; full ties keep table order. As (display_order,
    // target), the rows (2,10), (1,50), (1,5) become (1,5), (1,50), (2,10).
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const task::Ptr& a, const task::Ptr& b) {
        if (a->display_order != b->display_order) return a->display_order < b->display_order;
        return a->target < b->target;
    });
    // Taken from the table's own order, not the sorted one, because the check above compares them
    // with the table's first and last rows.
    first_ = dic.empty() ? nullptr : dic.at_index(0).second.get();
    last_ = dic.empty() ? nullptr : dic.at_index(dic.size() - 1).second.get();
    sortedValid_ = true;
    return sorted_;
}

// Progress is looked up by type and claims by row id, so one number serves a whole chain: progress
// 12 completes both target 5 and target 10, yet each is claimed separately. A missing entry leaves
// 0, meaning no progress or not claimed. A null row gives a task that is neither complete nor
// claimable.
AchievementModel::TaskPtr AchievementModel::GetUserTask(const task::Ptr& row) const {
    auto t = std::make_shared<UserTask>();
    t->Task = row;
    if (!row) return t;
    if (auto it = UserData.find(row->task_type); it != UserData.end()) t->UserTargetNum = it->second;
    if (auto it = UserClaimed.find(row->id); it != UserClaimed.end()) t->ClaimedAt = it->second;
    return t;
}

std::vector<AchievementModel::TaskPtr> AchievementModel::GetUserTasks() {
    std::vector<TaskPtr> current;
    std::unordered_map<std::string_view, std::size_t> byType;
    for (const task::Ptr& row : SortedRows()) {
        // The size is read before the push, so it is the index the new chain's task is about to
        // take. The string_view keys point into rows that sorted_ keeps alive.
        auto [it, fresh] = byType.try_emplace(row->task_type, current.size());
        if (fresh) {
            current.push_back(GetUserTask(row));
        } else if (current[it->second]->ClaimedAt > 0) {
            // A claimed pick gives way to the next row of its chain, and an unclaimed one stays.
            // With targets 10, 20 and 30 and only 10 claimed, 20 replaces 10 and 30 is passed
            // over.
            current[it->second] = GetUserTask(row);
        }
    }
    auto key = [](const TaskPtr& t) {
        const std::int64_t order = t->Task->display_order;
        return t->IsClaimable() ? order - CLAIMABLE_SHIFT : order;
    };
    std::stable_sort(current.begin(), current.end(),
                     [&](const TaskPtr& a, const TaskPtr& b) { return key(a) < key(b); });
    return current;
}

task::Ptr AchievementModel::GetNextTask(const std::string& type, std::int32_t target) {
    const std::vector<task::Ptr>& rows = SortedRows();
    std::size_t pos = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->task_type == type && rows[i]->target == target) pos = i;
    // Written as pos + 1 because rows.size() - 1 would wrap round for an empty table.
    if (pos + 1 < rows.size() && rows[pos + 1]->task_type == type) return rows[pos + 1];
    return nullptr;
}

// Both maps are emptied first, so a key absent from the answer doesn't survive from an earlier
// one. The recount comes before the event, so listeners find the maps and the count already up to
// date.
void AchievementModel::SetUserData(const proto::UserAchievement& answer) {
    UserData.clear();
    UserClaimed.clear();
    for (const auto& e : answer.data())
        UserData[e.key()] = e.value();
    for (const auto& e : answer.claimed())
        UserClaimed[e.key()] = e.value();
    UpdateCnt();
    if (orn::GameMgr* gm = Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::ACHIEVEMENT_USER_CHAGED)));
}

void AchievementModel::UpdateCnt() {
    std::int32_t n = 0;
    for (const TaskPtr& t : GetUserTasks())
        if (t->IsClaimable()) ++n;
    if (NotificationCountService* s = ServiceHelper::notificationCountService())
        s->SetNotificationCount(GameNotificationIDs::ACHIEVEMENT_TASK, n);
}

// Gives the count a starting value from the login data, before any list has been loaded. The next
// UpdateCnt replaces it.
void AchievementModel::InitLoginData() {
    orn::GameMgr* gm = Gm();
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login == nullptr) return;
    if (NotificationCountService* s = ServiceHelper::notificationCountService())
        s->SetNotificationCount(GameNotificationIDs::ACHIEVEMENT_TASK, login->LoginData.userachievementcnt());
}

} // namespace skarn
