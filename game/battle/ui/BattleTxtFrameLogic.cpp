#include "game/battle/ui/BattleTxtFrameLogic.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

namespace {

eng::Transform* FindT(eng::Transform* t, const char* path) {
    return t != nullptr ? t->Find(path) : nullptr;
}

template <class T> T* CompAt(eng::Transform* t, const char* path) {
    eng::Transform* c = FindT(t, path);
    return c != nullptr ? c->sceneObject()->GetComponent<T>() : nullptr;
}

eng::SceneObject* ObjAt(eng::Transform* t, const char* path) {
    eng::Transform* c = FindT(t, path);
    return c != nullptr ? c->sceneObject() : nullptr;
}

// Peer nicknames are shown as written, never as markup.
void SetNick(eng::Text* t, const std::string& nick) {
    if (t == nullptr) return;
    t->supportRichText = false;
    t->SetText(nick);
}

void SetPortrait(PlayerPortrait* p, const std::string& pic) {
    if (p != nullptr) p->SetPortrait(pic, std::string());
}

void SetLabel(orn::LocalizationText* t, const std::string& txt, bool useKey) {
    if (t == nullptr) return;
    if (useKey)
        t->SetLocalizationID(txt);
    else
        t->SetText(txt);
}

int LocalCamp() {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->LocalPlayerCamp() : 0;
}

// The player's data and match record, or null (warned) when either is missing.
const BattleModel::MatchUserInfo* Record(std::int32_t actorId, std::int32_t* camp) {
    BattleModel* m = BattleHelper::Model();
    if (m != nullptr && actorId != 0) {
        const BattlePlayerData& d = m->GetPlayerDataByActorId(actorId);
        if (d.actorId == actorId) {
            *camp = d.camp;
            if (const BattleModel::MatchUserInfo* info = m->GetMatchUserInfo(d.camp, d.campIndex))
                return info;
        }
    }
    orn::Logger::LogWarning("no player for feed: {0}", actorId);
    return nullptr;
}

} // namespace

// --- items

BattleTxtInfoItem::BattleTxtInfoItem(eng::SceneObject* r, std::int32_t c, Cat k) : root(r), camp(c), cat(k) {
    hideEndListener = std::make_shared<orn::AnimationEventListener>(this, "OnHideEnd");
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::BATTLE_TXT_INFO_HIDE_END,
                                                       hideEndListener);
}

BattleTxtInfoItem::~BattleTxtInfoItem() {
    Destroy();
}

void BattleTxtInfoItem::CacheReference() {
    eng::SceneObject* r = root.Get();
    animator = r != nullptr ? r->GetComponent<eng::Animator>() : nullptr;
}

bool BattleTxtInfoItem::Active() const {
    eng::SceneObject* r = root.Get();
    return r != nullptr && r->activeSelf();
}

void BattleTxtInfoItem::Show() {
    ShowTimer = 0;
    if (eng::SceneObject* r = root.Get()) r->SetActive(true);
    if (eng::Animator* a = animator.Get()) {
        a->SetTrigger(SHOW);
        a->Evaluate(0);
    }
}

void BattleTxtInfoItem::Hide() {
    if (eng::Animator* a = animator.Get()) {
        a->SetTrigger(HIDE);
        a->Evaluate(0);
    }
}

void BattleTxtInfoItem::Update(float dt) {
    if (Active()) ShowTimer += dt;
}

void BattleTxtInfoItem::OnHideEnd(eng::SceneObject* obj) {
    eng::SceneObject* r = root.Get();
    if (r != nullptr && obj == r) r->SetActive(false);
}

void BattleTxtInfoItem::Destroy() {
    if (hideEndListener) {
        orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::BATTLE_TXT_INFO_HIDE_END,
                                                             hideEndListener);
        hideEndListener.reset();
    }
    root = nullptr;
    animator = nullptr;
}

BattleTxtKillInfoItem::BattleTxtKillInfoItem(eng::SceneObject* r, std::int32_t c)
    : BattleTxtInfoItem(r, c, Cat::Kill) {}

void BattleTxtKillInfoItem::CacheReference() {
    BattleTxtInfoItem::CacheReference();
    eng::Transform* t = root.Get() != nullptr ? root.Get()->transform() : nullptr;
    txtKiller = CompAt<eng::Text>(t, "con/txt_killer");
    txtDead = CompAt<eng::Text>(t, "con/txt_dead");
    killerPortrait = CompAt<PlayerPortrait>(t, "player_portrait_killer");
    deadPortrait = CompAt<PlayerPortrait>(t, "player_portrait_dead");
}

void BattleTxtKillInfoItem::SetData(const std::string& killer, const std::string& dead,
                                    const BattleModel::MatchUserInfo& killerInfo,
                                    const BattleModel::MatchUserInfo& deadInfo) {
    SetNick(txtKiller.Get(), killer);
    SetNick(txtDead.Get(), dead);
    SetPortrait(killerPortrait.Get(), killerInfo.Pic);
    SetPortrait(deadPortrait.Get(), deadInfo.Pic);
}

BattleTxtGoalInfoItem::BattleTxtGoalInfoItem(eng::SceneObject* r, std::int32_t c)
    : BattleTxtInfoItem(r, c, Cat::Goal) {}

void BattleTxtGoalInfoItem::CacheReference() {
    BattleTxtInfoItem::CacheReference();
    eng::Transform* t = root.Get() != nullptr ? root.Get()->transform() : nullptr;
    txtGoaler = CompAt<eng::Text>(t, "con/txt_goaler");
    txtInfo = CompAt<orn::LocalizationText>(t, "con/txt_info");
    goalerPortrait = CompAt<PlayerPortrait>(t, "player_portrait_goaler");
}

void BattleTxtGoalInfoItem::SetData(const std::string& goaler, std::int32_t goalerCamp,
                                    const BattleModel::MatchUserInfo& info) {
    SetNick(txtGoaler.Get(), goaler);
    if (orn::LocalizationText* t = txtInfo.Get()) t->SetLocalizationID(goalerCamp == camp ? GOAL : OWN_GOAL);
    SetPortrait(goalerPortrait.Get(), info.Pic);
}

// --- frame

const std::vector<std::pair<std::string_view, BattleTxtFrameLogic::Handler>>&
BattleTxtFrameLogic::Handlers() {
    static const std::vector<std::pair<std::string_view, Handler>> h = {
        {BattleTxtUpTitleEvent::NAME, &BattleTxtFrameLogic::OnUpTitle},
        {GameModeTxtEvent::NAME, &BattleTxtFrameLogic::OnGameMode},
        {BattleTxtGoalInfoEvent::NAME, &BattleTxtFrameLogic::OnGoal},
        {BattleTxtKillInfoEvent::NAME, &BattleTxtFrameLogic::OnKill},
        {DragTxtEvent::NAME, &BattleTxtFrameLogic::OnDrag},
    };
    return h;
}

BattleTxtFrameLogic::BattleTxtFrameLogic() : handlers_(&seams::GameBus) {}

BattleTxtFrameLogic::~BattleTxtFrameLogic() {
    Unregister();
    ReleaseImg();
}

void BattleTxtFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* r = f != nullptr ? f->Root() : nullptr;
    if (r == nullptr) return;
    eng::Transform* rt = r->transform();
    conUpTitle = FindT(rt, "con_txt_up_title");
    txtUpTitle = CompAt<orn::LocalizationText>(conUpTitle.Get(), "img/img/txt_up_title");
    conGameMode = FindT(rt, "con_game_mode");
    conGameModeName = FindT(conGameMode.Get(), "con_game_mode_name");
    imgGameMode = CompAt<eng::Image>(conGameModeName.Get(), "img_game_mode");
    eng::Transform* img = FindT(conGameModeName.Get(), "img_game_mode");
    txtGameModeName = CompAt<orn::LocalizationText>(img, "txt_game_mode_name");
    txtGameModeDesc = CompAt<orn::LocalizationText>(conGameMode.Get(), "txt_game_mode_desc");
    conInfo = FindT(rt, "con_info");
    campAllianceKillPfb = ObjAt(conInfo.Get(), "camp_alliance_kill_info_pfb");
    campEnemyKillPfb = ObjAt(conInfo.Get(), "camp_enemy_kill_info_pfb");
    campAllianceGoalPfb = ObjAt(conInfo.Get(), "camp_alliance_goal_info_pfb");
    campEnemyGoalPfb = ObjAt(conInfo.Get(), "camp_enemy_goal_info_pfb");
    conDrag = FindT(rt, "con_drag");
    if (eng::Transform* g = conGameMode.Get()) g->sceneObject()->SetActive(false);

    const std::int32_t c = LocalCamp();
    for (std::size_t i = 0; i < POOL_ROUNDS; ++i) {
        for (auto [cat, camp] :
             {std::pair{BattleTxtInfoItem::Cat::Kill, c}, std::pair{BattleTxtInfoItem::Cat::Kill, 3 - c},
              std::pair{BattleTxtInfoItem::Cat::Goal, c}, std::pair{BattleTxtInfoItem::Cat::Goal, 3 - c}}) {
            if (auto item = CreateInfoItem(cat, camp)) unUsedItems.push_back(std::move(item));
        }
    }
}

void BattleTxtFrameLogic::OnTransitionInBegin() {
    Register();
}

void BattleTxtFrameLogic::OnTransitionOutBegin() {
    Unregister();
}

void BattleTxtFrameLogic::OnDestroy() {
    ReleaseImg();
    Unregister();
    for (auto& item : txtInfoQueue)
        item->Destroy();
    for (auto& item : unUsedItems)
        item->Destroy();
    txtInfoQueue.clear();
    unUsedItems.clear();
}

void BattleTxtFrameLogic::Register() {
    Unregister();
    handlers_.RegisterMethods(this, Handlers());
}

void BattleTxtFrameLogic::Unregister() {
    handlers_.Unregister();
}

void BattleTxtFrameLogic::ReleaseImg() {
    if (imgGameModeRef != nullptr) imgGameModeRef->Release();
    imgGameModeRef = nullptr;
}

std::unique_ptr<BattleTxtInfoItem> BattleTxtFrameLogic::CreateInfoItem(BattleTxtInfoItem::Cat cat,
                                                                       std::int32_t camp) const {
    const bool mine = camp == LocalCamp();
    eng::SceneObject* tpl = nullptr;
    if (cat == BattleTxtInfoItem::Cat::Kill)
        tpl = mine ? campAllianceKillPfb.Get() : campEnemyKillPfb.Get();
    else if (cat == BattleTxtInfoItem::Cat::Goal)
        tpl = mine ? campAllianceGoalPfb.Get() : campEnemyGoalPfb.Get();
    if (tpl == nullptr || conInfo.Get() == nullptr) return nullptr;
    eng::SceneObject* clone = eng::InstantiateObject(*tpl, conInfo.Get(), false);
    if (clone == nullptr) return nullptr;
    std::unique_ptr<BattleTxtInfoItem> item;
    if (cat == BattleTxtInfoItem::Cat::Kill)
        item = std::make_unique<BattleTxtKillInfoItem>(clone, camp);
    else
        item = std::make_unique<BattleTxtGoalInfoItem>(clone, camp);
    item->CacheReference();
    return item;
}

std::unique_ptr<BattleTxtInfoItem> BattleTxtFrameLogic::GetUnUsedItem(BattleTxtInfoItem::Cat cat,
                                                                      std::int32_t camp) {
    auto it = std::find_if(unUsedItems.begin(), unUsedItems.end(),
                           [&](const auto& i) { return i->ItemCat() == cat && i->Camp() == camp; });
    if (it == unUsedItems.end()) return CreateInfoItem(cat, camp);
    std::unique_ptr<BattleTxtInfoItem> item = std::move(*it);
    unUsedItems.erase(it);
    return item;
}

void BattleTxtFrameLogic::PutUnUsedItem(std::unique_ptr<BattleTxtInfoItem> item) {
    if (!item) return;
    const bool there = std::any_of(unUsedItems.begin(), unUsedItems.end(),
                                   [&](const auto& i) { return i.get() == item.get(); });
    if (!there) unUsedItems.push_back(std::move(item));
}

void BattleTxtFrameLogic::Enqueue(std::unique_ptr<BattleTxtInfoItem> item) {
    if (item) txtInfoQueue.push_back(std::move(item));
}

void BattleTxtFrameLogic::Update() {
    RunQueue(eng::Time::deltaTime());
}

void BattleTxtFrameLogic::RunQueue(float dt) {
    if (txtInfoQueue.empty()) return;
    BattleTxtInfoItem& head = *txtInfoQueue.front();
    if (!head.Active()) {
        head.Show();
        return;
    }
    const auto retire = [this] {
        txtInfoQueue.front()->Hide();
        std::unique_ptr<BattleTxtInfoItem> done = std::move(txtInfoQueue.front());
        txtInfoQueue.pop_front();
        PutUnUsedItem(std::move(done));
    };
    if (txtInfoQueue.size() == 1 && head.ShowTimer >= MAX_SHOW) {
        retire();
        return;
    }
    if (txtInfoQueue.size() < MAX_IN_QUEUE || head.ShowTimer < MIN_SHOW) {
        head.Update(dt);
        return;
    }
    retire();
    txtInfoQueue.front()->Show();
}

void BattleTxtFrameLogic::OnKill(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleTxtKillInfoEvent*>(&e);
    if (ev == nullptr) return;
    std::int32_t killerCamp = 0, deadCamp = 0;
    const BattleModel::MatchUserInfo* killer = Record(ev->KillerId, &killerCamp);
    const BattleModel::MatchUserInfo* dead = Record(ev->DeadId, &deadCamp);
    if (killer == nullptr || dead == nullptr) return;
    auto item = GetUnUsedItem(BattleTxtInfoItem::Cat::Kill, killerCamp);
    if (auto* k = dynamic_cast<BattleTxtKillInfoItem*>(item.get()))
        k->SetData(killer->Nick, dead->Nick, *killer, *dead);
    Enqueue(std::move(item));
}

void BattleTxtFrameLogic::OnGoal(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleTxtGoalInfoEvent*>(&e);
    if (ev == nullptr) return;
    std::int32_t goalerCamp = 0;
    const BattleModel::MatchUserInfo* goaler = Record(ev->GoalerId, &goalerCamp);
    if (goaler == nullptr) return;
    auto item = GetUnUsedItem(BattleTxtInfoItem::Cat::Goal, 3 - ev->GoalCamp);
    if (auto* g = dynamic_cast<BattleTxtGoalInfoItem*>(item.get()))
        g->SetData(goaler->Nick, goalerCamp, *goaler);
    Enqueue(std::move(item));
}

void BattleTxtFrameLogic::OnUpTitle(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleTxtUpTitleEvent*>(&e);
    if (ev == nullptr) return;
    if (eng::Transform* t = conUpTitle.Get())
        if (auto* a = t->sceneObject()->GetComponent<eng::Animator>()) a->SetTrigger(ev->Show ? SHOW : HIDE);
    if (ev->Show && !ev->Txt.empty()) SetLabel(txtUpTitle.Get(), ev->Txt, ev->UseKey);
}

void BattleTxtFrameLogic::OnGameMode(const orn::Event& e) {
    const auto* ev = dynamic_cast<const GameModeTxtEvent*>(&e);
    if (ev == nullptr) return;
    if (eng::Transform* g = conGameMode.Get()) g->sceneObject()->SetActive(ev->Show);
    if (!ev->Show) return;
    if (!ev->TxtName.empty()) SetLabel(txtGameModeName.Get(), ev->TxtName, ev->UseKey);
    if (!ev->TxtDesc.empty()) SetLabel(txtGameModeDesc.Get(), ev->TxtDesc, ev->UseKey);
    if (ev->Img.empty()) return;
    if (!orn::IsSafeResName(ev->Img)) {
        orn::Logger::LogError("load game mode img failed:{0}", ev->Img);
        return;
    }
    orn::IAssetSource::Current().GetAssetAsync(
        ev->Img,
        [self = eng::Weak<BattleTxtFrameLogic>(this)](const std::string& n, orn::IAssetHandle* h, int err) {
            if (BattleTxtFrameLogic* f = self.Get()) f->OnGameModeImg(n, h, err);
        });
}

void BattleTxtFrameLogic::OnGameModeImg(const std::string& name, orn::IAssetHandle* handle, int err) {
    auto* tex = handle != nullptr && err == 0 ? dynamic_cast<eng::Texture2D*>(handle->Asset()) : nullptr;
    if (tex == nullptr) {
        orn::Logger::LogError("load game mode img failed:{0}", name);
        return;
    }
    ReleaseImg();
    handle->AddRef();
    imgGameModeRef = handle;
    eng::Image* img = imgGameMode.Get();
    if (img == nullptr) return;
    const auto* rt = dynamic_cast<const eng::RectTransform*>(img->sceneObject()->transform());
    // The handle keeps the bundle's texture; the sprite shares it without owning it.
    std::shared_ptr<eng::Texture2D> shared(std::shared_ptr<eng::Texture2D>(), tex);
    img->SetSprite(eng::Sprite::Create(
        shared, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        rt != nullptr ? rt->pivot() : eng::Vector2{0.5f, 0.5f}, 100.0f, 1, eng::SpriteMeshType::FullRect,
        eng::Vector4(80, 0, 20, 0)));
}

void BattleTxtFrameLogic::OnDrag(const orn::Event& e) {
    const auto* ev = dynamic_cast<const DragTxtEvent*>(&e);
    if (ev == nullptr) return;
    if (eng::Transform* d = conDrag.Get()) d->sceneObject()->SetActive(ev->Show);
}

} // namespace skarn
