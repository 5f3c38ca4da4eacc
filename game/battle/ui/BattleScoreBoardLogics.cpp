/*
 * Fills the score boards from the battle model. When a board's root loads, the base class makes
 * the clock and calls the mode's BindRoot, which finds the widgets and, on the text boards, draws
 * the scores at once. Later UpdateScore calls read the local camp and the model again instead of
 * keeping a copy. The base board has no score text: its two bars follow hit-point events by
 * themselves until OnDestroy releases them.
 */
#include "game/battle/ui/BattleScoreBoardLogics.h"

#include <string>

#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/BattleSceneHPItem.h"
#include "game/battle/ui/ScoreBoardTimeItem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

// Null when the path is missing; callers pass that on or test it.
eng::SceneObject* ObjAt(eng::SceneObject& root, const char* path) {
    eng::Transform* t = root.transform()->Find(path);
    return t != nullptr ? t->sceneObject() : nullptr;
}

void Show(eng::Text* t, std::int32_t v) {
    if (t != nullptr) t->SetText(std::to_string(v));
}

} // namespace

// Defaulted here because the header only forward-declares ScoreBoardTimeItem, and destroying a
// unique_ptr needs the complete type.
ScoreBoardLogicBase::ScoreBoardLogicBase() = default;
ScoreBoardLogicBase::~ScoreBoardLogicBase() = default;

eng::SceneObject* ScoreBoardLogicBase::Root() const {
    orn::GUIFrame* f = Owner();
    return f != nullptr ? f->Root() : nullptr;
}

void ScoreBoardLogicBase::OnRootLoaded(const std::string&, std::int32_t) {
    eng::SceneObject* root = Root();
    // The error code is not looked at; a missing root is what marks a failed load, and then
    // neither the clock nor the widgets are made.
    if (root == nullptr) return;
    timeItem = std::make_unique<ScoreBoardTimeItem>(ObjAt(*root, "con/main_board"));
    BindRoot(*root);
}

void ScoreBoardLogicBase::OnDestroy() {
    if (timeItem) timeItem->Release();
}

void ScoreBoardLogicBase::Update() {
    if (timeItem) timeItem->UpdateTimeboard();
}

std::int32_t ScoreBoardLogicBase::LocalCamp() {
    BattleModel* m = BattleHelper::Model();
    // A model that exists but is not ready also gives 0.
    return m != nullptr && m->IsReady() ? m->LocalPlayerData().camp : 0;
}

eng::Text* ScoreBoardLogicBase::TextAt(eng::SceneObject& root, const char* path) {
    eng::SceneObject* o = ObjAt(root, path);
    return o != nullptr ? o->GetComponent<eng::Text>() : nullptr;
}

void CampScoreBoardLogic::BindRoot(eng::SceneObject& root) {
    txtScoreCampLeft = TextAt(root, "con/camp_alliance_board/txt_score");
    txtScoreCampRight = TextAt(root, "con/camp_enemy_board/txt_score");
    // Draws the current scores now, so the board does not wait for the first score event.
    UpdateScore();
}

void CampScoreBoardLogic::UpdateScore() {
    if (Root() == nullptr) return;
    const std::int32_t k = LocalCamp();
    Show(txtScoreCampLeft.Get(), ScoreOf(k));
    // 3 - k swaps camps 1 and 2: a local player in camp 2 sees camp 2 on the left and camp 1 on
    // the right.
    Show(txtScoreCampRight.Get(), ScoreOf(3 - k));
}

void CampScoreBoardLogic::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent&) {
    // The local camp may have become known since the last draw, so both sides are drawn again.
    UpdateScore();
}

std::int32_t TurfCompScoreBoardLogic::ScoreOf(std::int32_t camp) const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->GetTurfScoreByCamp(camp) : 0;
}

std::int32_t GemCompScoreBoardLogic::ScoreOf(std::int32_t camp) const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->GetGemScoreByCamp(camp) : 0;
}

void BallCompScoreBoardLogic::BindRoot(eng::SceneObject& root) {
    txtCampAllianceTens = TextAt(root, "con/con_camp_alliance/con_tens/txt_num");
    txtCampAllianceUnits = TextAt(root, "con/con_camp_alliance/con_units/txt_num");
    txtCampEnemyTens = TextAt(root, "con/con_camp_enemy/con_tens/txt_num");
    txtCampEnemyUnits = TextAt(root, "con/con_camp_enemy/con_units/txt_num");
    UpdateScore();
}

void BallCompScoreBoardLogic::SetScore(std::int32_t score, eng::Text* tens, eng::Text* units) {
    std::int32_t t = score / 10;
    std::int32_t u = score % 10;
    // Division truncates toward zero, so a negative score needs a step down to the floor: -3 gives
    // 0 and -3, then -1 and 7. A score of 37 gives 3 and 7, and 123 gives 12 and 3, as the tens
    // are not cut to one digit.
    if (u < 0) {
        u += 10;
        --t;
    }
    Show(tens, t);
    Show(units, u);
}

void BallCompScoreBoardLogic::UpdateScore() {
    if (Root() == nullptr) return;
    BattleModel* m = BattleHelper::Model();
    // Without a model the digits stay as they are, whereas the turf and gem boards show 0.
    if (m == nullptr) return;
    const std::int32_t c = LocalCamp();
    SetScore(m->GetBallScoreByCamp(c), txtCampAllianceTens.Get(), txtCampAllianceUnits.Get());
    SetScore(m->GetBallScoreByCamp(3 - c), txtCampEnemyTens.Get(), txtCampEnemyUnits.Get());
}

void BallCompScoreBoardLogic::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent&) {
    UpdateScore();
}

BaseCompScoreBoardLogic::BaseCompScoreBoardLogic() = default;
BaseCompScoreBoardLogic::~BaseCompScoreBoardLogic() = default;

void BaseCompScoreBoardLogic::BindRoot(eng::SceneObject& root) {
    // Read once: each bar keeps its camp as its event filter, while the text boards read the camp
    // at every update.
    const std::int32_t c = LocalCamp();
    itemCampAlliance = std::make_unique<BaseHPBarItem>(ObjAt(root, "con/camp_alliance_board/base_hp_bar"), c);
    itemCampEnemy = std::make_unique<BaseHPBarItem>(ObjAt(root, "con/camp_enemy_board/base_hp_bar"), 3 - c);
}

void BaseCompScoreBoardLogic::OnDestroy() {
    ScoreBoardLogicBase::OnDestroy();
    // Release is needed besides the reset, because a bar's destructor only unregisters and leaves
    // its scene object alive. The pointers are null if the root never loaded.
    if (itemCampEnemy) itemCampEnemy->Release();
    if (itemCampAlliance) itemCampAlliance->Release();
    itemCampEnemy.reset();
    itemCampAlliance.reset();
}

} // namespace skarn
