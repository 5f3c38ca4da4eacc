/*
 * Builds a small match around a list of skill rows and stands between the buttons and their two
 * neighbours, the input frame and the stage server. A button emits aiming events on the bus,
 * OnEvent() records them and calls back with guideDir and targets, and the button's cast goes
 * through the network controller into RecordingRouter, where Sent() turns it into text. MoveTo()
 * plays a finger move by calling the callbacks of the last watch event. The tables are filled
 * before the tank is added, and Button() clears the records, so a test should cause what it wants
 * to see after making its button.
 */
#pragma once
// Fixture of the battle input tests: the skill fixture's match with the local tank carrying one skill of each
// trigger and category (real skill rows: 2 s cool-down, 0.5 s skill freeze, an icon per skill), its special
// mana, a network controller recording what it sends to the stage server, the shipped input template, and
// the input frame's side played by the test (it answers the aiming events with the guide's direction).
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/stage_setup.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/ui/input/InputRec.h"
#include "tests/game/battle/skills/SkillTestKit.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skarn::test {

using W = TableBlobWriter;

// Takes the place of the stage connection: messages end up in sent, in sending order, and are not
// passed on to the base class. The using declaration keeps the base's other SendMsg overloads
// visible, which the override would otherwise hide.
class RecordingRouter : public orn::StreamMsgRouter {
public:
    RecordingRouter()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    void SendMsg(const orn::StreamMsg* msg) override {
        if (msg != nullptr) sent.push_back(*msg);
    }
    using StreamMsgRouter::SendMsg;
    std::vector<orn::StreamMsg> sent;
};

// One row feeds three tables. ONCE, for example, gives the basic row "b_once" with the icon
// "b_once.png", the level row "b_once_lv1", and the effect type "t_once", through which the
// trigger "once" is found.
struct Row {
    std::int32_t id;
    const char* conf;
    const char* category;
    const char* type;
    const char* trigger;
};
// Ids are kept apart from positions: HOLD is 204 but sits at index 3, so mixing up an id with an
// index shows at once.
enum : std::int32_t {
    ONCE = 201,
    CHARGE = 202,
    SNIPE = 203,
    HOLD = 204,
    BURST = 205,
    NOW = 206,
    SPECIAL = 207,
    BALL = 208,
    HIDDEN = 209,
    PASSIVE = 210,
    ODD = 211
};
// The order matters, as a row's position is also the skill's place in the player's list and the
// index Button() binds. Rows that share a type must name the same trigger, because only the first
// of them is written to the effect type table.
inline const Row kRows[] = {
    {ONCE, "b_once", "main_weapon", "t_once", "once"},
    {CHARGE, "b_charge", "main_weapon", "t_charge", "charge"},
    {SNIPE, "b_snipe", "main_weapon", "sniper_charge", "charge"},
    {HOLD, "b_hold", "main_weapon", "t_hold", "hold"},
    {BURST, "b_burst", "main_weapon", "t_burst", "burst"},
    {NOW, "b_now", "ability", "t_now", "immediate"},
    {SPECIAL, "b_special", "special_weapon", "t_once", "once"},
    {BALL, "b_ball", "football", "t_once", "once"},
    {HIDDEN, "b_hidden", "main_weapon", "t_hidden", "hidden"},
    {PASSIVE, "b_passive", "ability", "t_passive", "passive"},
    {ODD, "b_odd", "emblem", "t_once", "once"},
};
// Both times go into every level row. The freeze has to stay shorter than the cool-down, since the
// burst cases look at counts before, at and after its end.
inline constexpr float COOL_DOWN = 2.0f;
inline constexpr float FREEZE = 0.5f;

class SkillItemTest : public SkillFixture {
protected:
    SkillItemTest() {
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        auto types = W::fromSchema("effect_types");
        BattlePlayerData& me = model->LocalPlayerData();
        // The skills given by the base fixture are removed, so that index n of the list is row n
        // of kRows.
        me.skills.clear();
        for (const Row& r : kRows) {
            basic.row({{"id", std::string(r.conf)},
                       {"category", std::string(r.category)},
                       {"icon", std::string(r.conf) + ".png"}});
            levels.row({{"id", std::string(r.conf) + "_lv1"},
                        {"level", std::int32_t(1)},
                        {"cool_down", COOL_DOWN},
                        {"skill_freeze", FREEZE},
                        {"effect_type", std::string(r.type)}});
            me.skills.push_back({r.id, std::string(r.conf), 1});
        }
        // Effect types are keyed by id, so each is written once. The eleven rows give eight types,
        // as SPECIAL, BALL and ODD reuse t_once.
        std::vector<std::string> seen;
        for (const Row& r : kRows) {
            if (std::find(seen.begin(), seen.end(), r.type) != seen.end()) continue;
            seen.push_back(r.type);
            types.row({{"id", std::string(r.type)}, {"effect_trigger", std::string(r.trigger)}});
        }
        // The new tables have to be in place before the tank is added below.
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        effect_types::Reset(types.bytes());
        tank = &AddTank(model->LocalPlayerId);
        // The two numbers are the mana the special weapon needs and the amount at which its gauge
        // is full.
        mana = tank->Owner()->CompMgr().AddComp(
            std::make_unique<SpecialSkillManaComp>(SPECIAL, BattleSpecialSkillParams{50, 100}));
        auto n = std::make_unique<BattleNetworkController>();
        // The plain pointer is taken before the move, which hands the controller over and leaves n
        // empty.
        net = n.get();
        gm().AddController(std::move(n));
        net->RegisterRouter("stage", &router);
        canvas = eng::SceneObject::Create("input");
        canvas->AddComponent<eng::RectTransform>();
        BattleInputTemplate::Builder()(*canvas);
        using H = orn::EventMgr::EventHandler;
        // The destructor repeats this list. An event added here must be added there too, or its
        // handler outlives the fixture.
        for (std::string_view e :
             {StartChooseSkillDirEvent::NAME, StopChooseSkillDirEvent::NAME,
              CheckRollerMoveToCastOrStopSkillEvent::NAME, FreezeSkillEvent::NAME, FocusSkillEvent::NAME,
              SkillCoolDownEvent::NAME, SkillInstructorCancelFlagEvent::NAME,
              CheckRollerMoveToRestartChooseDirEvent::NAME})
            bus().RegisterHandler(e, H(this, &SkillItemTest::OnEvent));
        th().Step();
    }
    ~SkillItemTest() override {
        // The buttons go first, while the canvas, the router and the handlers they may still use
        // are there.
        items.clear();
        if (orn::App::Instance() == nullptr) return;
        using H = orn::EventMgr::EventHandler;
        // The handlers are bound to this object, so they must be off the bus before it is gone.
        for (std::string_view e :
             {StartChooseSkillDirEvent::NAME, StopChooseSkillDirEvent::NAME,
              CheckRollerMoveToCastOrStopSkillEvent::NAME, FreezeSkillEvent::NAME, FocusSkillEvent::NAME,
              SkillCoolDownEvent::NAME, SkillInstructorCancelFlagEvent::NAME,
              CheckRollerMoveToRestartChooseDirEvent::NAME})
            bus().UnRegisterHandler(e, H(this, &SkillItemTest::OnEvent));
    }

    // The frame's side: remember the watcher and whether the phase only rolls; record what was said.
    void OnEvent(const orn::Event& e) {
        if (auto* s = dynamic_cast<const StartChooseSkillDirEvent*>(&e)) {
            // Kept until the next start event, because the stop event does not say which kind of
            // phase it ends.
            justRoll = s->JustRoll;
            events.push_back(std::string("start") + (s->JustRoll ? " roll" : ""));
        } else if (auto* st = dynamic_cast<const StopChooseSkillDirEvent*>(&e)) {
            events.push_back("stop");
            // A phase that only rolls gets no answer, which is why a press and release within the
            // skill freeze send nothing. The 1.25 is passed for every skill, and the button
            // decides whether to use it.
            if (st->Callback && !justRoll && playFrame) st->Callback(guideDir, targets, 1.25f);
        } else if (auto* w = dynamic_cast<const CheckRollerMoveToCastOrStopSkillEvent*>(&e)) {
            // The whole event is copied with its callbacks, and one with Check off replaces it
            // too, which silences MoveTo().
            watcher = *w;
            events.push_back(std::string("watch ") + (w->Check ? "on" : "off"));
        } else if (auto* f = dynamic_cast<const FreezeSkillEvent*>(&e)) {
            // A category 0 freeze reads "freeze 0", or "freeze 0 lock" when the lock flag is set.
            events.push_back("freeze " + std::to_string(static_cast<int>(f->FrzCat)) +
                             (f->LockFlag ? " lock" : ""));
        } else if (dynamic_cast<const FocusSkillEvent*>(&e) != nullptr) {
            events.push_back("focus");
        } else if (auto* c = dynamic_cast<const SkillCoolDownEvent*>(&e)) {
            cds.push_back(*c);
        } else if (auto* rs = dynamic_cast<const CheckRollerMoveToRestartChooseDirEvent*>(&e)) {
            restart = *rs;
        } else if (auto* cf = dynamic_cast<const SkillInstructorCancelFlagEvent*>(&e)) {
            cancel.push_back(cf->CancelFlag);
        }
    }
    // The frame's watcher on a move with the guide at `dir`.
    void MoveTo(eng::Vector2 dir) {
        // Returns before lastOut is touched, so a move nobody watches does not count as the last
        // direction.
        if (!watcher.Check || !playFrame) return;
        // Compares both axes with a small tolerance. After {1, 0}, another {1, 0} is unchanged and
        // {0, 1} is a change.
        const bool changed = !(std::fabs(dir.x - lastOut.x) < 1e-5f && std::fabs(dir.y - lastOut.y) < 1e-5f);
        lastOut = dir;
        // A direction of about zero means that the guide is in its cancel zone, so it goes to the
        // invalid callback and carries no changed flag.
        if (std::fabs(dir.x) < 1e-5f && std::fabs(dir.y) < 1e-5f) {
            if (watcher.CheckInvalidDirCallback) watcher.CheckInvalidDirCallback();
        } else if (watcher.CheckValidDirCallback) {
            watcher.CheckValidDirCallback(dir, changed);
        }
    }

    // Makes a bound and unlocked button for a skill of kRows. The reference stays good while
    // further buttons are added, as items holds pointers, and ends when the button is taken out of
    // items.
    BattleInputFrameSkillItem& Button(std::int32_t skillId) {
        std::size_t slot = 0;
        // There is no bound here, so the id must be one of kRows.
        while (kRows[slot].id != skillId)
            ++slot;
        const char* tpl = std::string(kRows[slot].category) == "special_weapon" ? "skill_special_item_prefab"
                                                                                : "skill_main_item_prefab";
        eng::SceneObject* clone = eng::InstantiateObject(
            *canvas->transform()->Find(std::string("con_right/") + tpl)->sceneObject(), canvas->transform());
        clone->SetActive(true);
        items.push_back(std::make_unique<BattleInputFrameSkillItem>(clone));
        BattleInputFrameSkillItem& b = *items.back();
        b.SetIndex(static_cast<std::int32_t>(slot));
        b.Unlock();
        // Binding and unlocking may emit events, which are dropped so that a test starts with
        // empty records.
        Clear();
        return b;
    }
    // Empties the records only. The watcher, restart, lastOut and justRoll are state of the played
    // frame and stay, so a test that repeats a gesture resets watcher and lastOut itself.
    void Clear() {
        router.sent.clear();
        events.clear();
        cds.clear();
        cancel.clear();
    }
    // The operations sent, in order: "cast dir x,y", "cast dir x,y timer t", "cast targets a", "stop".
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const orn::StreamMsg& m : router.sent) {
            if (m.Op == orn::Opcode::CS_ACTOR_STOP_SKILL) {
                out.push_back("stop");
            } else if (m.Op == orn::Opcode::CS_ACTOR_END_CAST_SKILL) {
                proto::CSBattleActorEndCastSkill c;
                c.ParseFromArray(m.Value.data(), static_cast<int>(m.Value.size()));
                std::string s = "cast";
                // Optional parts are written only if the message has them, so a stray timer or
                // direction changes the text and fails the comparison. A full sniper cast reads
                // "cast dir 0.6,0.8 timer 1.25".
                if (c.has_dir())
                    s += " dir " + orn::testing::Num(c.dir().x()) + "," + orn::testing::Num(c.dir().y());
                if (c.has_timer()) s += " timer " + orn::testing::Num(c.timer());
                for (int t : c.targets())
                    s += " target " + std::to_string(t);
                out.push_back(s);
            } else {
                // Other operations are kept under their number instead of being skipped, so an
                // unexpected message is noticed.
                out.push_back("op " + std::to_string(m.Op));
            }
        }
        return out;
    }
    // Goes through the bus and not through the mana pointer, so the buttons and the gauge hear of
    // the change as well.
    void SetMana(std::int32_t m) { bus().EmitEvent(SCSpecialSkillManaUpdateEvent(model->LocalPlayerId, m)); }
    void CoolDown(BattleInputFrameSkillItem& b) {
        // Uses the same confirmation call that starts a cool-down in a match, then drops the
        // events it caused.
        b.OnLocalPlayerEndCastSkill(b.SkillId());
        Clear();
    }

    PlayerComp* tank = nullptr;
    SpecialSkillManaComp* mana = nullptr;
    BattleNetworkController* net = nullptr;
    RecordingRouter router;
    eng::SceneObject* canvas = nullptr;
    // Owns the buttons; removing one destroys it, which some tests do on purpose while it is
    // pressed or locked.
    std::vector<std::unique_ptr<BattleInputFrameSkillItem>> items;
    std::vector<std::string> events;
    std::vector<SkillCoolDownEvent> cds;
    std::vector<bool> cancel;
    CheckRollerMoveToCastOrStopSkillEvent watcher;
    CheckRollerMoveToRestartChooseDirEvent restart;
    // The direction of the last watched move, against which MoveTo() decides whether the next one
    // is a change.
    eng::Vector2 lastOut{};
    // The aim given at release. A test sets it to zero to play a cancel.
    eng::Vector2 guideDir{0.6f, 0.8f};
    std::vector<std::string> targets;
    bool justRoll = false;
    bool playFrame = true; // false once a real input frame answers the aiming events
};

} // namespace skarn::test
