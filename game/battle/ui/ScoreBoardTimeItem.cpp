/*
 * Shows the match time as minutes and seconds and marks its last seconds with a blink and an
 * event. The constructor looks up the widgets, the plain UpdateTimeboard reads the time and clock
 * step from the battle stage, and the overload does the drawing and counting. Two counters add up
 * the clock steps between calls, so the pace follows match time and not the number of calls.
 */
#include "game/battle/ui/ScoreBoardTimeItem.h"

#include <cmath>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/ui/HudNumbers.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

template <class T> T* Find(eng::SceneObject* o, const char* path) {
    eng::Transform* t = o != nullptr ? o->transform()->Find(path) : nullptr;
    return t != nullptr ? t->sceneObject()->GetComponent<T>() : nullptr;
}

} // namespace

ScoreBoardTimeItem::ScoreBoardTimeItem(eng::SceneObject* r) : root(r) {
    normalM = Find<eng::Text>(r, "time_board/m");
    normalS = Find<eng::Text>(r, "time_board/s");
    animator = Find<eng::Animator>(r, "time_board");
}

// 7 and above give the first colour, 6 to 4 the second, and 3 and below the last.
const char* ScoreBoardTimeItem::ColorOf(std::int32_t second) {
    if (second >= 7) return COLOR_0981;
    if (second >= 4) return COLOR_654;
    return COLOR_321;
}

void ScoreBoardTimeItem::UpdateTimeboard() {
    IBattleStage* stage = BattleHelper::Stage();
    if (stage == nullptr) return;
    MatchClock* clock = stage->Clock();
    UpdateTimeboard(stage->ShowTime(), clock != nullptr ? clock->DeltaTime() : 0.0f);
}

void ScoreBoardTimeItem::UpdateTimeboard(float showTime, float delta) {
    if (root.Get() == nullptr) return;
    // A negative or non-finite time shows as 00 and 00. A time of 75.9 gives minute 1 and second
    // 15, as both parts are rounded down.
    const double t = std::isfinite(showTime) && showTime > 0 ? static_cast<double>(showTime) : 0.0;
    const std::int32_t m = orn::SaturateCast<std::int32_t>(std::floor(t / 60.0));
    const std::int32_t s = orn::SaturateCast<std::int32_t>(std::floor(std::fmod(t, 60.0)));
    if (eng::Text* txt = normalM.Get()) txt->SetText(hud::TwoDigits(m));
    if (eng::Text* txt = normalS.Get()) txt->SetText(hud::TwoDigits(s));
    if (m != 0) return;
    const float d = std::isfinite(delta) ? delta : 0.0f;
    if (s >= 1 && s <= 20) {
        counterTimeBlink += d;
        // Steps of 0.4 add up to 1.2 on the third call, which blinks; the counter restarts at 0
        // and the extra 0.2 is dropped.
        if (counterTimeBlink >= 1) {
            if (eng::Animator* a = animator.Get()) {
                a->SetTrigger(BLINK);
                // Moves the animator on by the engine's frame time, not by the match clock's step.
                a->Evaluate(eng::Time::deltaTime());
            }
            counterTimeBlink = 0;
        }
    }
    if (s >= 1 && s <= 10) {
        // Counted apart from the blink, because the event starts only at second 10 while the blink
        // starts at 20.
        counterEmit += d;
        if (counterEmit >= 1) {
            if (orn::App* app = orn::App::Instance())
                if (orn::GameMgr* gm = app->GetGameMgr())
                    gm->EventMgr().EmitEvent(BattleTimeOutBlinkEvent(std::to_string(s), ColorOf(s)));
            counterEmit = 0;
        }
    }
}

void ScoreBoardTimeItem::Release() {
    // From here on UpdateTimeboard returns at its root check.
    root = nullptr;
}

} // namespace skarn
