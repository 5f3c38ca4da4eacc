#pragma once
// The battle HUD view ("BattleView"): creates the match's HUD frames on their layers when registered (the
// corners and the text feed open, the others only load), adds the game mode's score board, and routes the
// battle's HUD events from the game bus to the frames' logics. The playing HUD (input, info, board) opens on
// "GameGeneralEvents.OPEN_BATTLE_GUI_FRAMES" and closes when the battle ends; the count-down, text, corner
// and arrow frames stay open until the view is removed.
// - Main thread only; added as a view by the battle state and removed at its end (OnDestroy removes every
//   handler and collects the frames).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/flow/BattleScreenSeams.h"

namespace orn {
class Event;
class GUIFrame;
class GUIFrameLogic;
struct InputAction;
} // namespace orn

namespace skarn {

class BattleArrowFrameLogic;
class BattleCountdownFrameLogic;
class BattleDarkCornerFrameLogic;
class BattleInfoLogic;
class BattleInputFrameLogic;
class BattleRedCornerFrameLogic;
class BattleRoller;
class BattleTxtFrameLogic;
class BallCompScoreBoardLogic;
class BaseCompScoreBoardLogic;
class GemCompScoreBoardLogic;
class MatchInfoFetchedEvent;
class TurfCompScoreBoardLogic;

class BattleView : public IBattleView {
public:
    static constexpr const char* ARROW = "ui_arrow";
    static constexpr const char* BALL_ARROW = "ui_ball_arrow";
    // MatchLoadingWeight::BATTLE_UI: the view's share of the match loading.
    static constexpr float LOADING_WEIGHT = 10.0f;

    // The frames every match has, in creation order.
    static const std::vector<std::string>& FRAME_ID_LIST();
    // The score-board frame of a game mode, or empty.
    static std::string ScoreBoardOf(std::string_view gameMode);

    BattleView();
    ~BattleView() override;

    std::string ID() const override { return "BattleView"; }
    void OnStart() override;
    void OnDestroy() override;

    // FRAME_ID_LIST with the current mode's score board last.
    std::vector<std::string> FrameList() const;
    float LoadingPercent() const override;
    bool IsReady() override;
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action,
                            const MoveParamFn& addParam) override;
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) override;
    void WatchFirstMove(std::function<void()> fn) override;
    void CloseBattleFrameLogics();
    // The input frame's movement joystick, or null before its root loads.
    BattleRoller* MoveRoller() const;
    std::size_t HandlerCount() const { return handlers_ ? Handlers().size() : 0; }

    // The live frame of each id, or null.
    orn::GUIFrame* InputFrame() const;
    orn::GUIFrame* BattleInfosFrame() const;
    orn::GUIFrame* CountdownFrame() const;
    orn::GUIFrame* BallScoreBoardFrame() const;
    orn::GUIFrame* BaseScoreBoardFrame() const;
    orn::GUIFrame* GemScoreBoardFrame() const;
    orn::GUIFrame* TurfScoreBoardFrame() const;
    orn::GUIFrame* DarkCornerFrame() const;
    orn::GUIFrame* RedCornerFrame() const;
    orn::GUIFrame* BattleTxtFrame() const;
    orn::GUIFrame* ArrowFrame() const;
    orn::GUIFrame* BallArrowFrame() const;
    // That frame's logic when it is of the named class, else null.
    BattleInputFrameLogic* InputFrameLogic() const;
    BattleInfoLogic* PlayerInfosLogic() const;
    BattleCountdownFrameLogic* CountdownLogic() const;
    BallCompScoreBoardLogic* BallScoreBoardLogic() const;
    BaseCompScoreBoardLogic* BaseScoreBoardLogic() const;
    GemCompScoreBoardLogic* GemScoreBoardLogic() const;
    TurfCompScoreBoardLogic* TurfScoreBoardLogic() const;
    BattleDarkCornerFrameLogic* DarkCornerLogic() const;
    BattleRedCornerFrameLogic* RedCornerLogic() const;
    BattleTxtFrameLogic* BattleTxtLogic() const;
    BattleArrowFrameLogic* ArrowLogic() const;
    BattleArrowFrameLogic* BallArrowLogic() const;

    // Adds the battle templates (the HUD frames among them) to the built-in catalogue unless present.
    static void RegisterTemplates();

private:
    using Handler = void (BattleView::*)(const orn::Event&);
    static const std::vector<std::pair<std::string_view, Handler>>& Handlers();
    void Unregister();
    template <class L> L* LogicOf(const char* id) const;

    void OnNothing(const orn::Event&) {}
    void OnClosePlaying(const orn::Event&) { CloseBattleFrameLogics(); }
    void OnEndCastSkill(const orn::Event& e);
    void OnStopSkill(const orn::Event& e);
    void OnOpenPlaying(const orn::Event& e);
    void OnStartFreeze(const orn::Event& e);
    void OnStopFreeze(const orn::Event& e);
    void OnShowInput(const orn::Event& e);
    void OnHideInput(const orn::Event& e);
    void OnBallGoal(const orn::Event& e);
    void OnGemScore(const orn::Event& e);
    void OnTurfScore(const orn::Event& e);
    void OnShowDarkCorner(const orn::Event& e);
    void OnHideDarkCorner(const orn::Event& e);
    void OnShowRedCorner(const orn::Event& e);
    void OnHideRedCorner(const orn::Event& e);
    void OnArrowClose(const orn::Event& e);
    void OnArrowFadeOut(const orn::Event& e);
    void OnBallArrowClose(const orn::Event& e);
    void OnBallArrowFadeOut(const orn::Event& e);
    void OnArrowShow(const orn::Event& e);
    void OnBallArrowShow(const orn::Event& e);
    void CloseArrowIfReady(const char* id);
    void ShowArrow(const char* id, const orn::Event& e);

    bool isReady = false;
    orn::HandlerSet handlers_;
};

} // namespace skarn
