#pragma once
// Stand in for the logics of the social screens the home loads ("ui_friends", "ui_leaderboard",
// "ui_achievement") until their own work lands: no behaviour.
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class FriendFrameLogic : public orn::GUIFrameLogic {};
class LeaderboardFrameLogic : public orn::GUIFrameLogic {};
class AchievementLogic : public orn::GUIFrameLogic {};

} // namespace skarn
