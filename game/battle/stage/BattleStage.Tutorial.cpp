// The tutorial match's script: 21 steps entered forward only, each with its entry actions, left on a timer,
// the player reaching the circle, enemy 1 reaching the grass, or an enemy's death from the server.
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/cameras/StartCameras.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleStageEmit.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/config/Cs2LuaEvent.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/ui/MatchLoading.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {
namespace {

using stage_detail::Emit;
using stage_detail::EmitGeneral;
using stage_detail::EmitScript;
using stage_detail::GameCameraTransform;
using stage_detail::Gm;
using TS = BattleStage::TutorialState;
using GGE = orn::GameGeneralEvents;

// Drives the tutorial battle as a chain of steps. SwitchTutorialState stamps the match time, runs
// the step's entry in EnterTutorialStep and then tells the observers, while SubState_TutorialState
// checks whether the current step may be left. The three steps in which the player must destroy an
// enemy have no exit there and wait for OnTutorialTankDead. Entries leave data for later checks,
// such as the circle's centre, the grass rectangle and the camera position to return to. Camera
// poses, tiles and durations come from the configuration, and an unreadable value is logged and
// replaced or skipped so that the script can go on.
constexpr std::int32_t EASE_IN_OUT = 3;
// Used twice for the enemy's arrow: in its first position and as its offset while it follows.
constexpr float ARROW_HEIGHT = 3.0f;

// The reference points into the holder's table, so the caller has to keep its shared pointer for
// as long as it uses the result.
const Tutorial_conf& Conf(const std::shared_ptr<const KVConfTable>& holder) {
    return holder->tutorial_conf;
}

void BadValue(std::string_view key) {
    orn::Logger::LogWarning("bad tutorial_conf value:{0}", key);
}

// A JSON object's text, or none (logged under `key`); never throws.
std::optional<nlohmann::json> ParseObject(std::string_view text) {
    // With exceptions turned off, malformed text comes back as a discarded value. Valid JSON that
    // is not an object, such as a bare 5 or a list, is refused as well.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// None for a missing key, for a number written as a string, and for a value that is not finite, so
// callers need only one check.
std::optional<float> Number(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return static_cast<float>(v);
}

// Missing and malformed members differ: {"x":1,"z":2} reads as (1, 0, 2), but {"x":"1"} makes the
// whole vector unreadable.
std::optional<eng::Vector3> Vec3(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return std::nullopt;
    eng::Vector3 v{};
    // A missing member is 0, as the configuration's vectors read.
    const char* names[] = {"x", "y", "z"};
    // Runs parallel to the names above; the two lists must keep the same order.
    float* parts[] = {&v.x, &v.y, &v.z};
    for (int i = 0; i < 3; ++i) {
        if (!it->contains(names[i])) continue;
        std::optional<float> f = Number(*it, names[i]);
        if (!f) return std::nullopt;
        *parts[i] = *f;
    }
    return v;
}

// The world rectangle of the tile named by a {"x":..,"y":..} text; tile (0, 0) when unreadable.
eng::Rect ConfTileRect(std::string_view key, const std::string& text) {
    orn::Int2 tile{0, 0};
    std::optional<nlohmann::json> j = ParseObject(text);
    std::optional<float> x = j ? Number(*j, "x") : std::nullopt;
    std::optional<float> y = j ? Number(*j, "y") : std::nullopt;
    // Both coordinates are needed. With only one readable, the tile stays (0, 0) rather than
    // mixing a configured value with a default.
    if (x && y) {
        tile = orn::Int2(orn::SaturateCast<std::int32_t>(*x), orn::SaturateCast<std::int32_t>(*y));
    } else {
        BadValue(key);
    }
    return TileHelper::TileIndexToRect(tile);
}

// A duration of the configuration; a value that is not a finite number counts as 0.
float Duration(std::string_view key, float v) {
    // A NaN or infinite duration would never be reached by the elapsed time and would hold the
    // tutorial in its step for good. As 0, it lets the step end at the next check.
    if (std::isfinite(v)) return v;
    BadValue(key);
    return 0;
}

orn::Actor* ActorById(std::int32_t id) {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(id)) : nullptr;
}

// Null at whichever link is absent: actor, scene object or transform.
eng::Transform* ActorTransform(std::int32_t id) {
    orn::Actor* a = ActorById(id);
    eng::SceneObject* go = a != nullptr ? a->Go() : nullptr;
    return go != nullptr ? go->transform() : nullptr;
}

// The scripted enemy `index`'s transform, or null while it has no actor.
eng::Transform* EnemyTransform(std::int32_t index) {
    // Enemies are addressed by their index within the enemy camp; the model turns that into the
    // actor id of this match.
    BattleModel* m = BattleHelper::Model();
    if (m == nullptr) return nullptr;
    return ActorTransform(m->GetActorIdByCampAndCampIndex(BattleStage::TUTORIAL_ENEMY_CAMP, index));
}

// The local car's `radius` (0 without its row).
float LocalCarRadius() {
    BattleModel* m = BattleHelper::Model();
    const BattlePlayerData* p = m != nullptr ? &m->LocalPlayerData() : nullptr;
    tank::Ptr row = p != nullptr && !p->carId.empty() ? tank::GetById(p->carId) : nullptr;
    // The radius is subtracted from the circle's, so a non-finite one would spoil the distance
    // check; it counts as 0.
    return row && std::isfinite(row->radius) ? row->radius : 0.0f;
}

// Without the controller the request of the calling step is dropped with a warning, but the step
// itself has still been entered.
BattleNetworkController* Network() {
    orn::GameMgr* gm = Gm();
    BattleNetworkController* n = gm != nullptr ? gm->GetController<BattleNetworkController>() : nullptr;
    if (n == nullptr) orn::Logger::LogWarning("no BattleNetworkController for the tutorial");
    return n;
}

TutorialController* Tutorial() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetController<TutorialController>() : nullptr;
}

void ShowDarkCornerAnimated() {
    // false: the corners fade in with their animation rather than at once.
    Emit(orn::GeneralEvent(std::string(GGE::SHOW_DARK_CORNER), false));
}

// One flag for each control, in the order the three input events take them. The same set can say
// which controls are shown, which get a cursor and which are checked.
struct Controls {
    bool move, main, special, ability;
};
constexpr Controls NONE{false, false, false, false};
constexpr Controls MOVE{true, false, false, false};
constexpr Controls MAIN{false, true, false, false};
// There is no constant for the ability alone, as no step of this script turns it on.
constexpr Controls SPECIAL{false, false, true, false};

void ShowControls(Controls c) {
    Emit(TutorialUIInputEvent(c.move, c.main, c.special, c.ability));
}
void ShowCursors(Controls c) {
    Emit(TutorialUIInputCursorEvent(c.move, c.main, c.special, c.ability));
}
void CheckCursors(Controls c) {
    Emit(TutorialUIInputCursorCheckEvent(c.move, c.main, c.special, c.ability));
}
// Shows a title by its text id; the same event with false and an empty id takes it away again.
void Title(const char* id) {
    Emit(BattleTxtUpTitleEvent(true, id, true));
}

} // namespace

// The names are indexed by the enumerator's value, so a step added to the enum needs its name at
// the same place here, or every later step is logged under the wrong one.
const char* ToString(BattleStage::TutorialState s) {
    static const char* const names[] = {"None",
                                        "STEP_1_TRAINING_GROUND",
                                        "STEP_2_RESET_CAM",
                                        "STEP_2_SHOW_ROLLER",
                                        "STEP_2_SHOW_CIRCLE",
                                        "STEP_2_MOVED_TO_CIRCLE",
                                        "STEP_3_MOVE_CAM",
                                        "STEP_3_ENEMY0_APPEAR",
                                        "STEP_4_SHOW_MAIN",
                                        "STEP_4_ENEMY0_KILLED",
                                        "STEP_5_SET_CAMERA",
                                        "STEP_5_ENEMY1_APPEAR",
                                        "STEP_5_ENEMY1_MOVE",
                                        "STEP_5_ENEMY1_MOVED_TO_GRASS",
                                        "STEP_6_LOOK_FOR_AND_KILL_ENEMY1",
                                        "STEP_6_ENEMY1_KILLED",
                                        "STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER",
                                        "STEP_7_ENEMY2_APPEAR",
                                        "STEP_7_CAM_MOVE_BACK",
                                        "STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2",
                                        "STEP_8_ENEMY2_KILlED",
                                        "STEP_9_OVER"};
    // Unsigned, so a negative value becomes a huge index and also ends in "?".
    const auto i = static_cast<std::size_t>(s);
    return i < std::size(names) ? names[i] : "?";
}

// All or nothing: a pose with a position but no field of view is refused, so the camera never
// moves to a half-read pose. A valid text looks like {"c1_p":{"x":1,"y":20,"z":-5},"c1_v":30}.
std::optional<BattleStage::STEP_3_CAM> BattleStage::STEP_3_CAM::Read(std::string_view text) {
    std::optional<nlohmann::json> j = ParseObject(text);
    if (!j) return std::nullopt;
    std::optional<eng::Vector3> p = Vec3(*j, "c1_p");
    std::optional<float> v = Number(*j, "c1_v");
    if (!p || !v) return std::nullopt;
    return STEP_3_CAM{*p, *v};
}

// As for step 3, but the rotation c1_o is required too, because this pose replaces the camera's
// angles.
std::optional<BattleStage::STEP_5_CAM> BattleStage::STEP_5_CAM::Read(std::string_view text) {
    std::optional<nlohmann::json> j = ParseObject(text);
    if (!j) return std::nullopt;
    std::optional<eng::Vector3> p = Vec3(*j, "c1_p");
    std::optional<eng::Vector3> o = Vec3(*j, "c1_o");
    std::optional<float> v = Number(*j, "c1_v");
    if (!p || !o || !v) return std::nullopt;
    return STEP_5_CAM{*p, *o, *v};
}

std::uint64_t BattleStage::AddTutorialStepObserver(std::function<void(TutorialState)> observer) {
    return tutorialObservers_.Add(std::move(observer));
}

void BattleStage::RemoveTutorialStepObserver(std::uint64_t id) {
    tutorialObservers_.Remove(id);
}

// Steps are compared by enumerator order, and a request for the current or an earlier one is
// dropped. A server message that comes twice is therefore harmless. A jump ahead is allowed and
// skips the entries in between.
void BattleStage::SwitchTutorialState(TutorialState st) {
    if (curTutorialState >= st) return;
    curTutorialState = st;
    // Stamped before the entry runs, so the step's duration is measured from its beginning.
    tutorialTimer = CurMatchTime();
    orn::Logger::LogMsg("BattleStage:--SwitchTutorialState:{0}", ToString(st));
    EnterTutorialStep(st);
    tutorialObservers_.Notify(
        [](const std::exception* e) { orn::Logger::LogException(e, "tutorial step observer failed"); }, st);
}

// The pause between two lessons: title and controls go and the corners darken. The next lesson
// must send HIDE_DARK_CORNER and show its own controls, or the player stays without them.
void BattleStage::TutorialPauseSet() {
    Emit(BattleTxtUpTitleEvent(false, "", true));
    ShowControls(NONE);
    ShowDarkCornerAnimated();
}

// Runs the actions of one step, once for each step entered. Leaving a case early on a bad value
// only skips that action; the step stays current and its timer still ends it.
void BattleStage::EnterTutorialStep(TutorialState st) {
    const auto holder = KVConfTable::Conf();
    const Tutorial_conf& c = Conf(holder);
    switch (st) {
    case TS::STEP_1_TRAINING_GROUND: {
        if (orn::GameMgr* gm = Gm())
            if (auto* loading = gm->GetView<BattleMatchLoadingView>()) loading->EndLoading();
        // The scripted enemies begin out of play; each is brought in later by its own respawn
        // request.
        if (actorMgr_) actorMgr_->SetEnemyDead();
        ShowDarkCornerAnimated();
        const stage_detail::GameModeTexts mode = stage_detail::MapGameMode();
        Emit(GameModeTxtEvent(true, mode.name, mode.desc, false, mode.icon));
        // Paired with the switch back in STEP_2_RESET_CAM. The camera shows only the player's own
        // camp here, as the step ends at half the animation's length.
        if (camMgr_) camMgr_->SwitchStartAniCam(true);
        Emit(StartAnimSwitchCampEvent(stage_detail::LocalCamp()));
        break;
    }
    // Takes the place of the normal match's count-down: it leaves the start camera and tells the
    // scripts that the battle has begun.
    case TS::STEP_2_RESET_CAM: {
        const AFXControlParam music = GDSHelper::GetMapAFXControlParam(stage_detail::MapId());
        if (!music.name.empty())
            if (orn::GameMgr* gm = Gm()) gm->MusicMgr().Play(music.name, music.volume, true);
        Emit(GameModeTxtEvent(false, "", "", true, ""));
        EmitGeneral(GGE::UPDATE_TANK_INSTRUCTOR_ACTIVE);
        if (camMgr_) camMgr_->SwitchStartAniCam(false);
        EmitScript(Cs2LuaEvent::GAME_BATTLE_START);
        break;
    }
    // The first moment the player can act, and only by moving.
    case TS::STEP_2_SHOW_ROLLER:
        EmitGeneral(GGE::ACTIVE_TANK_SMOKE);
        EmitGeneral(GGE::OPEN_BATTLE_GUI_FRAMES);
        ShowControls(MOVE);
        CheckCursors(MOVE);
        ShowCursors(MOVE);
        EmitGeneral(GGE::HIDE_DARK_CORNER);
        break;
    case TS::STEP_2_SHOW_CIRCLE:
        // A rectangle on the ground plane: its y is the world's z, which is how the distance check
        // reads this point.
        tutorialCirclePos_ = ConfTileRect("tutorial_position_circle", c.tutorial_position_circle).center();
        if (actorMgr_) actorMgr_->AddTutorialCircle(tutorialCirclePos_.x, tutorialCirclePos_.y);
        Title("ID_TUTORIAL_USING_JOYSTICK");
        break;
    case TS::STEP_2_MOVED_TO_CIRCLE:
        if (actorMgr_) actorMgr_->RemoveTutorialCircle();
        TutorialPauseSet();
        break;
    case TS::STEP_3_MOVE_CAM: {
        const std::optional<STEP_3_CAM> cam = STEP_3_CAM::Read(c.tutorial_position_camera_zoom_in);
        // Without a readable pose the camera stays where it is, and enemy 0 still appears when the
        // step's time is up.
        if (!cam) {
            BadValue("tutorial_position_camera_zoom_in");
            break;
        }
        FixedCamPose pose;
        pose.pos = cam->c1_p;
        eng::Transform* ct = GameCameraTransform();
        // The rotation is not tweened, so the pose is given the camera's present angles to keep.
        pose.rot = ct != nullptr ? ct->eulerAngles() : eng::Vector3{};
        pose.fov = cam->c1_v;
        pose.tweenPos = true;
        pose.tweenRot = false;
        pose.tweenFov = true;
        // The same setting is the step's length, so enemy 0 is asked for as the zoom ends.
        pose.duration = Duration("tutorial_duration_camera_zoom_in", c.tutorial_duration_camera_zoom_in);
        pose.method = EASE_IN_OUT;
        if (camMgr_) camMgr_->SwitchToFixedCam(pose);
        break;
    }
    case TS::STEP_3_ENEMY0_APPEAR:
        // Only a request: the server controls the enemy, and its death comes back through
        // OnTutorialTankDead.
        if (BattleNetworkController* n = Network()) n->SendCSTutorialTankRespawn(0);
        break;
    case TS::STEP_4_SHOW_MAIN:
        EmitGeneral(GGE::HIDE_DARK_CORNER);
        ShowControls(MAIN);
        CheckCursors(MAIN);
        ShowCursors(MAIN);
        Title("ID_TUTORIAL_USING_SKILL_MAIN");
        break;
    // Reached from the server's report of enemy 0's death, not from a timer.
    case TS::STEP_4_ENEMY0_KILLED:
        TutorialPauseSet();
        break;
    case TS::STEP_5_SET_CAMERA: {
        const std::optional<STEP_5_CAM> cam = STEP_5_CAM::Read(c.tutorial_position_camera_tank_1);
        if (!cam) {
            BadValue("tutorial_position_camera_tank_1");
            break;
        }
        FixedCamPose pose;
        pose.pos = cam->c1_p;
        pose.rot = cam->c1_o;
        pose.fov = cam->c1_v;
        // No time to travel: the camera cuts straight to the new view.
        pose.duration = 0;
        pose.method = EASE_IN_OUT;
        if (camMgr_) camMgr_->SwitchToFixedCam(pose);
        break;
    }
    case TS::STEP_5_ENEMY1_APPEAR:
        // The battle info stays hidden while the player watches enemy 1, and comes back when the
        // search begins.
        Emit(BattleInfoEvent(false, false));
        if (BattleNetworkController* n = Network()) n->SendCSTutorialTankRespawn(1);
        break;
    case TS::STEP_5_ENEMY1_MOVE:
        if (BattleNetworkController* n = Network()) n->SendCSTutorialTankMove(1);
        // The check for this step tests enemy 1 against this rectangle, so it has to be set on
        // entry, before the next tick.
        tutorialGrassRect_ = ConfTileRect("tutorial_position_grass", c.tutorial_position_grass);
        break;
    // Nothing to start: the step only holds the view on the grass for its configured time.
    case TS::STEP_5_ENEMY1_MOVED_TO_GRASS:
        break;
    case TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1:
        Emit(BattleInfoEvent(true, false));
        // Ends the fixed view held since step 5, so that the camera serves the player again for
        // the search.
        if (camMgr_) camMgr_->SwitchToNormalCam();
        EmitGeneral(GGE::HIDE_DARK_CORNER);
        ShowControls({true, true, false, false});
        Title("ID_TUTORIAL_FIND_TARGET_IN_GRASS");
        ShowEnemy1Arrow();
        break;
    case TS::STEP_6_ENEMY1_KILLED:
        TutorialPauseSet();
        break;
    case TS::STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER: {
        eng::Transform* ct = GameCameraTransform();
        const eng::Vector3 cp = ct != nullptr ? ct->position() : eng::Vector3{};
        // Remembered before the tween starts, because STEP_7_CAM_MOVE_BACK needs the place the
        // camera left. As elsewhere, the second component holds the world's z.
        step7CamOriginPos_ = {cp.x, cp.z};
        SquintCamTweenPosWrap pos;
        pos.Pos =
            ConfTileRect("tutorial_position_respawn_tank_2", c.tutorial_position_respawn_tank_2).center();
        // The target is the centre of a tile, whereas the move back gives a position of the camera
        // itself and so passes false.
        pos.TweenCenter = true;
        pos.Duration =
            Duration("tutorial_duration_camera_move_forward", c.tutorial_duration_camera_move_forward);
        pos.TweenMethod = EASE_IN_OUT;
        pos.Enable = true;
        pos.DisableCamAI = true;
        // The camera AI stays off after this tween, so the view rests on the respawn place until
        // the move back turns it on again.
        pos.ReEnableCamAI = false;
        Emit(SquintCamTweenEvent(pos));
        break;
    }
    case TS::STEP_7_ENEMY2_APPEAR:
        if (BattleNetworkController* n = Network()) n->SendCSTutorialTankRespawn(2);
        break;
    case TS::STEP_7_CAM_MOVE_BACK: {
        SquintCamTweenPosWrap pos;
        pos.Pos = step7CamOriginPos_;
        pos.TweenCenter = false;
        pos.Duration = Duration("tutorial_duration_camera_move_back", c.tutorial_duration_camera_move_back);
        pos.TweenMethod = EASE_IN_OUT;
        pos.Enable = true;
        pos.DisableCamAI = true;
        pos.ReEnableCamAI = true;
        Emit(SquintCamTweenEvent(pos));
        break;
    }
    case TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2:
        // Moving and the main skill remain available, but the cursor and the check single out the
        // special skill being taught.
        ShowControls({true, true, true, false});
        ShowCursors(SPECIAL);
        CheckCursors(SPECIAL);
        EmitGeneral(GGE::HIDE_DARK_CORNER);
        Title("ID_TUTORIAL_USING_SKILL_SPECIAL");
        break;
    case TS::STEP_8_ENEMY2_KILlED:
        // Takes away title and controls like the other pauses, but leaves the corners light, since
        // no further lesson follows.
        ShowControls(NONE);
        Emit(BattleTxtUpTitleEvent(false, "", true));
        break;
    case TS::STEP_9_OVER:
        // The step is recorded before the tutorial is marked as finished. Without the controller
        // neither happens, yet the end text and the script event below still close the battle.
        if (TutorialController* t = Tutorial()) {
            t->RecordStep("battle_completed");
            t->FinishTutorial(TutorialModel::FTE_BATTLE, true);
        } else {
            orn::Logger::LogWarning("no TutorialController at the tutorial's end");
        }
        Emit(BattleEndTxtBeginEvent("ID_BATTLE_ENDING_TXT_TUTORIAL_OVER", eng::Color(1, 1, 1, 1), 80));
        EmitScript(Cs2LuaEvent::GAME_BATTLE_QUIT);
        break;
    case TS::None:
        break;
    }
}

// The position is taken now and the arrow is shown when the frame ends. Without an actor there is
// only a warning, and the step goes on without an arrow.
void BattleStage::ShowEnemy1Arrow() {
    eng::Transform* enemy = EnemyTransform(1);
    if (enemy == nullptr) {
        orn::Logger::LogWarning("tutorial enemy 1 has no actor for its arrow");
        return;
    }
    const eng::Vector3 at = enemy->position() + eng::Vector3{0, ARROW_HEIGHT, 0};
    // Weak, because the enemy may be destroyed before the callback runs and a plain pointer would
    // then dangle.
    eng::Weak<eng::Transform> follow(enemy);
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [at, follow] {
        // Gone by the frame's end: the arrow follows nothing.
        Emit(BattleArrowUIShowEvent(at, follow.Get(), {0, ARROW_HEIGHT, 0}));
    }));
}

// Checks the current step's exit condition on each call. The switch looks at the step held on
// entry, so one call leaves at most one step, even when the next has a duration of 0.
void BattleStage::SubState_TutorialState() {
    const auto holder = KVConfTable::Conf();
    const Tutorial_conf& c = Conf(holder);
    const float elapsed = TutorialElapsed();
    // Leaves the step once its configured time has passed. A duration of 0 or less is met at the
    // first check.
    auto after = [&](const char* key, float duration, TS next) {
        if (elapsed >= Duration(key, duration)) SwitchTutorialState(next);
    };
    switch (curTutorialState) {
    case TS::STEP_1_TRAINING_GROUND:
        // With an animation of 4 seconds, this step lasts 2.
        if (elapsed >= StartAnimDuration() * 0.5f) SwitchTutorialState(TS::STEP_2_RESET_CAM);
        break;
    case TS::STEP_2_RESET_CAM:
        after("tutorial_duration_joystick", c.tutorial_duration_joystick, TS::STEP_2_SHOW_ROLLER);
        break;
    case TS::STEP_2_SHOW_ROLLER:
        after("tutorial_duration_circle", c.tutorial_duration_circle, TS::STEP_2_SHOW_CIRCLE);
        break;
    case TS::STEP_2_SHOW_CIRCLE: {
        BattleModel* m = BattleHelper::Model();
        eng::Transform* local = m != nullptr ? ActorTransform(m->LocalPlayerId) : nullptr;
        if (local == nullptr) break;
        const eng::Vector3 p = local->position();
        // Height is ignored: the distance is measured on the ground, with the circle's y standing
        // for z.
        const float dx = p.x - tutorialCirclePos_.x;
        const float dz = p.z - tutorialCirclePos_.y;
        // Shrinking the circle by the car's radius asks for the whole car to be inside: with a
        // circle of 3 and a car of 1, the car's centre must come within 2.
        const float reach = c.tutorial_radius_circle - LocalCarRadius();
        // A circle smaller than the car is never reached.
        if (reach >= 0 && std::sqrt(dx * dx + dz * dz) <= reach)
            SwitchTutorialState(TS::STEP_2_MOVED_TO_CIRCLE);
        break;
    }
    case TS::STEP_2_MOVED_TO_CIRCLE:
        after("tutorial_duration_tank_0_fade_in", c.tutorial_duration_tank_0_fade_in, TS::STEP_3_MOVE_CAM);
        break;
    case TS::STEP_3_MOVE_CAM:
        after("tutorial_duration_camera_zoom_in", c.tutorial_duration_camera_zoom_in,
              TS::STEP_3_ENEMY0_APPEAR);
        break;
    case TS::STEP_3_ENEMY0_APPEAR:
        after("tutorial_duration_tank_0_fade_out", c.tutorial_duration_tank_0_fade_out, TS::STEP_4_SHOW_MAIN);
        break;
    case TS::STEP_4_ENEMY0_KILLED:
        after("tutorial_duration_tank_1_fade_in", c.tutorial_duration_tank_1_fade_in, TS::STEP_5_SET_CAMERA);
        break;
    case TS::STEP_5_SET_CAMERA:
        after("tutorial_duration_prepare_to_respawn", c.tutorial_duration_prepare_to_respawn,
              TS::STEP_5_ENEMY1_APPEAR);
        break;
    case TS::STEP_5_ENEMY1_APPEAR:
        after("tutorial_duration_prepare_to_move", c.tutorial_duration_prepare_to_move,
              TS::STEP_5_ENEMY1_MOVE);
        break;
    case TS::STEP_5_ENEMY1_MOVE: {
        // Waits while enemy 1 has no actor yet.
        eng::Transform* enemy = EnemyTransform(1);
        if (enemy == nullptr) break;
        const eng::Vector3 p = enemy->position();
        // Decided by where the enemy really is rather than by a timer, so the script keeps pace
        // with the server's movement.
        if (tutorialGrassRect_.Contains({p.x, p.z})) SwitchTutorialState(TS::STEP_5_ENEMY1_MOVED_TO_GRASS);
        break;
    }
    case TS::STEP_5_ENEMY1_MOVED_TO_GRASS:
        after("tutorial_duration_tank_1_fade_out", c.tutorial_duration_tank_1_fade_out,
              TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1);
        break;
    case TS::STEP_6_ENEMY1_KILLED:
        after("tutorial_duration_tank_2_fade_in", c.tutorial_duration_tank_2_fade_in,
              TS::STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER);
        break;
    // Uses the duration of the camera's own tween, so enemy 2 is requested as the camera arrives.
    case TS::STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER:
        after("tutorial_duration_camera_move_forward", c.tutorial_duration_camera_move_forward,
              TS::STEP_7_ENEMY2_APPEAR);
        break;
    case TS::STEP_7_ENEMY2_APPEAR:
        after("tutorial_duration_tank_2_fade_out", c.tutorial_duration_tank_2_fade_out,
              TS::STEP_7_CAM_MOVE_BACK);
        break;
    case TS::STEP_7_CAM_MOVE_BACK:
        after("tutorial_duration_camera_move_back", c.tutorial_duration_camera_move_back,
              TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2);
        break;
    case TS::STEP_8_ENEMY2_KILlED:
        after("tutorial_duration_ending", c.tutorial_duration_ending, TS::STEP_9_OVER);
        break;
    // The first three wait for the player to destroy an enemy, however long that takes, and are
    // left through OnTutorialTankDead. STEP_9_OVER is the last step and has no successor.
    case TS::STEP_4_SHOW_MAIN:
    case TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1:
    case TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2:
    case TS::STEP_9_OVER:
    case TS::None:
        break;
    }
}

// Turns the server's report of a destroyed scripted enemy into the matching step. Reports outside
// the tutorial state are ignored, so they cannot start its steps in a normal match.
void BattleStage::OnTutorialTankDead(const orn::Event& e) {
    auto* dead = dynamic_cast<const TutorialTankDeadEvent*>(&e);
    if (dead == nullptr || curState != State::Tutorial) return;
    switch (dead->Index) {
    case 0:
        // Also right when the enemy dies early: a death during STEP_3_ENEMY0_APPEAR skips
        // STEP_4_SHOW_MAIN, and a repeated report finds the step already reached.
        SwitchTutorialState(TS::STEP_4_ENEMY0_KILLED);
        break;
    case 1:
        SwitchTutorialState(TS::STEP_6_ENEMY1_KILLED);
        break;
    case 2:
        SwitchTutorialState(TS::STEP_8_ENEMY2_KILlED);
        break;
    default:
        break; // not a scripted enemy
    }
}

} // namespace skarn
