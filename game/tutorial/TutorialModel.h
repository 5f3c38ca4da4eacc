#pragma once
// The player's tutorial progress as the log-in data reports it, and the first chest of the avatar answer.
// ID "TutorialModel". Main thread only.
// - Only keys of the log-in data exist: SetTutorialFinished ignores any other; a repeated key keeps its last
//   value.
// - SkipAllTutorials makes every key count as finished until the next log-in.
#include <map>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/data/RedeemerData.h"

namespace proto {
class FteChooseAvatarRes;
}

namespace skarn {

class TutorialModel : public orn::Model {
public:
    static constexpr const char* FTE_AVATAR = "fte_avatar";
    static constexpr const char* FTE_BATTLE = "fte_battle";
    static constexpr const char* FTE_UNLOCK_TANK = "fte_unlock_tank";

    std::string ID() const override { return "TutorialModel"; }
    void OnStart() override;

    bool IsTutorialFinished(const std::string& key) const;
    bool IsAllTutorialFinished() const;
    // Virtual so that tests record what the battle marks.
    virtual void SetTutorialFinished(const std::string& key, bool finished);
    // Null does nothing.
    void SetData(const proto::FteChooseAvatarRes* answer);

    bool SkipAllTutorials = false;
    RedeemerDataPtr Box1;
    RedeemerDataList Box1RewardList;
    const std::map<std::string, bool>& FinishedTutorialDict() const { return finished_; }

private:
    std::map<std::string, bool> finished_;
};

} // namespace skarn
