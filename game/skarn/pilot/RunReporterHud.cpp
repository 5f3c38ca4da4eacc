// The reporter's "check:" facts about the HUD as the player saw it, read from the frames every frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/skills/SkillActorComps.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/BattleSceneHPItem.h"
#include "game/battle/ui/BattleTxtFrameLogic.h"
#include "game/battle/ui/BattleView.h"
#include "game/skarn/pilot/RunReporter.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

struct RunReporter::HudChecks : eng::Tracked {
    ORN_ANIM_EVENT_METHODS(HudChecks, eng::Tracked, (OnEndAnimEnd))

public:
    HudChecks() {
        endAnim = std::make_shared<orn::AnimationEventListener>(this, "OnEndAnimEnd");
        orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                           endAnim);
    }
    ~HudChecks() override {
        orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                             endAnim);
    }
    HudChecks(const HudChecks&) = delete;
    HudChecks& operator=(const HudChecks&) = delete;

    void OnEndAnimEnd() { endAnimEnded = true; }

    std::shared_ptr<orn::AnimationEventListener> endAnim;
    bool endAnimEnded = false;
    bool endAnimNoted = false;
    // The cast button's cool-down: the match time it ran (the clock it counts on, not the wall's), its
    // longest frame, its frames and those with the local ring shown.
    bool inCd = false, cdNoted = false, ringHiddenAfter = true;
    double cdSeconds = 0, cdLongestFrame = 0;
    int cdFrames = 0, ringFrames = 0;
    // Bullets as (id, still in the scene).
    std::vector<std::pair<std::int32_t, bool>> bullets;
    // The dead tank's HP bar while it is dead (-1: not seen).
    std::int32_t deadActor = 0;
    float deadBar = -1;
    bool barNoted = false;
    // Feed items shown now, and the notices as they appeared.
    std::vector<const BattleTxtInfoItem*> shownItems;
    std::vector<std::string> kills, goals;
    // The dark corner in the start animation: frames, those with it shown, and the last frame's.
    int startFrames = 0, cornerFrames = 0;
    bool cornerLast = false, startNoted = false;
    bool boardNoted = false;
    // The end banner's text id once it showed after Over ("" until then).
    std::string banner;
};

namespace {

bool Displayed(const orn::GUIFrame* f) {
    return f != nullptr && f->IsDisplayed();
}

const std::string& TextOf(const eng::Weak<eng::Text>& t) {
    static const std::string none;
    const eng::Text* text = t.Get();
    return text != nullptr ? text->text() : none;
}

// The shown state of a corner frame: displayed, and its animator not in or heading for the hidden state.
bool CornerShown(const orn::GUIFrame* f) {
    if (!Displayed(f) || f->Root() == nullptr) return false;
    const auto* anim = f->Root()->GetComponent<eng::Animator>();
    if (anim == nullptr) return false;
    const std::string& s = anim->currentStateName();
    return s != "hidden" && s != "hide";
}

} // namespace

void RunReporter::PollHudChecks(orn::GameMgr& gm) {
    if (!hudChecks_) hudChecks_ = std::make_shared<HudChecks>();
    HudChecks& h = *hudChecks_;
    BattleView* v = view_.Get(gm);
    auto* stage = gm.SceneMgr().GetStage<BattleStage>();
    if (v == nullptr || stage == nullptr) return;
    const BattleStage::NormalState phase = stage->CurNormalState();

    if (phase == BattleStage::NormalState::StartAnimation) {
        const bool shown = CornerShown(v->DarkCornerFrame());
        ++h.startFrames;
        h.cornerFrames += shown;
        h.cornerLast = shown;
    } else if (h.startFrames > 0 && !h.startNoted) {
        h.startNoted = true;
        Verdict("dark corner in StartAnimation shown " + std::string(h.cornerFrames > 0 ? "yes" : "no") +
                    ", on its last frame " + (h.cornerLast ? "yes" : "no"),
                h.cornerFrames > 0 && h.cornerLast, "yes, yes");
    }

    // The cast button's cool-down, and the local tank's overhead ring meanwhile.
    const BattleInputFrameSkillItem* item = nullptr;
    if (BattleInputFrameLogic* input = v->InputFrameLogic(); input != nullptr && hudCasts_ > 0)
        for (const auto& i : input->SkillItems())
            if (i->SkillId() == hudSkill_) item = i.get();
    const PlayerCompInfoItem* local = nullptr;
    if (BattleInfoLogic* info = v->PlayerInfosLogic())
        for (const auto& p : info->PlayerItems())
            if (p->IsLocalPlayer()) local = p.get();
    const eng::Transform* ring = local != nullptr ? local->CdRoot() : nullptr;
    const bool ringShown = ring != nullptr && ring->sceneObject()->activeInHierarchy();
    if (item != nullptr && !h.cdNoted) {
        // The frame's delta on the match clock, as the button counts its cool-down; a loaded machine
        // stretches the wall time the same frames take.
        const MatchClock* clock = stage->Clock();
        const double delta = clock != nullptr ? clock->DeltaTime() : eng::Time::deltaTime();
        if (item->Incd() || h.inCd) h.cdLongestFrame = std::max(h.cdLongestFrame, delta);
        if (item->Incd()) {
            if (h.inCd) h.cdSeconds += delta;
            h.inCd = true;
            ++h.cdFrames;
            h.ringFrames += ringShown;
        } else if (h.inCd) {
            h.inCd = false;
            h.cdNoted = true;
            h.cdSeconds += delta;
            h.ringHiddenAfter = !ringShown;
            char buf[192];
            std::snprintf(buf, sizeof buf,
                          "skill %d cool-down ran %.2f s of %.1f s in frames of at most %.2f s, overhead ring %d "
                          "of %d frames, %s after",
                          hudSkill_, h.cdSeconds, static_cast<double>(item->CoolDown()), h.cdLongestFrame,
                          h.ringFrames, h.cdFrames, h.ringHiddenAfter ? "hidden" : "shown");
            // Frames are whole: the count passes the cool-down within one frame of it, either side as the cast
            // came before or after the button's update in its frame.
            const bool ran =
                std::fabs(h.cdSeconds - static_cast<double>(item->CoolDown())) <= h.cdLongestFrame + 1e-3;
            Verdict(buf, ran && h.cdFrames > 0 && h.ringFrames == h.cdFrames && h.ringHiddenAfter,
                    "the whole cool-down, the ring every frame, hidden after");
        }
    }

    // The client-flown bullets: each seen once, then gone.
    for (auto& b : h.bullets)
        b.second = false;
    for (orn::Actor* a : gm.SceneMgr().GetActorsByType("skill_actor")) {
        if (a->CompMgr().GetComp<MachineGunBulletComp>() == nullptr) continue;
        const auto id = static_cast<std::int32_t>(std::strtol(a->ID().c_str(), nullptr, 10));
        auto it =
            std::find_if(h.bullets.begin(), h.bullets.end(), [id](const auto& b) { return b.first == id; });
        if (it == h.bullets.end())
            h.bullets.emplace_back(id, true);
        else
            it->second = true;
    }

    // The dead tank's HP bar, as long as it is dead.
    if (h.deadActor == 0)
        for (const auto& [id, dead] : deadTanks_)
            if (dead) h.deadActor = id;
    if (h.deadActor != 0 && !h.barNoted) {
        const bool stillDead = std::any_of(deadTanks_.begin(), deadTanks_.end(), [&h](const auto& d) {
            return d.first == h.deadActor && d.second;
        });
        const BattleSceneHPItem* bar = nullptr;
        if (BattleInfoLogic* info = v->PlayerInfosLogic())
            for (const auto& p : info->PlayerItems())
                if (const BattlePlayerData* d = p->PlayerData(); d != nullptr && d->actorId == h.deadActor)
                    bar = p->HpItem();
        // The lowest fill seen while dead: in the respawn's frame the bar may refill before the tank's state
        // says alive, which is not what the dead tank showed.
        if (stillDead && bar != nullptr && bar->Front() != nullptr) {
            const float fill = bar->Front()->fillAmount;
            h.deadBar = h.deadBar < 0 ? fill : std::min(h.deadBar, fill);
        }
        if (!stillDead) {
            h.barNoted = true;
            char buf[96];
            std::snprintf(buf, sizeof buf, "actor %d hp bar while dead %.2f", h.deadActor,
                          static_cast<double>(h.deadBar));
            Verdict(buf, std::fabs(h.deadBar) < 0.005f, "0.00");
        }
    }

    // Feed notices as they come on screen.
    if (BattleTxtFrameLogic* txt = v->BattleTxtLogic()) {
        std::vector<const BattleTxtInfoItem*> now;
        for (const auto& i : txt->Queue()) {
            if (!i->Active()) continue;
            now.push_back(i.get());
            if (std::find(h.shownItems.begin(), h.shownItems.end(), i.get()) != h.shownItems.end()) continue;
            if (const auto* k = dynamic_cast<const BattleTxtKillInfoItem*>(i.get()))
                h.kills.push_back(TextOf(k->txtKiller) + " > " + TextOf(k->txtDead));
            else if (const auto* g = dynamic_cast<const BattleTxtGoalInfoItem*>(i.get())) {
                const orn::LocalizationText* what = g->txtInfo.Get();
                h.goals.push_back(
                    TextOf(g->txtGoaler) + " " +
                    (what != nullptr && what->LocalizationID() ? *what->LocalizationID() : "?"));
            }
        }
        h.shownItems = std::move(now);
    }

    // The ball board's units at Over, by camp (the board's sides are the local camp's and the other's).
    if (phase == BattleStage::NormalState::Over && !h.boardNoted) {
        h.boardNoted = true;
        const orn::GUIFrame* board = v->BallScoreBoardFrame();
        const eng::SceneObject* root = board != nullptr ? board->Root() : nullptr;
        auto units = [root](const char* side) {
            const eng::Transform* t =
                root != nullptr
                    ? root->transform()->Find(std::string("con/con_camp_") + side + "/con_units/txt_num")
                    : nullptr;
            const auto* text = t != nullptr ? t->sceneObject()->GetComponent<eng::Text>() : nullptr;
            return text != nullptr ? text->text() : std::string("?");
        };
        const bool localA = localCamp_ == 1;
        Check("at Over ball board units camp A " + units(localA ? "alliance" : "enemy") + ", camp B " +
              units(localA ? "enemy" : "alliance"));
    }

    // The end banner on the count-down frame, once it shows after Over.
    if (overNoted_ && h.banner.empty()) {
        const orn::GUIFrame* f = v->CountdownFrame();
        const eng::SceneObject* root = Displayed(f) ? f->Root() : nullptr;
        const auto* hp = root != nullptr ? root->GetComponent<BattleCountDownLogicHangingPoint>() : nullptr;
        const eng::Transform* end = hp != nullptr ? hp->EndAnimRoot.Get() : nullptr;
        if (end != nullptr && end->sceneObject()->activeInHierarchy()) {
            const eng::Transform* t = hp->TxtEndContent.Get();
            const auto* loc =
                t != nullptr ? t->sceneObject()->GetComponent<orn::LocalizationText>() : nullptr;
            h.banner = loc != nullptr && loc->LocalizationID() ? *loc->LocalizationID() : "?";
        }
    }

    // The end: the playing HUD (red corner, input, info, board) is closed once the end animation is over.
    if (h.endAnimEnded && !h.endAnimNoted) {
        h.endAnimNoted = true;
        const std::string closed = !Displayed(v->RedCornerFrame()) && !Displayed(v->InputFrame()) &&
                                           !Displayed(v->BattleInfosFrame()) &&
                                           !Displayed(v->BallScoreBoardFrame())
                                       ? "yes"
                                       : "no";
        Verdict("at the end animation's end playing hud closed " + closed + ", end banner " +
                    (h.banner.empty() ? std::string("not shown") : h.banner + " shown"),
                closed == "yes" && !h.banner.empty(), "closed, a banner shown");
    }
}

void RunReporter::NoteHudChecksAtResult() {
    if (!hudChecks_) return;
    HudChecks& h = *hudChecks_;
    for (const std::string& k : h.kills)
        Check("kill notice " + k);
    for (const std::string& g : h.goals)
        Check("goal notice " + g);
    std::string flown, ended;
    for (const auto& [id, alive] : h.bullets) {
        flown += (flown.empty() ? "" : ",") + std::to_string(id);
        if (!alive) ended += (ended.empty() ? "" : ",") + std::to_string(id);
    }
    const std::string bullets = "bullets flown " + (flown.empty() ? std::string("none") : flown) + ", ended " +
                                (ended.empty() ? std::string("none") : ended);
    // A resync's snapshot may hand over a flight whose end the world sends later or never: only a match
    // played in one connection knows every flight's end.
    if (!resynced_)
        Verdict(bullets, flown == ended, "every flown bullet ended");
    else
        Check(bullets);
    Verdict(std::string("result state after the end animation's end ") + (h.endAnimEnded ? "yes" : "no"),
            h.endAnimEnded, "yes");
}

} // namespace skarn
