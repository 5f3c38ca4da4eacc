/*
 * Holds the log-in data's tutorial flags in a map and turns the avatar answer into the first
 * chest's contents.
 */
#include "game/tutorial/TutorialModel.h"

#include <memory>

#include "game/config/LoginModel.h"
#include "game/ui/SeamLookup.h"
#include "protocol/user.pb.h"

namespace skarn {

// Everything is reset before the log-in model is looked up, so without one no progress of an
// earlier log-in remains.
void TutorialModel::OnStart() {
    finished_.clear();
    SkipAllTutorials = false;
    Box1.reset();
    Box1RewardList.clear();
    const auto* lm = seams::FirstModel<LoginModel>();
    if (lm == nullptr) return;
    for (const auto& e : lm->LoginData.tutorial())
        finished_[e.key()] = e.value();
}

bool TutorialModel::IsTutorialFinished(const std::string& key) const {
    if (SkipAllTutorials) return true;
    auto it = finished_.find(key);
    return it != finished_.end() && it->second;
}

// Only the last tutorial is asked: with "fte_unlock_tank" true the answer is true even if
// "fte_battle" is false.
bool TutorialModel::IsAllTutorialFinished() const {
    return IsTutorialFinished(FTE_UNLOCK_TANK);
}

void TutorialModel::SetTutorialFinished(const std::string& key, bool finished) {
    auto it = finished_.find(key);
    if (it != finished_.end()) it->second = finished;
}

void TutorialModel::SetData(const proto::FteChooseAvatarRes* answer) {
    if (answer == nullptr) return;
    Box1 = std::make_shared<RedeemerData>(&answer->box1());
    // The merged result stays in a local because the parser reads it through a raw pointer.
    const auto merged = RedeemerDataHelper::MergeObtainedRedeemers(&answer->base().trades());
    Box1RewardList = RedeemerDataHelper::ParseRedeemerDataList(merged.get());
}

} // namespace skarn
