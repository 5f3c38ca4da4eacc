/*
 * Defines the battle's event classes around one macro list, which is expanded into a name constant
 * for each class and into a table of class, name and kind. A raiser constructs an event, the
 * constructor hands the class's NAME to GeneralEvent, and listeners of that name read the public
 * fields. Many events are complete once constructed, while some of the skill input events start
 * from defaults and leave their fields for the raiser to set before emission. Messages and lists
 * are held through shared pointers or moved in, but transforms and the snapshot's sub-messages are
 * raw pointers whose lifetime a listener must mind.
 */
#pragma once
// The immediate battle events: general events emitted on the game manager's bus, delivered at once. Each
// class carries its exact event name in NAME (listeners register with it); the names come from one list.
// - Events are made for one emission; listeners copy what they need. Lists and messages they carry are
//   shared with the raiser and not changed after emission.
// - Main thread only.
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "game/battle/flow/MapEventRecords.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"

namespace eng {
// Held by pointer only, so the scene header is not needed here.
class Transform;
}

namespace proto {
// Forward declarations are enough for the references, pointers and shared pointers used below.
// Code that reads a message's fields has to include the matching protobuf header itself.
class SCBattleFetchMatchInfo;
class BattleActorStatus;
class BattleBarrierInfo;
class BattleSkillActorStatus;
class BattleSkillStatus;
class BattleSummonActorStatus;
class BattleEffectInfo;
class BattleBallInfo;
class BattleGemInfo;
class BattleColorInfo;
class BattleBarrierHit;
class SCBattleBallRespawn;
class SCBattleActorThrowBall;
class SCBattleActorDropBall;
class SCBattleBallGoal;
class SCBattleGemRespawn;
class BattleGemRespawn;
class SCBattleGemMove;
class SCBattleActorPickGem;
class SCBattleActorDropGem;
class BattleGemDrop;
class ActorChangeBarrel;
} // namespace proto

namespace skarn {

class SCEndCastSkillData; // the skill map events' cast record

// The kind lives only in the table BattleEventNames::ALL; an event object does not carry it.
enum class BattleEventKind : std::uint8_t { Flow, Hud, Actor, Ball, Skill };

// X(class, name, kind): the name equals the class but for two.
#define SKARN_BATTLE_EVENTS(X)                                                                               \
    X(MatchInfoFetchedEvent, "MatchInfoFetchedEvent", Flow)                                                  \
    X(ServerStartCountdownEvent, "ServerStartCountdownEvent", Flow)                                          \
    X(BattleEndTxtOverEvent, "BattleEndTxtOverEvent", Flow)                                                  \
    X(BattleEndTxtBeginEvent, "BattleEndTxtBeginEvent", Hud)                                                 \
    X(BattleRespawnTxtBlinkEvent, "BattleRespawnTxtBlinkEvent", Hud)                                         \
    X(BattleRespawnTxtHideEvent, "BattleRespawnTxtHideEvent", Hud)                                           \
    X(BattleStartCountDownTxtEvent, "BattleStartCountDownTxtEvent", Hud)                                     \
    X(BattleTimeOutBlinkEvent, "BattleTimeOutBlinkEvent", Hud)                                               \
    X(BattleInfoEvent, "BattleInfoEvent", Hud)                                                               \
    X(BattleTxtUpTitleEvent, "BattleTxtUpTitleEvent", Hud)                                                   \
    X(BattleTxtGoalInfoEvent, "BattleGoalInfoEvent", Hud)                                                    \
    X(BattleTxtKillInfoEvent, "BattleTxtKillInfoEvent", Hud)                                                 \
    X(GameModeTxtEvent, "GameModeTxtEvent", Hud)                                                             \
    X(DragTxtEvent, "DragTxtEvent", Hud)                                                                     \
    X(BattleArrowUIShowEvent, "BattleArrowUIShowEvent", Hud)                                                 \
    X(BattleBallArrowUIShowEvent, "BattleBallArrowUIShowEvent", Hud)                                         \
    X(AddSkillSummonInfoEvent, "AddSkillSummonInfoEvent", Hud)                                               \
    X(RemoveSkillSummonInfoEvent, "RemoveSkillSummonInfoEvent", Hud)                                         \
    X(TutorialUIInputEvent, "TutorialUIInputEvent", Hud)                                                     \
    X(TutorialUIInputCursorEvent, "TutorialUIInputCursorEvent", Hud)                                         \
    X(TutorialUIInputCursorCheckEvent, "TutorialUIInputCursorCheckEvent", Hud)                               \
    X(ActorHPChangeEvent, "ActorHPChangeEvent", Actor)                                                       \
    X(ActorInfoEvent, "ActorInfoEvent", Actor)                                                               \
    X(ActorHealEvent, "ActorHealEvent", Actor)                                                               \
    X(ActorPropertyUpdateEvent, "ActorPropertyUpdateEvent", Actor)                                           \
    X(OtherTankBarrelChangeEvent, "OtherTankBarrelChangeEvent", Actor)                                       \
    X(SCSpecialSkillManaUpdateEvent, "SCSpecialSkillManaUpdateEvent", Actor)                                 \
    X(StartFreezeEvent, "StartFreezeEvent", Actor)                                                           \
    X(StopFreezeEvent, "StopFreezeEvent", Actor)                                                             \
    X(BaseHPChangeEvent, "BaseHPChangeEvent", Actor)                                                         \
    X(BaseDestroyEvent, "BaseDestroyEvent", Actor)                                                           \
    X(BarrierHitEvent, "BarrierHitEvent", Actor)                                                             \
    X(BallRespawnEvent, "BallRespawnEvent", Ball)                                                            \
    X(ActorThrowBallEvent, "ActorThrowBallEvent", Ball)                                                      \
    X(ActorCatchBallEvent, "ActorCatchBallEvent", Ball)                                                      \
    X(ActorDropBallEvent, "ActorDropBallEvent", Ball)                                                        \
    X(BallGoalEvent, "BallGoalEvent", Ball)                                                                  \
    X(GemRespawnEvent, "GemRespawnEvent", Ball)                                                              \
    X(GemMoveEvent, "GemMoveEvent", Ball)                                                                    \
    X(ActorPickGemEvent, "ActorPickGemEvent", Ball)                                                          \
    X(ActorDropGemEvent, "ActorDropGemEvent", Ball)                                                          \
    X(EndCastSkillEvent, "EndCastSkillEvent", Skill)                                                         \
    X(StopSkillEvent, "StopSkillEvent", Skill)                                                               \
    X(FocusSkillEvent, "FocusSkillEvent", Skill)                                                             \
    X(FreezeSkillEvent, "FreezeSkillEvent", Skill)                                                           \
    X(StartChooseSkillDirEvent, "StartChooseSkillDirEvent", Skill)                                           \
    X(StopChooseSkillDirEvent, "StopChooseSkillDirEvent", Skill)                                             \
    X(ChoosingSkillDirEvent, "ChoosingSkillDirEvent", Skill)                                                 \
    X(CheckRollerMoveToCastOrStopSkillEvent, "CheckRollerMoveToCastOrStopSkillEvent", Skill)                 \
    X(CheckRollerMoveToRestartChooseDirEvent, "CheckRollerMoveToStartChooseDirEvent", Skill)

// Expands the list twice, so the constants and the table cannot disagree. A new event needs one X
// line and its class; a class without a line fails to compile, because its NAME refers to a
// constant that does not exist.
struct BattleEventNames {
// The kind goes unused in this expansion, but the macro must still accept all three arguments of
// each X line.
#define SKARN_BE_CONST(cls, name, kind) static constexpr std::string_view cls = name;
    SKARN_BATTLE_EVENTS(SKARN_BE_CONST)
#undef SKARN_BE_CONST
    struct Entry {
        // Made by stringizing the class, so it remains the class's name even where the event name
        // differs: the entry with cls "BattleTxtGoalInfoEvent" has the name "BattleGoalInfoEvent".
        std::string_view cls;
        std::string_view name;
        BattleEventKind kind;
    };
// Each entry ends in a comma, which a braced list allows after its last element too.
#define SKARN_BE_ENTRY(cls, name, kind) Entry{#cls, name, BattleEventKind::kind},
    // The element type and the size are deduced from the entries, so no count has to be kept in
    // step with the list.
    static constexpr std::array ALL = {SKARN_BATTLE_EVENTS(SKARN_BE_ENTRY)};
#undef SKARN_BE_ENTRY
};

// Takes the name from the list instead of repeating the literal in the class, so a name is changed
// in one place. The macro is undefined again at the end of the file.
#define SKARN_BATTLE_EVENT_BASE(cls) static constexpr std::string_view NAME = BattleEventNames::cls;

struct BattleActorFreezeMessage {
    // An integer here, while BattleActorPropertyUpdateMessage names its actor by a string.
    std::int32_t ActorId = 0;
    std::string BuffState;
};
struct BattleActorPropertyUpdateMessage {
    // Text, so it has to be converted before it is compared with the integer actor ids of other
    // events.
    std::string ActorId;
    std::int32_t Property = 0;
    float Value = 0;
};

// Match flow and snapshot.
class MatchInfoFetchedEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(MatchInfoFetchedEvent)
    explicit MatchInfoFetchedEvent(std::shared_ptr<const proto::SCBattleFetchMatchInfo> m);
    // The snapshot; every field below reads it.
    std::shared_ptr<const proto::SCBattleFetchMatchInfo> Message;
    // Copied from the message on creation, so both times stay readable without the protobuf
    // header.
    float MatchElapsedTime = 0;
    float MatchStartTime = 0;
    // The three info pointers point into Message and own nothing. A listener that keeps one beyond
    // the event must keep a copy of the shared Message as well, or the pointer dangles.
    const proto::BattleBallInfo* BallInfo = nullptr;   // null when absent
    const proto::BattleGemInfo* GemInfo = nullptr;     // null when absent
    const proto::BattleColorInfo* ColorInfo = nullptr; // null when absent
};
// The body is the count-down's server time, a float.
class ServerStartCountdownEvent : public orn::GeneralEvent {
public:
    // The time is passed on to the base as its second argument, whereas the other events here keep
    // their data in fields of their own. Looking for a field in this class finds none.
    SKARN_BATTLE_EVENT_BASE(ServerStartCountdownEvent)
    explicit ServerStartCountdownEvent(float serverTime) : GeneralEvent(std::string(NAME), serverTime) {}
};
// Carries no data: its arrival is the whole signal.
class BattleEndTxtOverEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleEndTxtOverEvent)
    BattleEndTxtOverEvent() : GeneralEvent(std::string(NAME)) {}
};

// Hud texts, markers and info items.
class BattleEndTxtBeginEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleEndTxtBeginEvent)
    BattleEndTxtBeginEvent(std::string key, eng::Color color, std::int32_t size)
        : GeneralEvent(std::string(NAME)), TextKey(std::move(key)), Color(color), Size(size) {}
    std::string TextKey;
    // The field has the same name as its type, so inside the class a bare Color means the field
    // and the type is written eng::Color.
    eng::Color Color;
    // The constructor demands a size, so a raiser that wants 80 has to pass it.
    std::int32_t Size = 80;
};
class BattleRespawnTxtBlinkEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleRespawnTxtBlinkEvent)
    explicit BattleRespawnTxtBlinkEvent(std::string text)
        : GeneralEvent(std::string(NAME)), Text(std::move(text)) {}
    // The constructor takes the string by value and moves it in, so a temporary is handed over
    // without a copy. The other events that take strings do the same.
    std::string Text;
};
class BattleRespawnTxtHideEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleRespawnTxtHideEvent)
    BattleRespawnTxtHideEvent() : GeneralEvent(std::string(NAME)) {}
};
class BattleStartCountDownTxtEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleStartCountDownTxtEvent)
    BattleStartCountDownTxtEvent(float duration, std::function<void()> fn)
        : GeneralEvent(std::string(NAME)), Duration(duration), Fn(std::move(fn)) {}
    // The longest start animation or count-down the configuration may ask for, in seconds.
    static constexpr float MAX_DURATION = 60;
    // Stored as given. The constructor does not apply MAX_DURATION, so the limit has to be kept by
    // the code that works out the duration.
    float Duration = 0;
    // May be empty, and calling an empty std::function throws, so test it before the call.
    std::function<void()> Fn;
};
class BattleTimeOutBlinkEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleTimeOutBlinkEvent)
    BattleTimeOutBlinkEvent(std::string text, std::string colorStr)
        : GeneralEvent(std::string(NAME)), Text(std::move(text)), ColorStr(std::move(colorStr)) {}
    std::string Text;
    // The colour travels as text here, not as an eng::Color as in BattleEndTxtBeginEvent, and its
    // format is not checked on creation.
    std::string ColorStr;
};
class BattleInfoEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleInfoEvent)
    BattleInfoEvent(bool show, bool anim) : GeneralEvent(std::string(NAME)), Show(show), Anim(anim) {}
    // Two neighbouring bools: swapped arguments would compile without complaint, so keep to the
    // order show, anim.
    bool Show = false;
    bool Anim = false;
};
class BattleTxtUpTitleEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleTxtUpTitleEvent)
    BattleTxtUpTitleEvent(bool show, std::string txt, bool useKey)
        : GeneralEvent(std::string(NAME)), Show(show), Txt(std::move(txt)), UseKey(useKey) {}
    bool Show = false;
    std::string Txt;
    // The event carries the flag beside Txt and resolves nothing itself; any lookup is left to the
    // listener.
    bool UseKey = false;
};
class BattleTxtGoalInfoEvent : public orn::GeneralEvent {
public:
    // One of the two names that differ from the class: it is "BattleGoalInfoEvent", without Txt. A
    // listener that registers with the class's name as a literal hears nothing, so use NAME.
    SKARN_BATTLE_EVENT_BASE(BattleTxtGoalInfoEvent)
    BattleTxtGoalInfoEvent(std::int32_t goalCamp, std::int32_t goalerId)
        : GeneralEvent(std::string(NAME)), GoalCamp(goalCamp), GoalerId(goalerId) {}
    // The camp comes first and the scorer second, both plain integers that the compiler cannot
    // tell apart.
    std::int32_t GoalCamp = 0;
    std::int32_t GoalerId = 0;
};
class BattleTxtKillInfoEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleTxtKillInfoEvent)
    BattleTxtKillInfoEvent(std::int32_t killer, std::int32_t dead)
        : GeneralEvent(std::string(NAME)), KillerId(killer), DeadId(dead) {}
    // The order is killer, then dead; a swap compiles and reports the kill the wrong way round.
    std::int32_t KillerId = 0;
    std::int32_t DeadId = 0;
};
class GameModeTxtEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(GameModeTxtEvent)
    GameModeTxtEvent(bool show, std::string name, std::string desc, bool useKey, std::string img)
        : GeneralEvent(std::string(NAME)), Show(show), TxtName(std::move(name)), TxtDesc(std::move(desc)),
          UseKey(useKey), Img(std::move(img)) {}
    bool Show = false;
    std::string TxtName;
    std::string TxtDesc;
    bool UseKey = false;
    // The image is given as a string only; nothing is loaded when the event is made.
    std::string Img;
};
class DragTxtEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(DragTxtEvent)
    explicit DragTxtEvent(bool show) : GeneralEvent(std::string(NAME)), Show(show) {}
    // One event serves for both showing and hiding, told apart by this flag, where the respawn
    // text has a separate event for each.
    bool Show = false;
};
// The tutorial's control switches: show each control, show its tutorial cursor, or make it watch its cursor.
class TutorialUIInputEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(TutorialUIInputEvent)
    TutorialUIInputEvent(bool moveRoller, bool main, bool special, bool ability)
        : GeneralEvent(std::string(NAME)), ShowMoveRoller(moveRoller), ShowMain(main), ShowSpecial(special),
          ShowAbility(ability) {}
    // All four flags are given each time, and there is no value that means "leave as it is". For
    // example, the arguments (true, false, false, true) set ShowMoveRoller and ShowAbility and
    // turn ShowMain and ShowSpecial off.
    bool ShowMoveRoller = false;
    bool ShowMain = false;
    bool ShowSpecial = false;
    bool ShowAbility = false;
};
class TutorialUIInputCursorEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(TutorialUIInputCursorEvent)
    TutorialUIInputCursorEvent(bool moveRoller, bool main, bool special, bool ability)
        : GeneralEvent(std::string(NAME)), ShowMoveRollerC(moveRoller), ShowMainC(main), ShowSpecialC(special),
          ShowAbilityC(ability) {}
    // Same argument order as TutorialUIInputEvent: roller, main, special, ability. The three
    // tutorial events take identical arguments, so picking the wrong class compiles and only the
    // event name tells them apart.
    bool ShowMoveRollerC = false;
    bool ShowMainC = false;
    bool ShowSpecialC = false;
    bool ShowAbilityC = false;
};
class TutorialUIInputCursorCheckEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(TutorialUIInputCursorCheckEvent)
    TutorialUIInputCursorCheckEvent(bool moveRoller, bool main, bool special, bool ability)
        : GeneralEvent(std::string(NAME)), CheckMoveRollerC(moveRoller), CheckMainC(main),
          CheckSpecialC(special), CheckAbilityC(ability) {}
    // The Check prefix marks the third set of flags, which again has to be given in full.
    bool CheckMoveRollerC = false;
    bool CheckMainC = false;
    bool CheckSpecialC = false;
    bool CheckAbilityC = false;
};
class BattleArrowUIShowEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BattleArrowUIShowEvent)
    BattleArrowUIShowEvent(eng::Vector3 worldPos, eng::Transform* follow, eng::Vector3 offset)
        : GeneralEvent(std::string(NAME)), WorldPos(worldPos), FollowTarget(follow), FollowOffset(offset) {}
    eng::Vector3 WorldPos{};
    // Not owned, and null when the raiser passes none. Emission is immediate, so the transform has
    // to live at least that long; a listener that follows it in later frames must notice its end
    // by its own means.
    eng::Transform* FollowTarget = nullptr;
    // Kept apart from WorldPos: the constructor adds neither to the other.
    eng::Vector3 FollowOffset{};

protected:
    // Lets a derived event pass its own name to the base. Through the public constructor the
    // derived event would be emitted under this class's name and reach the wrong listeners.
    BattleArrowUIShowEvent(std::string_view name, eng::Vector3 worldPos, eng::Transform* follow,
                           eng::Vector3 offset)
        : GeneralEvent(std::string(name)), WorldPos(worldPos), FollowTarget(follow), FollowOffset(offset) {}
};
// Carries the same data as its base and differs in name alone, so a listener registered for one of
// the two names does not receive the other.
class BattleBallArrowUIShowEvent : public BattleArrowUIShowEvent {
public:
    // Hides the NAME inherited from the base; without it, the constructor below would pass on
    // "BattleArrowUIShowEvent".
    SKARN_BATTLE_EVENT_BASE(BattleBallArrowUIShowEvent)
    BattleBallArrowUIShowEvent(eng::Vector3 worldPos, eng::Transform* follow, eng::Vector3 offset)
        : BattleArrowUIShowEvent(NAME, worldPos, follow, offset) {}
};
class AddSkillSummonInfoEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(AddSkillSummonInfoEvent)
    explicit AddSkillSummonInfoEvent(std::string id) : GeneralEvent(std::string(NAME)), id(std::move(id)) {}
    // The constructor's parameter has this same name. In the initialiser the outer id is the field
    // and the inner one the parameter; in a constructor body a bare id would be the parameter,
    // already moved from.
    std::string id;
};
class RemoveSkillSummonInfoEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(RemoveSkillSummonInfoEvent)
    explicit RemoveSkillSummonInfoEvent(std::string id)
        : GeneralEvent(std::string(NAME)), id(std::move(id)) {}
    // The same type as in AddSkillSummonInfoEvent, so an added and a removed entry can be matched
    // by plain comparison.
    std::string id;
};

// Actor status.
class ActorHPChangeEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorHPChangeEvent)
    ActorHPChangeEvent(std::int32_t actorId, float ratio, std::int32_t hp, bool tween)
        : GeneralEvent(std::string(NAME)), ActorId(actorId), Ratio(ratio), Hp(hp), TweenDisplay(tween) {}
    std::int32_t ActorId = 0;
    // Stored without a check, unlike the ratio of BaseHPChangeEvent. A listener that needs a value
    // in [0, 1] has to bound it itself.
    float Ratio = 0;
    std::int32_t Hp = 0;
    bool TweenDisplay = false;
};
class ActorInfoEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorInfoEvent)
    enum class Category : std::int32_t { Buff = 0, Damage = 1 };
    ActorInfoEvent(std::int32_t actorId, std::string info, eng::Color color, Category cat)
        : GeneralEvent(std::string(NAME)), ActorId(actorId), Info(std::move(info)), Color(color), Cat(cat) {}
    std::int32_t ActorId = 0;
    std::string Info;
    eng::Color Color;
    // The constructor requires a category, so Buff is not a silent fallback for a raiser that
    // forgets it.
    Category Cat = Category::Buff;
};
class ActorHealEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorHealEvent)
    ActorHealEvent(std::int32_t actorId, std::int32_t healerId, float hp)
        : GeneralEvent(std::string(NAME)), ActorId(actorId), HealerId(healerId), hp(hp) {}
    std::int32_t ActorId = 0;
    std::int32_t HealerId = 0;
    // A float, while the Hp fields of the health events are whole numbers. Rounding is up to the
    // listener: 10 points plus a heal of 2.5 makes 12 once cast to an integer.
    float hp = 0;
};
class ActorPropertyUpdateEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorPropertyUpdateEvent)
    explicit ActorPropertyUpdateEvent(BattleActorPropertyUpdateMessage m)
        : GeneralEvent(std::string(NAME)), mes(std::move(m)) {}
    // The message is taken whole and moved in, so its string id changes hands without a copy when
    // the raiser passes a temporary.
    BattleActorPropertyUpdateMessage mes;
};
class OtherTankBarrelChangeEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(OtherTankBarrelChangeEvent)
    explicit OtherTankBarrelChangeEvent(const proto::ActorChangeBarrel& m);
    // This is the game's own ActorChangeBarrel, not the protobuf message of the same name; the
    // constructor converts the one into the other.
    ActorChangeBarrel Data;
};
class SCSpecialSkillManaUpdateEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(SCSpecialSkillManaUpdateEvent)
    SCSpecialSkillManaUpdateEvent(std::int32_t actorId, std::int32_t mana)
        : GeneralEvent(std::string(NAME)), actorId(actorId), mana(mana) {}
    // Starts in lower case and matches the parameter's name, as in StopSkillEvent;
    // ActorHPChangeEvent spells its field ActorId.
    std::int32_t actorId = 0;
    std::int32_t mana = 0;
};
class StartFreezeEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(StartFreezeEvent)
    explicit StartFreezeEvent(BattleActorFreezeMessage m)
        : GeneralEvent(std::string(NAME)), message(std::move(m)) {}
    // StopFreezeEvent carries the same payload, so the start and the end of a freeze can be
    // compared by actor and buff state.
    BattleActorFreezeMessage message;
};
class StopFreezeEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(StopFreezeEvent)
    explicit StopFreezeEvent(BattleActorFreezeMessage m)
        : GeneralEvent(std::string(NAME)), message(std::move(m)) {}
    BattleActorFreezeMessage message;
};
// The ratio is clamped to [0, 1] on creation.
class BaseHPChangeEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BaseHPChangeEvent)
    BaseHPChangeEvent(std::int32_t camp, float ratio, std::int32_t hp);
    // A ratio of 1.2 is stored as 1 and one of -0.1 as 0, while NaN becomes 0. Listeners can
    // therefore use it as a fill fraction directly.
    float Ratio = 0;
    // The constructor takes the camp first and the ratio second, the reverse of the field order.
    std::int32_t Camp = 0;
    std::int32_t Hp = 0;
};
class BaseDestroyEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BaseDestroyEvent)
    BaseDestroyEvent(std::int32_t camp, std::string actorId)
        : GeneralEvent(std::string(NAME)), Camp(camp), ActorId(std::move(actorId)) {}
    std::int32_t Camp = 0;
    // A string, unlike the integer ActorId of ActorHPChangeEvent; Camp is the integer here.
    std::string ActorId;
};
class BarrierHitEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BarrierHitEvent)
    explicit BarrierHitEvent(std::vector<std::shared_ptr<const proto::BattleBarrierHit>> hits)
        : GeneralEvent(std::string(NAME)), Hits(std::move(hits)) {}
    // The vector is moved in, and its entries are shared pointers to const messages. A listener
    // that copies the vector keeps the hits alive without copying them, and cannot alter what
    // other listeners see. The list may be empty.
    std::vector<std::shared_ptr<const proto::BattleBarrierHit>> Hits;
};

// Ball and gems.
class BallRespawnEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BallRespawnEvent)
    explicit BallRespawnEvent(const proto::SCBattleBallRespawn& m);
    // Unpacked from the message's center on creation, as Forward is from its forward. The message
    // itself is not kept, so its other fields cannot be reached from the event.
    eng::Vector3 Pos{};
    eng::Vector3 Forward{};
};
class ActorThrowBallEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorThrowBallEvent)
    explicit ActorThrowBallEvent(const proto::SCBattleActorThrowBall& m);
    std::int32_t SkillId = 0;
    // Copied straight from the message along with SkillId; only the position and the forward need
    // unpacking.
    std::int32_t CasterId = 0;
    eng::Vector3 Pos{};
    eng::Vector3 Forward{};
};
class ActorCatchBallEvent : public orn::GeneralEvent {
public:
    // Says that a ball was caught but not by whom, so a listener that needs the holder has to find
    // it elsewhere.
    SKARN_BATTLE_EVENT_BASE(ActorCatchBallEvent)
    ActorCatchBallEvent() : GeneralEvent(std::string(NAME)) {}
};
class ActorDropBallEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorDropBallEvent)
    explicit ActorDropBallEvent(const proto::SCBattleActorDropBall& m);
    // The spelling follows the message's droperid field.
    std::int32_t DroperId = 0;
    eng::Vector3 Pos{};
    eng::Vector3 Forward{};
};
class BallGoalEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(BallGoalEvent)
    explicit BallGoalEvent(const proto::SCBattleBallGoal& m);
    // Filled from the message's throwerid, so it names the one who threw the ball.
    std::int32_t ActorId = 0;
    // Filled from the message's goalcamp, with no check of its range.
    std::int32_t ScoreCamp = 0;
};
class GemRespawnEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(GemRespawnEvent)
    explicit GemRespawnEvent(std::shared_ptr<const proto::SCBattleGemRespawn> m);
    // Also 0 when the event was made from a null message, so test Mes before reading the respawns.
    std::int32_t RespawnerId = 0;
    std::shared_ptr<const proto::SCBattleGemRespawn> Mes; // Respawns: Mes->respawns()
};
class GemMoveEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(GemMoveEvent)
    explicit GemMoveEvent(std::shared_ptr<const proto::SCBattleGemMove> m)
        : GeneralEvent(std::string(NAME)), Mes(std::move(m)) {}
    // No field is copied out of the message, so there is no fallback value when it is null: test
    // the pointer first.
    std::shared_ptr<const proto::SCBattleGemMove> Mes;
};
class ActorPickGemEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorPickGemEvent)
    explicit ActorPickGemEvent(const proto::SCBattleActorPickGem& m);
    std::int32_t PickerId = 0;
    // A single gem for each event: picking three gems takes three events, while one
    // ActorDropGemEvent can carry several drops in its message.
    std::int32_t GemId = 0;
};
class ActorDropGemEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ActorDropGemEvent)
    explicit ActorDropGemEvent(std::shared_ptr<const proto::SCBattleActorDropGem> m);
    // Copied out so that a listener can filter by actor without the protobuf header; 0 when the
    // message is null.
    std::int32_t DroperId = 0;
    std::shared_ptr<const proto::SCBattleActorDropGem> Mes; // Drops: Mes->drops()
};

// Skills and skill input.
class EndCastSkillEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(EndCastSkillEvent)
    explicit EndCastSkillEvent(std::shared_ptr<const SCEndCastSkillData> data)
        : GeneralEvent(std::string(NAME)), CastData(std::move(data)) {}
    // Shared and const: a listener that needs the cast later may keep the pointer, which holds the
    // record alive after the event is gone.
    std::shared_ptr<const SCEndCastSkillData> CastData;
};
class StopSkillEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(StopSkillEvent)
    StopSkillEvent(std::int32_t actorId, std::int32_t skillId)
        : GeneralEvent(std::string(NAME)), actorId(actorId), skillId(skillId) {}
    // The actor comes first and the skill second; both are integers, so a swap is not caught by
    // the compiler.
    std::int32_t actorId = 0;
    std::int32_t skillId = 0;
};
class FocusSkillEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(FocusSkillEvent)
    explicit FocusSkillEvent(std::int32_t skillId) : GeneralEvent(std::string(NAME)), SkillId(skillId) {}
    // Names the skill alone, without an actor, unlike StopSkillEvent.
    std::int32_t SkillId = 0;
};
class FreezeSkillEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(FreezeSkillEvent)
    enum class Cat : std::int32_t { Duration = 0, Flag = 1 };
    // Takes no arguments, so the raiser sets the fields it needs afterwards. Left untouched, the
    // event is of the Duration category with a time of 0 and the input lock on.
    FreezeSkillEvent() : GeneralEvent(std::string(NAME)) {}
    // Duration unless changed, so a raiser that means a Flag freeze has to set this as well as
    // LockFlag.
    Cat FrzCat = Cat::Duration;
    bool LockFlag = false;
    float DurationTime = 0;
    std::int32_t ExcludedFrzSkillId = 0;
    // The one flag of this event that starts true; a raiser that wants input to stay free must
    // clear it.
    bool LockInput = true;
};
// PointerData holds the press's pointer event as the input frames give it.
class StartChooseSkillDirEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(StartChooseSkillDirEvent)
    StartChooseSkillDirEvent() : GeneralEvent(std::string(NAME)) {}
    // Held as std::any, so this header needs no input types. Reading it back must name the exact
    // stored type; the pointer form of any_cast gives null for an empty or different value, where
    // the value form throws.
    std::any PointerData;
    std::int32_t SkillId = 0;
    bool JustRoll = false;
};
class StopChooseSkillDirEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(StopChooseSkillDirEvent)
    using ChosenCallback =
        std::function<void(eng::Vector2 dir, const std::vector<std::string>& targets, float charge)>;
    StopChooseSkillDirEvent() : GeneralEvent(std::string(NAME)) {}
    std::any PointerData;
    // Hands back the direction, the targets and the charge in one call. The targets arrive by
    // const reference, so a callback that keeps them must copy the list. It is empty until the
    // raiser sets it.
    ChosenCallback Callback;
    std::int32_t SkillId = 0;
};
class ChoosingSkillDirEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(ChoosingSkillDirEvent)
    ChoosingSkillDirEvent(eng::Vector2 dir, std::int32_t actorId)
        : GeneralEvent(std::string(NAME)), Dir(dir), ActorId(actorId) {}
    // Stored as given, without normalising. A zero vector can arrive, so check the length before
    // dividing by it.
    eng::Vector2 Dir{};
    std::int32_t ActorId = 0;
};
class CheckRollerMoveToCastOrStopSkillEvent : public orn::GeneralEvent {
public:
    SKARN_BATTLE_EVENT_BASE(CheckRollerMoveToCastOrStopSkillEvent)
    CheckRollerMoveToCastOrStopSkillEvent() : GeneralEvent(std::string(NAME)) {}
    // False until set, so a default-built event does not ask for checking.
    bool Check = false;
    // The valid case passes a direction and a flag, the invalid one below passes nothing. Both
    // callbacks start empty and need a test before the call.
    std::function<void(eng::Vector2, bool)> CheckValidDirCallback;
    std::function<void()> CheckInvalidDirCallback;
    std::int32_t SkillId = 0;
    // A text id carried beside the numeric SkillId; the event does not check that the two belong
    // together.
    std::string SkillConfId;
    std::int32_t SkillLevel = 0;
};
class CheckRollerMoveToRestartChooseDirEvent : public orn::GeneralEvent {
public:
    // The other name that differs from its class: it says "Start" where the class says "Restart".
    // Register through NAME rather than typing the class's name.
    SKARN_BATTLE_EVENT_BASE(CheckRollerMoveToRestartChooseDirEvent)
    using CheckHandler = std::function<bool()>;
    CheckRollerMoveToRestartChooseDirEvent() : GeneralEvent(std::string(NAME)) {}
    bool CheckFlag = false;
    // Returns its answer as a bool, while CheckSuccCallbak takes and returns nothing. Either may
    // be empty, since the constructor sets neither.
    CheckHandler Checker;
    std::function<void()> CheckSuccCallbak;
    std::int32_t SkillId = 0;
};

#undef SKARN_BATTLE_EVENT_BASE

} // namespace skarn
