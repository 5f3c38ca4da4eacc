#include "game/battle/ui/BattleView.h"

#include <any>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/ui/BattleArrowFrameLogic.h"
#include "game/battle/ui/BattleCornerFrameLogics.h"
#include "game/battle/ui/BattleCountdownFrameLogic.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleRoller.h"
#include "game/battle/ui/BattleScoreBoardLogics.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/battle/ui/BattleTxtFrameLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {

struct FrameSpec {
    const char* id;
    const char* layer;
    bool open;
    std::shared_ptr<orn::GUIFrameLogic> (*make)();
};

template <class L> std::shared_ptr<orn::GUIFrameLogic> Make() {
    return std::make_shared<L>();
}

constexpr FrameSpec kSpecs[] = {
    {BattleInputFrameLogic::RES_ID, "ui_game_core", false, &Make<BattleInputFrameLogic>},
    {BattleInfoLogic::RES_ID, "ui_scene", false, &Make<BattleInfoLogic>},
    {BattleCountdownFrameLogic::RES_ID, "ui_game_core", false, &Make<BattleCountdownFrameLogic>},
    {BallCompScoreBoardLogic::RES_ID, "ui_game_core", false, &Make<BallCompScoreBoardLogic>},
    {BaseCompScoreBoardLogic::RES_ID, "ui_game_core", false, &Make<BaseCompScoreBoardLogic>},
    {GemCompScoreBoardLogic::RES_ID, "ui_game_core", false, &Make<GemCompScoreBoardLogic>},
    {TurfCompScoreBoardLogic::RES_ID, "ui_game_core", false, &Make<TurfCompScoreBoardLogic>},
    {BattleDarkCornerFrameLogic::RES_ID, "ui_scene", true, &Make<BattleDarkCornerFrameLogic>},
    {BattleRedCornerFrameLogic::RES_ID, "ui_scene", true, &Make<BattleRedCornerFrameLogic>},
    {BattleTxtFrameLogic::RES_ID, "ui_foreground", true, &Make<BattleTxtFrameLogic>},
    {BattleView::ARROW, "ui_scene", false, &Make<BattleArrowFrameLogic>},
    {BattleView::BALL_ARROW, "ui_scene", false, &Make<BattleArrowFrameLogic>},
};

const FrameSpec* SpecOf(std::string_view id) {
    for (const FrameSpec& s : kSpecs)
        if (id == s.id) return &s;
    return nullptr;
}

std::int32_t LocalPlayer() {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->LocalPlayerId : BattleModel::NONE;
}

orn::GUIFrame* FrameOf(std::string_view id) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm != nullptr ? fm->GetFrame(id) : nullptr;
}

} // namespace

const std::vector<std::string>& BattleView::FRAME_ID_LIST() {
    static const std::vector<std::string> ids = {BattleInputFrameLogic::RES_ID,
                                                 BattleInfoLogic::RES_ID,
                                                 BattleCountdownFrameLogic::RES_ID,
                                                 BattleDarkCornerFrameLogic::RES_ID,
                                                 BattleRedCornerFrameLogic::RES_ID,
                                                 BattleTxtFrameLogic::RES_ID,
                                                 ARROW,
                                                 BALL_ARROW};
    return ids;
}

std::string BattleView::ScoreBoardOf(std::string_view mode) {
    if (mode == "game_mode_football") return BallCompScoreBoardLogic::RES_ID;
    if (mode == "game_mode_base") return BaseCompScoreBoardLogic::RES_ID;
    if (mode == "game_mode_gem") return GemCompScoreBoardLogic::RES_ID;
    if (mode == "game_mode_turf") return TurfCompScoreBoardLogic::RES_ID;
    return {};
}

std::vector<std::string> BattleView::FrameList() const {
    std::vector<std::string> ids = FRAME_ID_LIST();
    if (std::string board = ScoreBoardOf(BattleHelper::GetGameMode()); !board.empty()) ids.push_back(board);
    return ids;
}

// The game-bus handlers, in registration order.
const std::vector<std::pair<std::string_view, BattleView::Handler>>& BattleView::Handlers() {
    using G = orn::GameGeneralEvents;
    static const std::vector<std::pair<std::string_view, Handler>> h = {
        {G::MATCH_START, &BattleView::OnNothing},
        {G::MATCH_LATE_START, &BattleView::OnNothing},
        {BattleEndTxtBeginEvent::NAME, &BattleView::OnClosePlaying},
        {EndCastSkillEvent::NAME, &BattleView::OnEndCastSkill},
        {StopSkillEvent::NAME, &BattleView::OnStopSkill},
        {G::OPEN_BATTLE_GUI_FRAMES, &BattleView::OnOpenPlaying},
        {StartFreezeEvent::NAME, &BattleView::OnStartFreeze},
        {StopFreezeEvent::NAME, &BattleView::OnStopFreeze},
        {G::SHOW_INPUT_MOVE_AND_SKILL, &BattleView::OnShowInput},
        {G::HIDE_INPUT_MOVE_AND_SKILL, &BattleView::OnHideInput},
        {BallGoalEvent::NAME, &BattleView::OnBallGoal},
        {ActorPickGemEvent::NAME, &BattleView::OnGemScore},
        {ActorDropGemEvent::NAME, &BattleView::OnGemScore},
        {G::TURF_SCORE_CHANGE, &BattleView::OnTurfScore},
        {BaseDestroyEvent::NAME, &BattleView::OnClosePlaying},
        {G::SHOW_DARK_CORNER, &BattleView::OnShowDarkCorner},
        {G::HIDE_DARK_CORNER, &BattleView::OnHideDarkCorner},
        {G::SHOW_RED_CORNER, &BattleView::OnShowRedCorner},
        {G::HIDE_RED_CORNER, &BattleView::OnHideRedCorner},
        {G::BATTLE_TUTORIAL_END, &BattleView::OnClosePlaying},
        {G::BATTLE_ARROW_UI_CLOSE, &BattleView::OnArrowClose},
        {G::BATTLE_ARROW_UI_FADE_OUT, &BattleView::OnArrowFadeOut},
        {G::BATTLE_BALL_ARROW_UI_CLOSE, &BattleView::OnBallArrowClose},
        {G::BATTLE_BALL_ARROW_UI_FADE_OUT, &BattleView::OnBallArrowFadeOut},
        {BattleArrowUIShowEvent::NAME, &BattleView::OnArrowShow},
        {BattleBallArrowUIShowEvent::NAME, &BattleView::OnBallArrowShow},
    };
    return h;
}

BattleView::BattleView() : handlers_(&seams::GameBus) {}

BattleView::~BattleView() {
    Unregister();
}

void BattleView::RegisterTemplates() {
    BattleTemplates::Register();
}

void BattleView::OnStart() {
    isReady = false;
    RegisterTemplates();
    Unregister();
    handlers_.RegisterMethods(this, Handlers());
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    for (const std::string& id : FrameList()) {
        const FrameSpec* s = SpecOf(id);
        if (s == nullptr) continue;
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = s->id;
        info->Layer = fm->GetGUIFrameLayer(s->layer);
        info->Logic = s->make();
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        if (s->open)
            fm->Open(info);
        else
            fm->Load(info);
    }
}

void BattleView::Unregister() {
    handlers_.Unregister();
}

void BattleView::OnDestroy() {
    Unregister();
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->GCFrames();
    isReady = false;
}

float BattleView::LoadingPercent() const {
    const std::vector<std::string> ids = FrameList();
    int loaded = 0;
    for (const std::string& id : ids) {
        orn::GUIFrame* f = FrameOf(id);
        if (f != nullptr && f->IsRootLoaded()) ++loaded;
    }
    return LOADING_WEIGHT * static_cast<float>(loaded) / static_cast<float>(ids.size());
}

bool BattleView::IsReady() {
    if (isReady) return true;
    for (const std::string& id : FrameList()) {
        orn::GUIFrame* f = FrameOf(id);
        if (f == nullptr || !f->IsRootLoaded()) return false;
    }
    isReady = true;
    return true;
}

void BattleView::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action,
                                    const MoveParamFn& addParam) {
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->CaptureInputAction(action, addParam);
}

void BattleView::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) {
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->OnMatchInfoFetchedEvent(e);
    const std::string mode = BattleHelper::GetGameMode();
    if (mode == "game_mode_football") {
        if (BallCompScoreBoardLogic* b = BallScoreBoardLogic()) b->OnMatchInfoFetchedEvent(e);
    } else if (mode == "game_mode_gem") {
        if (GemCompScoreBoardLogic* g = GemScoreBoardLogic()) g->OnMatchInfoFetchedEvent(e);
    }
}

BattleRoller* BattleView::MoveRoller() const {
    BattleInputFrameLogic* l = InputFrameLogic();
    return l != nullptr ? l->MoveRoller() : nullptr;
}

void BattleView::WatchFirstMove(std::function<void()> fn) {
    BattleRoller* roller = MoveRoller();
    if (roller == nullptr) return;
    roller->FirstMoveFn.Add(std::move(fn));
    roller->CheckFirstMove = true;
}

void BattleView::CloseBattleFrameLogics() {
    if (orn::EventMgr* bus = seams::GameBus())
        bus->EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER), false));
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    std::vector<std::string> ids = {BattleRedCornerFrameLogic::RES_ID, BattleInputFrameLogic::RES_ID,
                                    BattleInfoLogic::RES_ID};
    if (std::string board = ScoreBoardOf(BattleHelper::GetGameMode()); !board.empty()) ids.push_back(board);
    // A frame already closed stays as it is (no warning); one still closing gets the manager's warning.
    for (const std::string& id : ids) {
        orn::GUIFrame* f = fm->GetFrame(id);
        if (f != nullptr && f->IsDisplayed()) fm->Close(id, nullptr, true);
    }
}

// --- accessors

template <class L> L* BattleView::LogicOf(const char* id) const {
    orn::GUIFrame* f = FrameOf(id);
    return f != nullptr ? dynamic_cast<L*>(f->Logic()) : nullptr;
}

orn::GUIFrame* BattleView::InputFrame() const {
    return FrameOf(BattleInputFrameLogic::RES_ID);
}
orn::GUIFrame* BattleView::BattleInfosFrame() const {
    return FrameOf(BattleInfoLogic::RES_ID);
}
orn::GUIFrame* BattleView::CountdownFrame() const {
    return FrameOf(BattleCountdownFrameLogic::RES_ID);
}
orn::GUIFrame* BattleView::BallScoreBoardFrame() const {
    return FrameOf(BallCompScoreBoardLogic::RES_ID);
}
orn::GUIFrame* BattleView::BaseScoreBoardFrame() const {
    return FrameOf(BaseCompScoreBoardLogic::RES_ID);
}
orn::GUIFrame* BattleView::GemScoreBoardFrame() const {
    return FrameOf(GemCompScoreBoardLogic::RES_ID);
}
orn::GUIFrame* BattleView::TurfScoreBoardFrame() const {
    return FrameOf(TurfCompScoreBoardLogic::RES_ID);
}
orn::GUIFrame* BattleView::DarkCornerFrame() const {
    return FrameOf(BattleDarkCornerFrameLogic::RES_ID);
}
orn::GUIFrame* BattleView::RedCornerFrame() const {
    return FrameOf(BattleRedCornerFrameLogic::RES_ID);
}
orn::GUIFrame* BattleView::BattleTxtFrame() const {
    return FrameOf(BattleTxtFrameLogic::RES_ID);
}
orn::GUIFrame* BattleView::ArrowFrame() const {
    return FrameOf(ARROW);
}
orn::GUIFrame* BattleView::BallArrowFrame() const {
    return FrameOf(BALL_ARROW);
}

BattleInputFrameLogic* BattleView::InputFrameLogic() const {
    return LogicOf<BattleInputFrameLogic>(BattleInputFrameLogic::RES_ID);
}
BattleInfoLogic* BattleView::PlayerInfosLogic() const {
    return LogicOf<BattleInfoLogic>(BattleInfoLogic::RES_ID);
}
BattleCountdownFrameLogic* BattleView::CountdownLogic() const {
    return LogicOf<BattleCountdownFrameLogic>(BattleCountdownFrameLogic::RES_ID);
}
BallCompScoreBoardLogic* BattleView::BallScoreBoardLogic() const {
    return LogicOf<BallCompScoreBoardLogic>(BallCompScoreBoardLogic::RES_ID);
}
BaseCompScoreBoardLogic* BattleView::BaseScoreBoardLogic() const {
    return LogicOf<BaseCompScoreBoardLogic>(BaseCompScoreBoardLogic::RES_ID);
}
GemCompScoreBoardLogic* BattleView::GemScoreBoardLogic() const {
    return LogicOf<GemCompScoreBoardLogic>(GemCompScoreBoardLogic::RES_ID);
}
TurfCompScoreBoardLogic* BattleView::TurfScoreBoardLogic() const {
    return LogicOf<TurfCompScoreBoardLogic>(TurfCompScoreBoardLogic::RES_ID);
}
BattleDarkCornerFrameLogic* BattleView::DarkCornerLogic() const {
    return LogicOf<BattleDarkCornerFrameLogic>(BattleDarkCornerFrameLogic::RES_ID);
}
BattleRedCornerFrameLogic* BattleView::RedCornerLogic() const {
    return LogicOf<BattleRedCornerFrameLogic>(BattleRedCornerFrameLogic::RES_ID);
}
BattleTxtFrameLogic* BattleView::BattleTxtLogic() const {
    return LogicOf<BattleTxtFrameLogic>(BattleTxtFrameLogic::RES_ID);
}
BattleArrowFrameLogic* BattleView::ArrowLogic() const {
    return LogicOf<BattleArrowFrameLogic>(ARROW);
}
BattleArrowFrameLogic* BattleView::BallArrowLogic() const {
    return LogicOf<BattleArrowFrameLogic>(BALL_ARROW);
}

// --- handlers

void BattleView::OnEndCastSkill(const orn::Event& e) {
    const auto* ev = dynamic_cast<const EndCastSkillEvent*>(&e);
    if (ev == nullptr || ev->CastData == nullptr || ev->CastData->Data.CasterId != LocalPlayer()) return;
    if (BattleInputFrameLogic* l = InputFrameLogic())
        l->OnLocalPlayerEndCastSkill(ev->CastData->Data.SkillId);
}

void BattleView::OnStopSkill(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StopSkillEvent*>(&e);
    if (ev == nullptr || ev->actorId != LocalPlayer()) return;
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->OnLocalPlayerStopSkill(ev->skillId);
}

void BattleView::OnOpenPlaying(const orn::Event&) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    fm->Open(std::string_view(BattleInputFrameLogic::RES_ID));
    fm->Open(std::string_view(BattleInfoLogic::RES_ID));
    if (std::string board = ScoreBoardOf(BattleHelper::GetGameMode()); !board.empty()) fm->Open(board);
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->Unlock();
}

void BattleView::OnStartFreeze(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StartFreezeEvent*>(&e);
    if (ev == nullptr || ev->message.ActorId != LocalPlayer()) return;
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->Lock();
}

void BattleView::OnStopFreeze(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StopFreezeEvent*>(&e);
    if (ev == nullptr || ev->message.ActorId != LocalPlayer()) return;
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->Unlock();
}

void BattleView::OnShowInput(const orn::Event&) {
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->SetRollerAndSkillItemsVisible(true);
}

void BattleView::OnHideInput(const orn::Event&) {
    if (BattleInputFrameLogic* l = InputFrameLogic()) l->SetRollerAndSkillItemsVisible(false);
}

void BattleView::OnBallGoal(const orn::Event&) {
    if (BallCompScoreBoardLogic* b = BallScoreBoardLogic()) b->UpdateScore();
}

void BattleView::OnGemScore(const orn::Event&) {
    if (GemCompScoreBoardLogic* g = GemScoreBoardLogic()) g->UpdateScore();
}

void BattleView::OnTurfScore(const orn::Event&) {
    if (TurfCompScoreBoardLogic* t = TurfScoreBoardLogic()) t->UpdateScore();
}

void BattleView::OnShowDarkCorner(const orn::Event& e) {
    const auto* ev = dynamic_cast<const orn::GeneralEvent*>(&e);
    const bool* instant = ev != nullptr ? std::any_cast<bool>(&ev->body) : nullptr;
    if (BattleDarkCornerFrameLogic* d = DarkCornerLogic()) d->ShowDarkCorner(instant != nullptr && *instant);
}

void BattleView::OnHideDarkCorner(const orn::Event&) {
    if (BattleDarkCornerFrameLogic* d = DarkCornerLogic()) d->HideDarkCorner();
}

void BattleView::OnShowRedCorner(const orn::Event&) {
    if (BattleRedCornerFrameLogic* r = RedCornerLogic()) r->ShowRedCorner();
}

void BattleView::OnHideRedCorner(const orn::Event&) {
    if (BattleRedCornerFrameLogic* r = RedCornerLogic()) r->HideRedCorner();
}

void BattleView::CloseArrowIfReady(const char* id) {
    orn::GUIFrame* f = FrameOf(id);
    if (f == nullptr || f->State() != orn::GUIFrame::FrameState::Ready) return;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
}

void BattleView::OnArrowClose(const orn::Event&) {
    CloseArrowIfReady(ARROW);
}
void BattleView::OnBallArrowClose(const orn::Event&) {
    CloseArrowIfReady(BALL_ARROW);
}

void BattleView::OnArrowFadeOut(const orn::Event&) {
    if (BattleArrowFrameLogic* a = ArrowLogic()) a->FadeOut();
}

void BattleView::OnBallArrowFadeOut(const orn::Event&) {
    if (BattleArrowFrameLogic* a = BallArrowLogic()) a->FadeOut();
}

void BattleView::OnArrowShow(const orn::Event& e) {
    ShowArrow(ARROW, e);
}
void BattleView::OnBallArrowShow(const orn::Event& e) {
    ShowArrow(BALL_ARROW, e);
}

void BattleView::ShowArrow(const char* id, const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleArrowUIShowEvent*>(&e);
    orn::GUIFrame* f = FrameOf(id);
    if (ev == nullptr || f == nullptr) return;
    if (eng::SceneObject* root = f->Root())
        if (auto s = BattleArrowFrameLogic::ScreenPoint(ev->WorldPos))
            root->transform()->SetPosition({s->x, s->y, 0});
    if (auto* logic = dynamic_cast<BattleArrowFrameLogic*>(f->Logic())) {
        logic->FollowTarget = ev->FollowTarget;
        logic->FollowOffset = ev->FollowOffset;
    }
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(f->FrameInfo());
}

} // namespace skarn
