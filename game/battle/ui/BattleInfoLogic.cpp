/*
 * Floats a small panel with name, hit points and pop texts over tanks, bases and summons, and
 * places dots for a mini map. BattleInfoLogic binds the frame's templates and containers, builds
 * player and base items from the battle model when the transition begins, and adds or removes
 * summon items on events. Its Update sorts player and summon items by depth and has the items look
 * up their actor by id, project its position to the screen and show or hide themselves. Hit points
 * and pop texts arrive separately, through the handlers an item registers on the game bus. Release
 * must drop those handlers before the views they write to go away.
 */
#include "game/battle/ui/BattleInfoLogic.h"

#include <charconv>
#include <string>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/MapElementParams.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/battle/ui/BattlePopInfoTxtItem.h"
#include "game/battle/ui/HudNumbers.h"
#include "game/data/Tables.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

namespace {

constexpr const char* kGemMode = "game_mode_gem";

using seams::Gm;

// Null when there is no game manager or its camera is not alive. Callers ask again on each update
// instead of keeping the pointer, so a camera that comes or goes between frames is noticed.
orn::GameCamera* Camera() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr && gm->SceneMgr().Camera().IsCameraAlive() ? &gm->SceneMgr().Camera() : nullptr;
}

// The id is widened to 64 bits to pick the numeric GetActor; the base item uses the string
// overload with its own key.
orn::Actor* ActorOf(std::int32_t id) {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(id)) : nullptr;
}

// Accepts a null parent, so lookups can be chained: if "other" is missing, "scale_root" below it
// is simply null too and the constructors need no check at each step.
eng::Transform* FindT(eng::Transform* t, const char* path) {
    return t != nullptr ? t->Find(path) : nullptr;
}

template <class T> T* FindC(eng::Transform* t, const char* path) {
    eng::Transform* c = FindT(t, path);
    return c != nullptr ? c->sceneObject()->GetComponent<T>() : nullptr;
}

eng::Transform* RootT(const eng::Weak<eng::SceneObject>& root) {
    eng::SceneObject* r = root.Get();
    return r != nullptr ? r->transform() : nullptr;
}

// Calls the engine only when the flag really changes, since Update asks for the same state frame
// after frame.
void SetActive(eng::Transform* t, bool on) {
    if (t != nullptr && t->sceneObject()->activeSelf() != on) t->sceneObject()->SetActive(on);
}

// In front of the camera and within the viewport widened by `margin` on each side.
bool InView(eng::Vector3 v, float margin) {
    // The depth test comes with the x and y tests because a point behind the camera can still
    // project to coordinates inside the viewport. With a margin of 0.1, x = 1.05 passes and x =
    // 1.2 does not.
    return v.z >= 0 && v.x >= -margin && v.x <= 1 + margin && v.y >= -margin && v.y <= 1 + margin;
}

BattleModel* Model() {
    return BattleHelper::Model();
}

// Falls back to camp 0 until the model is ready, so items that choose their colours in the
// constructor should be built after that.
std::int32_t LocalCamp() {
    BattleModel* m = Model();
    return m != nullptr && m->IsReady() ? m->LocalPlayerData().camp : 0;
}

// Containers and templates have separate roots because the player item keeps its containers beside
// "other" but its templates inside it. The summon and base items pass the same root twice.
std::unique_ptr<BattlePopInfoTxtItem> MakePop(eng::Transform* conRoot, eng::Transform* tplRoot) {
    eng::Transform* buffTpl = FindT(tplRoot, "buff_info_pfb");
    eng::Transform* dmgTpl = FindT(tplRoot, "damage_info_pfb");
    return std::make_unique<BattlePopInfoTxtItem>(FindT(conRoot, "con_buff_info"),
                                                  FindT(conRoot, "con_dmg_info"),
                                                  buffTpl != nullptr ? buffTpl->sceneObject() : nullptr,
                                                  dmgTpl != nullptr ? dmgTpl->sceneObject() : nullptr);
}

// A stable sort by ScreenZ, in place: the lists are short and barely change between frames, and nothing is
// allocated.
template <class Item> void SortByDepth(std::vector<std::unique_ptr<Item>>& items) {
    // Insertion sort: depths 5, 3, 4 become 3, 5, 4 and then 3, 4, 5. The strict comparison leaves
    // equal depths in their old order, so overlapping items do not swap back and forth between
    // frames.
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (std::size_t j = i; j > 0 && items[j]->ScreenZ < items[j - 1]->ScreenZ; --j)
            std::swap(items[j], items[j - 1]);
    }
}

} // namespace

// --- PlayerCompInfoItem

PlayerCompInfoItem::PlayerCompInfoItem(eng::SceneObject* r, std::int32_t i)
    : index(i), root(r), handlers_(&seams::GameBus) {
    // The pop containers hang on the root and not on "other", so hiding "other" alone does not
    // hide pop texts that are still playing.
    eng::Transform* rt = RootT(root);
    other = FindT(rt, "other");
    scaleRoot = FindT(other.Get(), "scale_root");
    popItem = MakePop(rt, other.Get());
    allianceBall = FindT(other.Get(), "alliance_ball");
    enemyBall = FindT(other.Get(), "enemy_ball");
    txtName = FindC<eng::Text>(other.Get(), "txt_name");
    txtGemScore = FindC<eng::Text>(other.Get(), "img_diamond/txt_gem_score");
    cdRoot = FindT(other.Get(), "cd");
    cdPro = FindC<eng::Image>(cdRoot.Get(), "progress");

    BattleModel* m = Model();
    const BattlePlayerData* data = PlayerData();
    // Kept for the item's whole life: the event handlers compare against this id and Update finds
    // the actor by it. It is 0 when the index has no player data.
    actorId_ = data != nullptr ? data->actorId : 0;
    const std::int32_t camp = data != nullptr ? data->camp : 0;
    local_ = m != nullptr && data != nullptr && data->actorId == m->LocalPlayerId;
    const bool ally = !local_ && camp == LocalCamp();
    if (eng::Text* t = txtName.Get()) {
        t->supportRichText = false; // names come from other players
        t->SetColor(local_ ? eng::Color::white()
                    : ally ? BattleHelper::ConvertColorString(ALLIANCE_NAME_COLOR)
                           : BattleHelper::ConvertColorString(ENEMY_NAME_COLOR));
    }
    using C = BattleSceneHPItem::Category;
    // Local wins over Alliance: `ally` already excludes the local tank, although that tank shares
    // the local camp.
    hpItem = std::make_unique<BattleSceneHPItem>(scaleRoot.Get(), local_ ? C::Local
                                                                  : ally ? C::Alliance
                                                                         : C::Enemy);
    // The frame opens at regular play: a tank hit or killed before shows its hit points of now.
    if (PlayerComp* p = Player()) {
        hpItem->SetHpTxt(std::to_string(hud::RoundHalfEven(p->Hp())));
        hpItem->SetHpProRatio(p->HpRatio(), false);
    }

    // The mode is the match's: read once, not every frame.
    gemMode_ = BattleHelper::GetGameMode() == kGemMode;
    SetActive(FindT(other.Get(), "img_diamond"), gemMode_);
    RefreshGemScore();
    if (m != nullptr && data != nullptr)
        if (const auto* info = m->GetMatchUserInfo(data->camp, data->campIndex))
            if (eng::Text* t = txtName.Get()) t->SetText(info->Nick);

    using H = orn::EventMgr::EventHandler;
    // The first two are the local tank's alone.
    const orn::HandlerSet::Entry handlers[] = {
        {FocusSkillEvent::NAME, H(this, &PlayerCompInfoItem::OnFocusSkill)},
        {SkillCoolDownEvent::NAME, H(this, &PlayerCompInfoItem::OnSkillCoolDown)},
        {ActorPickGemEvent::NAME, H(this, &PlayerCompInfoItem::OnGemChange)},
        {ActorDropGemEvent::NAME, H(this, &PlayerCompInfoItem::OnGemChange)},
        {ActorInfoEvent::NAME, H(this, &PlayerCompInfoItem::OnActorInfo)},
        {ActorHPChangeEvent::NAME, H(this, &PlayerCompInfoItem::OnHPChange)},
    };
    // The order of the table matters: the local tank registers all six entries, the others skip
    // the first two and take the last four. A new handler meant for everyone must go after the
    // skill entries.
    handlers_.Register(std::span(handlers).subspan(local_ ? 0 : 2));
    // The cooldown ring stays hidden until a cooldown event arrives for the focused skill.
    SetActive(cdRoot.Get(), false);
}

PlayerCompInfoItem::~PlayerCompInfoItem() {
    // Release resets what it frees and nulls the root, so running it here after an explicit
    // Release finds nothing left to destroy.
    Release();
}

void PlayerCompInfoItem::Unregister() {
    handlers_.Unregister();
}

// Gives a pointer into the model's own player list, so use it at once and do not keep it. A
// negative or too large index, or a model without map data, gives null.
const BattlePlayerData* PlayerCompInfoItem::PlayerData() const {
    BattleModel* m = Model();
    if (m == nullptr || !m->MapData || index < 0) return nullptr;
    const auto& players = m->MapData->playerDatas;
    return static_cast<std::size_t>(index) < players.size() ? &players[static_cast<std::size_t>(index)]
                                                            : nullptr;
}

std::int32_t PlayerCompInfoItem::ActorId() const {
    return actorId_;
}

// Looked up anew on each call, as the actor may be absent from the scene; null then, and also when
// it has no PlayerComp.
PlayerComp* PlayerCompInfoItem::Player() const {
    orn::Actor* a = ActorOf(actorId_);
    return a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
}

bool PlayerCompInfoItem::IsLocalPlayer() const {
    return local_;
}

// Looks at the local player's mana whichever item is asked. Mana exactly equal to the cost is
// enough; without the actor or its mana component the answer is no.
bool PlayerCompInfoItem::CanUseSpecialSkill() const {
    BattleModel* m = Model();
    orn::Actor* a = m != nullptr ? ActorOf(m->LocalPlayerId) : nullptr;
    auto* mana = a != nullptr ? a->CompMgr().GetComp<SpecialSkillManaComp>() : nullptr;
    return mana != nullptr && mana->Mana() >= mana->SpecialParams.mana_cost;
}

// A change of skill hides the ring, since its fill belongs to the previous skill; the next
// cooldown event for the new one brings it back. Focusing the same skill again returns early and
// leaves a running ring alone.
void PlayerCompInfoItem::SetCDFocusId(std::int32_t skillId) {
    if (skillId == _cdFocusId) return;
    _cdFocusId = skillId;
    SetActive(cdRoot.Get(), false);
}

// Compares the text before setting it, because in the gem mode this runs on each Update as well as
// on gem events. Without player data the score reads 0.
void PlayerCompInfoItem::RefreshGemScore() {
    const BattlePlayerData* d = PlayerData();
    eng::Text* t = txtGemScore.Get();
    if (t == nullptr) return;
    const std::string score = std::to_string(d != nullptr ? d->gemScore : 0);
    if (t->text() != score) t->SetText(score);
}

void PlayerCompInfoItem::Update() {
    // Runs before the early returns, so pop texts keep moving while the tank is out of view or
    // dead.
    if (popItem) popItem->Update();
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    orn::Actor* actor = ActorOf(actorId_);
    PlayerComp* p = actor != nullptr ? actor->CompMgr().GetComp<PlayerComp>() : nullptr;
    eng::SceneObject* go = actor != nullptr ? actor->Go() : nullptr;
    orn::GameCamera* cam = Camera();
    // Without the tank, its object or the camera there is nothing to project. The pops are cleared
    // explicitly because their containers lie outside "other" and would stay on screen.
    if (p == nullptr || go == nullptr || cam == nullptr) {
        SetActive(other.Get(), false);
        if (popItem) popItem->Clear(false);
        return;
    }
    const eng::Vector3 pos = go->transform()->position();
    // Hit points count here: a tank at 0 loses its panel even if its object is still active and in
    // view.
    const bool visible = InView(cam->WorldToViewportPoint(pos), OFFSET_VIEW_PORT) && showFlag &&
                         p->Hp() > 0 && go->activeInHierarchy();
    SetActive(other.Get(), visible);
    // Pops are dropped only when the tank's object is inactive. A tank just killed, with its
    // object still active, therefore still shows the last damage numbers.
    if (!visible && !go->activeInHierarchy() && popItem) popItem->Clear(false);
    // Done even while hidden: the depth stays usable for the next sort, and a panel that reappears
    // is already in the right place. The anchor height is added in world space, before projection.
    const eng::Vector3 s = cam->WorldToScreenPoint(pos + eng::Vector3{0, ANCHOR_HEIGHT, 0});
    ScreenZ = s.z;
    r->transform()->SetPosition(s);

    BattleModel* m = Model();
    // At most one ball mark is on. A carrier from the local camp lights the alliance mark, any
    // other carrier the enemy mark, and for a tank that is not the carrier both go off.
    if (m != nullptr && m->MapData && m->MapData->ballData) {
        const bool carrier = m->MapData->ballData->CatcherId == actorId_;
        const BattlePlayerData* d = PlayerData();
        const bool mine = d != nullptr && d->camp == LocalCamp();
        SetActive(allianceBall.Get(), carrier && mine);
        SetActive(enemyBall.Get(), carrier && !mine);
    }
    // Polled besides the pick and drop events, so a score changed in the model without either
    // event still shows.
    if (gemMode_) RefreshGemScore();
}

void PlayerCompInfoItem::SetZOrder(int i) {
    if (eng::SceneObject* r = root.Get()) r->transform()->SetSiblingIndex(i);
}

void PlayerCompInfoItem::OnFocusSkill(const orn::Event& e) {
    if (const auto* f = dynamic_cast<const FocusSkillEvent*>(&e)) SetCDFocusId(f->SkillId);
}

// Events for skills other than the focused one are ignored, so the ring never mixes two cooldowns.
// An event with `cd` false hides it and leaves the fill as it was.
void PlayerCompInfoItem::OnSkillCoolDown(const orn::Event& e) {
    const auto* c = dynamic_cast<const SkillCoolDownEvent*>(&e);
    if (c == nullptr || c->skillId != _cdFocusId) return;
    SetActive(cdRoot.Get(), c->cd);
    if (!c->cd) return;
    // The fill is the share of time left: 3 s of 12 s gives 0.25, shrinking towards 0. A total of
    // 0 is caught first to avoid the division.
    if (eng::Image* img = cdPro.Get())
        img->fillAmount = c->totalTime > 0 ? hud::Fill01(c->leftTime / c->totalTime) : 0.0f;
}

// One handler serves both events; the casts tell which field names the tank. The new score is read
// from the model and not from the event.
void PlayerCompInfoItem::OnGemChange(const orn::Event& e) {
    std::int32_t who = 0;
    if (const auto* pick = dynamic_cast<const ActorPickGemEvent*>(&e))
        who = pick->PickerId;
    else if (const auto* drop = dynamic_cast<const ActorDropGemEvent*>(&e))
        who = drop->DroperId;
    if (who == actorId_) RefreshGemScore();
}

void PlayerCompInfoItem::OnActorInfo(const orn::Event& e) {
    const auto* i = dynamic_cast<const ActorInfoEvent*>(&e);
    if (i != nullptr && i->ActorId == actorId_ && popItem) popItem->OnActorInfoEvent(*i);
}

// Text and bar come from the event itself, so this works without looking up the tank. The event
// also decides whether the bar moves smoothly.
void PlayerCompInfoItem::OnHPChange(const orn::Event& e) {
    const auto* h = dynamic_cast<const ActorHPChangeEvent*>(&e);
    if (h == nullptr || h->ActorId != actorId_ || !hpItem) return;
    hpItem->SetHpTxt(std::to_string(h->Hp));
    hpItem->SetHpProRatio(h->Ratio, h->TweenDisplay);
}

// Handlers go first, so no event can reach an item whose views are already gone. The pop and hit
// point views are released next, while the objects under the root still exist, and the root is
// destroyed last.
void PlayerCompInfoItem::Release() {
    Unregister();
    if (popItem) popItem->Release();
    if (hpItem) hpItem->Release();
    popItem.reset();
    hpItem.reset();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

// --- BattleSkillSummonInfoItem

std::optional<std::int32_t> BattleSkillSummonInfoItem::ParseId(std::string_view text) {
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

namespace {

SkillSummonComp* SummonOf(std::int32_t id, orn::Actor** actor = nullptr) {
    orn::Actor* a = ActorOf(id);
    if (actor != nullptr) *actor = a;
    return a != nullptr ? a->CompMgr().GetComp<SkillSummonComp>() : nullptr;
}

} // namespace

BattleSkillSummonInfoItem::BattleSkillSummonInfoItem(eng::SceneObject* r, std::int32_t summonId)
    : id(summonId), root(r), handlers_(&seams::GameBus) {
    eng::Transform* rt = RootT(root);
    popItem = MakePop(rt, rt);
    using C = BattleSceneHPItem::Category;
    // Enemy is the default, kept when the summon, its respawn data or its caster cannot be found.
    // Otherwise the caster decides: the local player's own summon is Local, a teammate's is
    // Alliance.
    C category = C::Enemy;
    SkillSummonComp* s = SummonOf(id);
    const auto caster =
        s != nullptr && s->RespawnData ? s->RespawnData->CasterPlayer.CasterPlayerData : nullptr;
    BattleModel* m = Model();
    if (caster != nullptr && m != nullptr) {
        if (caster->actorId == m->LocalPlayerId)
            category = C::Local;
        else if (caster->camp == LocalCamp())
            category = C::Alliance;
    }
    scaleRoot = FindT(rt, "scale_root");
    hpItem = std::make_unique<BattleSceneHPItem>(scaleRoot.Get(), category);
    hpItem->SetHpTxt(std::to_string(hud::RoundHalfEven(s != nullptr ? s->HP() : 0.0f)));
    // The bar starts full and without a tween; later hit point events bring the real ratio.
    hpItem->SetHpProRatio(1, false);
    using H = orn::EventMgr::EventHandler;
    handlers_.Register({{ActorHPChangeEvent::NAME, H(this, &BattleSkillSummonInfoItem::OnHPChange)},
                        {ActorInfoEvent::NAME, H(this, &BattleSkillSummonInfoItem::OnActorInfo)}});
}

BattleSkillSummonInfoItem::~BattleSkillSummonInfoItem() {
    Release();
}

void BattleSkillSummonInfoItem::Unregister() {
    handlers_.Unregister();
}

void BattleSkillSummonInfoItem::OnHPChange(const orn::Event& e) {
    const auto* h = dynamic_cast<const ActorHPChangeEvent*>(&e);
    if (h == nullptr || h->ActorId != id || !hpItem) return;
    hpItem->SetHpTxt(std::to_string(h->Hp));
    hpItem->SetHpProRatio(h->Ratio, h->TweenDisplay);
}

void BattleSkillSummonInfoItem::OnActorInfo(const orn::Event& e) {
    const auto* i = dynamic_cast<const ActorInfoEvent*>(&e);
    if (i != nullptr && i->ActorId == id && popItem) popItem->OnActorInfoEvent(*i);
}

void BattleSkillSummonInfoItem::Update() {
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    orn::Actor* actor = ActorOf(id);
    eng::SceneObject* go = actor != nullptr ? actor->Go() : nullptr;
    orn::GameCamera* cam = Camera();
    if (go == nullptr) {
        // Logged once: the item stays hidden until the summon's remove event.
        if (!missingLogged_) orn::Logger::LogError("no skill summon actor to show info item:{0}", id);
        missingLogged_ = true;
        r->SetActive(false);
        return;
    }
    // Unlike the player item, pops advance only once the summon's object is known to exist.
    if (popItem) popItem->Update();
    // Without a camera the item keeps its last state and position until a later Update.
    if (cam == nullptr) return;
    const eng::Vector3 pos = go->transform()->position();
    const bool visible = InView(cam->WorldToViewportPoint(pos), OFFSET_VIEW_PORT) && go->activeInHierarchy();
    // The whole root is switched here, pops included, so they are cleared before it goes off;
    // otherwise old texts would be waiting there when the summon comes back into view.
    if (visible) {
        if (!r->activeSelf()) r->SetActive(true);
    } else if (r->activeSelf()) {
        if (popItem) popItem->Clear(false);
        r->SetActive(false);
    }
    // The depth is refreshed for hidden items too, because the sort in BattleInfoLogic::Update
    // covers the whole list.
    const eng::Vector3 s = cam->WorldToScreenPoint(pos + eng::Vector3{0, ANCHOR_HEIGHT, 0});
    ScreenZ = s.z;
    r->transform()->SetPosition(s);
}

void BattleSkillSummonInfoItem::SetZOrder(int i) {
    if (eng::SceneObject* r = root.Get()) r->transform()->SetSiblingIndex(i);
}

void BattleSkillSummonInfoItem::Release() {
    Unregister();
    if (hpItem) hpItem->Release();
    if (popItem) popItem->Release();
    hpItem.reset();
    popItem.reset();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

// --- BaseCompInfoItem

BaseCompInfoItem::BaseCompInfoItem(eng::SceneObject* r, std::int32_t i) : index(i), root(r), handlers_(&seams::GameBus) {
    BattleModel* m = Model();
    const BattleMapElementData* data = nullptr;
    if (m != nullptr && m->MapData && i >= 0 &&
        static_cast<std::size_t>(i) < m->MapData->mapElementDatas.size())
        data = &m->MapData->mapElementDatas[static_cast<std::size_t>(i)];
    if (data != nullptr) {
        // The id is kept in two forms: the original string finds the actor in the scene, the
        // number is compared with ActorInfoEvent. A string that is not a number gives 0, and the
        // scene lookup still works.
        actorKey_ = data->ActorId;
        actorId = BattleSkillSummonInfoItem::ParseId(data->ActorId).value_or(0);
        camp_ = data->TileInfo ? me_base_params::Parse(data->TileInfo->Data).camp : 0;
    }
    eng::Transform* rt = RootT(root);
    popItem = MakePop(rt, rt);
    scaleRoot = FindT(rt, "scale_root");
    using C = BattleSceneHPItem::Category;
    // A base has no Local category: it is either on the local camp's side or an enemy.
    hpItem =
        std::make_unique<BattleSceneHPItem>(scaleRoot.Get(), camp_ == LocalCamp() ? C::Alliance : C::Enemy);
    hpItem->SetHpTxt(std::to_string(hud::RoundHalfEven(data != nullptr ? data->HP : 0.0f)));
    using H = orn::EventMgr::EventHandler;
    handlers_.Register({{BaseHPChangeEvent::NAME, H(this, &BaseCompInfoItem::OnBaseHPChange)},
                        {ActorInfoEvent::NAME, H(this, &BaseCompInfoItem::OnActorInfo)}});
    hpItem->SetHpProRatio(1, false);
}

BaseCompInfoItem::~BaseCompInfoItem() {
    Release();
}

void BaseCompInfoItem::Unregister() {
    handlers_.Unregister();
}

// The event names a camp, not an actor, so each base item of that camp takes the new value. The
// bar change is always tweened here.
void BaseCompInfoItem::OnBaseHPChange(const orn::Event& e) {
    const auto* c = dynamic_cast<const BaseHPChangeEvent*>(&e);
    if (c == nullptr || c->Camp != camp_ || !hpItem) return;
    hpItem->SetHpTxt(std::to_string(c->Hp));
    hpItem->SetHpProRatio(c->Ratio, true);
}

void BaseCompInfoItem::OnActorInfo(const orn::Event& e) {
    const auto* i = dynamic_cast<const ActorInfoEvent*>(&e);
    if (i != nullptr && i->ActorId == actorId && popItem) popItem->OnActorInfoEvent(*i);
}

void BaseCompInfoItem::Update() {
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    if (popItem) popItem->Update();
    orn::GameMgr* gm = Gm();
    orn::Actor* actor = gm != nullptr ? gm->SceneMgr().GetActor(std::string_view(actorKey_)) : nullptr;
    eng::SceneObject* go = actor != nullptr ? actor->Go() : nullptr;
    if (go == nullptr) {
        // Logged once per item, since Update would otherwise repeat the message each frame while
        // the actor is missing.
        if (!missingLogged_) orn::Logger::LogError("no base actor to show info item:{0}", actorKey_);
        missingLogged_ = true;
        if (r->activeSelf()) {
            if (popItem) popItem->Clear(false);
            r->SetActive(false);
        }
        return;
    }
    orn::GameCamera* cam = Camera();
    if (cam == nullptr) return;
    const eng::Vector3 pos = go->transform()->position();
    // Position and depth are updated only in view, which is enough here because bases are not
    // sorted by depth.
    if (InView(cam->WorldToViewportPoint(pos), OFFSET_VIEW_PORT)) {
        if (!r->activeSelf()) r->SetActive(true);
        const eng::Vector3 s = cam->WorldToScreenPoint(pos + eng::Vector3{0, ANCHOR_HEIGHT, 0});
        ScreenZ = s.z;
        r->transform()->SetPosition(s);
    } else if (r->activeSelf()) {
        if (popItem) popItem->Clear(false);
        r->SetActive(false);
    }
}

void BaseCompInfoItem::SetZOrder(int i) {
    if (eng::SceneObject* r = root.Get()) r->transform()->SetSiblingIndex(i);
}

void BaseCompInfoItem::Release() {
    Unregister();
    if (popItem) popItem->Release();
    if (hpItem) hpItem->Release();
    popItem.reset();
    hpItem.reset();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

// --- BattleMiniPlayerItem

BattleMiniPlayerItem::BattleMiniPlayerItem(eng::SceneObject* r, std::int32_t i, float ratio)
    : index(i), root(r), mapRatio(ratio) {}

// Maps the ground plane to the map: world x becomes x and world z becomes y, height is ignored.
// With a ratio of 2, a tank at x 3, z -4 lands at (6, -8). If the tank is missing the dot stays at
// its last place.
void BattleMiniPlayerItem::Update() {
    eng::SceneObject* r = root.Get();
    BattleModel* m = Model();
    if (r == nullptr || m == nullptr || !m->MapData || index < 0 ||
        static_cast<std::size_t>(index) >= m->MapData->playerDatas.size())
        return;
    orn::Actor* a = ActorOf(m->MapData->playerDatas[static_cast<std::size_t>(index)].actorId);
    eng::SceneObject* go = a != nullptr ? a->Go() : nullptr;
    auto* rt = dynamic_cast<eng::RectTransform*>(r->transform());
    if (go == nullptr || rt == nullptr) return;
    const eng::Vector3 p = go->transform()->localPosition();
    rt->SetAnchoredPosition({p.x * mapRatio, p.z * mapRatio});
}

void BattleMiniPlayerItem::Release() {
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

// --- BattleInfoLogic

BattleInfoLogic::BattleInfoLogic() : handlers_(&seams::GameBus) {}

BattleInfoLogic::~BattleInfoLogic() {
    ReleaseAll();
    Unregister();
}

void BattleInfoLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* f = Owner();
    BindRoot(f != nullptr ? f->Root() : nullptr);
}

// May run again for a new root: the objects are bound afresh and the handlers registered once. A
// null root changes nothing. Summon events are heard only from here on, so the root must be bound
// before the first summon appears.
void BattleInfoLogic::BindRoot(eng::SceneObject* r) {
    if (r == nullptr) return;
    root_ = r;
    eng::Transform* rt = r->transform();
    rt->SetAsFirstSibling();
    // A child that is not found gives null; Clone then returns null too, and that kind of item is
    // simply not created.
    auto obj = [&](const char* n) {
        eng::Transform* t = rt->Find(n);
        return t != nullptr ? t->sceneObject() : nullptr;
    };
    playerTpl = obj("player_info_prefab");
    baseTpl = obj("base_info_prefab");
    summonTpl = obj("skill_summon_info_prefab");
    conPlayerInfo = rt->Find("con_player_info");
    conBaseInfo = rt->Find("con_base_info");
    conSkillSummonInfo = rt->Find("con_skill_summon_info");
    // Drops the registrations of an earlier bind, so one event does not run the same handler
    // twice.
    Unregister();
    using H = orn::EventMgr::EventHandler;
    handlers_.Register({{AddSkillSummonInfoEvent::NAME, H(this, &BattleInfoLogic::OnAddSummon)},
                        {RemoveSkillSummonInfoEvent::NAME, H(this, &BattleInfoLogic::OnRemoveSummon)},
                        {BattleInfoEvent::NAME, H(this, &BattleInfoLogic::OnBattleInfo)}});
}

void BattleInfoLogic::Unregister() {
    handlers_.Unregister();
}

// Updates right after building, so the new items are placed over their actors at once and do not
// wait for the next frame at the template's position.
void BattleInfoLogic::OnTransitionInBegin() {
    InitViewFromModel();
    Update();
}

eng::SceneObject* BattleInfoLogic::Clone(eng::SceneObject* tpl, eng::Transform* con) const {
    if (tpl == nullptr || con == nullptr) return nullptr;
    eng::SceneObject* c = eng::InstantiateObject(*tpl, con, false);
    // The templates are inactive, and so is a fresh copy until it is switched on here.
    c->SetActive(true);
    return c;
}

// Rebuilds players and bases from the model and can be called repeatedly. Summon items are left
// alone, because they come and go by events and could not be rebuilt from these lists.
void BattleInfoLogic::InitViewFromModel() {
    for (auto& item : playerInfoItems)
        item->Release();
    playerInfoItems.clear();
    for (auto& item : baseInfoItems)
        item->Release();
    baseInfoItems.clear();
    BattleModel* m = Model();
    if (m == nullptr || !m->MapData) return;
    const bool tutorial = m->MapData->IsTutorial();
    const auto& players = m->MapData->playerDatas;
    for (std::size_t i = 0; i < players.size(); ++i) {
        // In the tutorial the local tank gets no panel. Items carry the index in playerDatas, not
        // their place in the item list: with the local tank at 0 of three players, the two items
        // hold 1 and 2.
        if (tutorial && players[i].actorId == m->LocalPlayerId) continue;
        if (eng::SceneObject* c = Clone(playerTpl.Get(), conPlayerInfo.Get()))
            playerInfoItems.push_back(std::make_unique<PlayerCompInfoItem>(c, static_cast<std::int32_t>(i)));
    }
    const auto& elements = m->MapData->mapElementDatas;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Only map elements whose table row has the type "base" get an item; those without tile
        // data or a known row are skipped.
        if (!elements[i].TileInfo) continue;
        const auto row = map_element::GetById(elements[i].TileInfo->TileConfId);
        if (row == nullptr || row->type != "base") continue;
        if (eng::SceneObject* c = Clone(baseTpl.Get(), conBaseInfo.Get()))
            baseInfoItems.push_back(std::make_unique<BaseCompInfoItem>(c, static_cast<std::int32_t>(i)));
    }
}

// Sorts by the depths stored in the previous Update, so the order lags one frame behind movement,
// and new items find their place on their second Update. After sorting, list position and sibling
// index agree.
void BattleInfoLogic::Update() {
    SortByDepth(playerInfoItems);
    for (std::size_t i = 0; i < playerInfoItems.size(); ++i) {
        playerInfoItems[i]->SetZOrder(static_cast<int>(i));
        playerInfoItems[i]->Update();
    }
    for (auto& item : baseInfoItems)
        item->Update();
    SortByDepth(skillSummonInfoItems);
    for (std::size_t i = 0; i < skillSummonInfoItems.size(); ++i) {
        skillSummonInfoItems[i]->SetZOrder(static_cast<int>(i));
        skillSummonInfoItems[i]->Update();
    }
}

// The list owns the items; the dictionary only points to them by their string id. Sorting or
// growing the list moves the unique_ptrs but not the items, so those pointers stay valid. A second
// add with the same id is ignored.
void BattleInfoLogic::AddSkillSummonInfo(const std::string& id) {
    if (skillSummonInfoDic.find(id) != skillSummonInfoDic.end()) return;
    const std::optional<std::int32_t> parsed = BattleSkillSummonInfoItem::ParseId(id);
    if (!parsed) {
        orn::Logger::LogError("bad summon id:{0}", id);
        return;
    }
    eng::SceneObject* c = Clone(summonTpl.Get(), conSkillSummonInfo.Get());
    if (c == nullptr) return;
    skillSummonInfoItems.push_back(std::make_unique<BattleSkillSummonInfoItem>(c, *parsed));
    skillSummonInfoDic.emplace(id, skillSummonInfoItems.back().get());
}

void BattleInfoLogic::RemoveSkillSummonInfo(const std::string& id) {
    auto it = skillSummonInfoDic.find(id);
    if (it == skillSummonInfoDic.end()) return;
    BattleSkillSummonInfoItem* item = it->second;
    skillSummonInfoDic.erase(it);
    for (auto i = skillSummonInfoItems.begin(); i != skillSummonInfoItems.end(); ++i) {
        if (i->get() != item) continue;
        // Taken out of the list before it is released, so neither container holds a released item.
        // The loop must stop after the erase, which invalidates the iterator.
        std::unique_ptr<BattleSkillSummonInfoItem> gone = std::move(*i);
        skillSummonInfoItems.erase(i);
        gone->Release();
        break;
    }
}

void BattleInfoLogic::OnAddSummon(const orn::Event& e) {
    if (const auto* a = dynamic_cast<const AddSkillSummonInfoEvent*>(&e)) AddSkillSummonInfo(a->id);
}

void BattleInfoLogic::OnRemoveSummon(const orn::Event& e) {
    if (const auto* r = dynamic_cast<const RemoveSkillSummonInfoEvent*>(&e)) RemoveSkillSummonInfo(r->id);
}

void BattleInfoLogic::OnBattleInfo(const orn::Event& e) {
    const auto* b = dynamic_cast<const BattleInfoEvent*>(&e);
    eng::SceneObject* r = root_.Get();
    if (b == nullptr || r == nullptr) return;
    // An animated change only fires the trigger on the root's animator and leaves the active flag
    // alone; a plain one switches the root directly.
    if (b->Anim) {
        if (auto* a = r->GetComponent<eng::Animator>()) a->SetTrigger(b->Show ? SHOW : HIDE);
    } else {
        r->SetActive(b->Show);
    }
}

void BattleInfoLogic::ReleaseAll() {
    for (auto& item : playerInfoItems)
        item->Release();
    playerInfoItems.clear();
    for (auto& item : baseInfoItems)
        item->Release();
    baseInfoItems.clear();
    for (auto& item : skillSummonInfoItems)
        item->Release();
    skillSummonInfoItems.clear();
    // Cleared together with the list, since its pointers dangle once the items are gone.
    skillSummonInfoDic.clear();
}

// The destructor repeats both steps; by then the lists are empty and nothing is released twice.
void BattleInfoLogic::OnDestroy() {
    ReleaseAll();
    Unregister();
}

} // namespace skarn
