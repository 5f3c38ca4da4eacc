#pragma once
// The player's achievement progress (per task type) and claims (per task id), the current task of every
// chain of the `task` table, and the claimable count behind "GameNotificationIDs.ACHIEVEMENT_TASK".
// - GetUserTasks gives, per chain, its first unclaimed task in (display_order, target) order, or its last
//   task when all are claimed; claimable tasks first (key display_order - 1000). The sorted row order is
//   cached until the table is rebuilt.
// - Tasks are shared: a screen holding one keeps it across later calls.
// - Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"

namespace proto {
class UserAchievement;
}

namespace skarn {

class UserTask {
public:
    std::int32_t UserTargetNum = 0;
    std::int64_t ClaimedAt = 0;
    task::Ptr Task;

    bool IsComplete() const { return Task != nullptr && UserTargetNum >= Task->target; }
    bool IsClaimable() const { return IsComplete() && ClaimedAt == 0; }
    // The task's rewards ({"id","q"} objects); none for empty or bad text (one error line).
    RedeemerDataList Rewards() const;
};

class AchievementModel : public orn::Model {
public:
    using TaskPtr = std::shared_ptr<UserTask>;

    AchievementModel();
    ~AchievementModel() override;

    std::string ID() const override { return "AchievementModel"; }
    void OnStart() override;
    void OnDestroy() override;

    std::map<std::string, std::int32_t> UserData;
    std::map<std::string, std::int64_t> UserClaimed;

    // Replaces both maps, recounts and emits ACHIEVEMENT_USER_CHAGED.
    void SetUserData(const proto::UserAchievement& answer);
    std::vector<TaskPtr> GetUserTasks();
    TaskPtr GetUserTask(const task::Ptr& row) const;
    // The row after (type, target) in the sorted order when it is of the same type; null otherwise.
    task::Ptr GetNextTask(const std::string& type, std::int32_t target);
    void UpdateCnt();
    void InitLoginData();

private:
    const std::vector<task::Ptr>& SortedRows();

    std::vector<task::Ptr> sorted_;
    const task* first_ = nullptr;
    const task* last_ = nullptr;
    bool sortedValid_ = false;
    std::uint64_t rebuildSub_ = 0;
};

} // namespace skarn
