#pragma once
// The score boards of the battle HUD, one frame per game mode, each with the match clock on
// "con/main_board" (ScoreBoardTimeItem) ticked every frame. The local player's camp is always on the
// alliance (left) side, the other camp (3 - camp) on the enemy side.
// - TurfCompScoreBoardLogic "ui_turf_score_panel": painted-tile scores in "con/camp_alliance_board/txt_score"
//   and "con/camp_enemy_board/txt_score".
// - GemCompScoreBoardLogic "ui_gem_score_panel": gem scores in the same two texts.
// - BallCompScoreBoardLogic "ui_ball_score_panel": goals as tens and units, in
//   "con/con_camp_<alliance|enemy>/con_<tens|units>/txt_num".
// - BaseCompScoreBoardLogic "ui_base_score_panel": a BaseHPBarItem per camp on
//   "con/camp_<alliance|enemy>_board/base_hp_bar".
// - A board whose root failed to load makes nothing; its score and clock updates do nothing.
// - Main thread only. The owning view calls UpdateScore on the mode's score events.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class BaseHPBarItem;
class MatchInfoFetchedEvent;
class ScoreBoardTimeItem;

// What every board shares: the clock on "con/main_board", made when the root loads, ticked each frame and
// released on destroy.
class ScoreBoardLogicBase : public orn::GUIFrameLogic {
public:
    ScoreBoardLogicBase();
    ~ScoreBoardLogicBase() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override {}
    void OnDestroy() override;
    void Update() override;
    ScoreBoardTimeItem* TimeItem() const { return timeItem.get(); }

protected:
    // The loaded root, or null.
    eng::SceneObject* Root() const;
    virtual void BindRoot(eng::SceneObject& root) = 0;
    // The local player's camp; 0 outside a match.
    static std::int32_t LocalCamp();
    static eng::Text* TextAt(eng::SceneObject& root, const char* path);

    std::unique_ptr<ScoreBoardTimeItem> timeItem;
};

// Boards whose two texts show one score per camp.
class CampScoreBoardLogic : public ScoreBoardLogicBase {
public:
    void UpdateScore();
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);

protected:
    void BindRoot(eng::SceneObject& root) override;
    virtual std::int32_t ScoreOf(std::int32_t camp) const = 0;

    eng::Weak<eng::Text> txtScoreCampLeft, txtScoreCampRight;
};

class TurfCompScoreBoardLogic : public CampScoreBoardLogic {
public:
    static constexpr const char* RES_ID = "ui_turf_score_panel";

protected:
    std::int32_t ScoreOf(std::int32_t camp) const override;
};

class GemCompScoreBoardLogic : public CampScoreBoardLogic {
public:
    static constexpr const char* RES_ID = "ui_gem_score_panel";

protected:
    std::int32_t ScoreOf(std::int32_t camp) const override;
};

class BallCompScoreBoardLogic : public ScoreBoardLogicBase {
public:
    static constexpr const char* RES_ID = "ui_ball_score_panel";
    void UpdateScore();
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);
    // Tens (floor of score / 10) and units (score mod 10, never negative).
    static void SetScore(std::int32_t score, eng::Text* tens, eng::Text* units);

protected:
    void BindRoot(eng::SceneObject& root) override;

private:
    eng::Weak<eng::Text> txtCampAllianceTens, txtCampAllianceUnits, txtCampEnemyTens, txtCampEnemyUnits;
};

class BaseCompScoreBoardLogic : public ScoreBoardLogicBase {
public:
    static constexpr const char* RES_ID = "ui_base_score_panel";
    BaseCompScoreBoardLogic();
    ~BaseCompScoreBoardLogic() override;
    void OnDestroy() override;
    BaseHPBarItem* AllianceBar() const { return itemCampAlliance.get(); }
    BaseHPBarItem* EnemyBar() const { return itemCampEnemy.get(); }

protected:
    void BindRoot(eng::SceneObject& root) override;

private:
    std::unique_ptr<BaseHPBarItem> itemCampAlliance, itemCampEnemy;
};

} // namespace skarn
