// The map half of the actor factory: element actors by their map_element type, the ball and the gems.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BaseComp.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/DestructibleBarrierComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/GemRespawnerComp.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/actors/MapElementParams.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/actors/StaticBarrierComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"

namespace skarn {

namespace {

using ActorList = ActorFactory::ActorList;
using Maker = ActorList (*)(const BattleMapElementData&);

// Given to elements whose row is missing or has no positive max_hp. The spelling is part of the
// value.
constexpr const char* IMMORTAL_TYPE = "map_element_immportal";
constexpr const char* DESTRUCTIBLE_TYPE = "map_element_destructible";
constexpr const char* BALL_MODEL = "fx_p_Fireball.prefab";
constexpr const char* GEM_MODEL = "fx_p_Gem.prefab";

// The element type table, built the first time an element is made.
class MapElementTypes {
public:
    // The pointer stays good until ResetForTest drops the table, so fetch it for each use rather
    // than keeping it. Nothing is locked here, which fits the factory's single-thread rule.
    static const std::unordered_map<std::string, Maker>* Get() {
        if (!table_) {
            table_ = std::make_unique<std::unordered_map<std::string, Maker>>(std::unordered_map<std::string, Maker>{
                {"barrier_hard", &ActorFactory::CreateDestructibleBarrierComps},
                {"barrier_normal", &ActorFactory::CreateDestructibleBarrierComps},
                {"barrier_static", &ActorFactory::CreateStaticBarrierComps},
                {"base", &ActorFactory::CreateBaseComp},
                {"grass", &ActorFactory::CreateGrassComp},
                {"goal", &ActorFactory::CreateGoals},
                {"respawner_gem", &ActorFactory::CreateGemRespawners},
                {"respawner_tank", &ActorFactory::CreateCommonMapElements},
                {"decoration", &ActorFactory::CreateCommonMapElements},
                {"respawner_ball", &ActorFactory::CreateCommonMapElements},
            });
        }
        return table_.get();
    }
    static void ResetForTest() { table_.reset(); }

private:
    static inline std::unique_ptr<std::unordered_map<std::string, Maker>> table_;
};

// Null both for an element without tile info and for an id the table does not know; the callers
// below treat the two alike.
map_element::Ptr RowOf(const BattleMapElementData& data) {
    return data.TileInfo ? map_element::GetById(data.TileInfo->TileConfId) : nullptr;
}

// Within the match's map; the data core refuses other rectangles already, so this only guards later callers.
bool RectWithinMap(const BattleMapElementData& data) {
    BattleModel* m = BattleHelper::Model();
    // Without a model or its map data there is no size to compare with, so the rectangle is
    // refused and logged just like one that lies outside. Elements therefore need the match's map
    // to be set first.
    const map_list::Ptr conf = m && m->MapData ? m->MapData->config : nullptr;
    if (conf && data.TileRect.IsInside(conf->width, conf->height)) return true;
    orn::Logger::LogError("bad map actor rect:{0}", data.ActorId);
    return false;
}

// Gives the actor its identity but no components and no loader. The id is the record's string as
// it stands, and the type comes from the row's hit points.
std::unique_ptr<orn::Actor> NewElementActor(const BattleMapElementData& data) {
    RegisterMapElementArtComponents();
    auto actor = std::make_unique<orn::Actor>();
    actor->SetName(data.ActorId);
    actor->SetID(data.ActorId);
    actor->SetType(ActorFactory::GetMapElementActorType(data));
    return actor;
}

// Gives the actor a fixed box over its tile rectangle. The rectangle's width runs along X and its
// height along Z, while the vertical extent comes from the caller: a converted rectangle 2 by 3
// with height 1.5 and centreY 0.75 gives a box of size (2, 1.5, 3) standing on the ground.
void AddBoxCollider(orn::Actor& actor, const BattleMapElementData& data, int mask, int collisionMask, float centreY,
                    float height) {
    auto collider = std::make_shared<ClientAABBPhxCollider>(data.ActorId);
    collider->SetStaticTile(true);
    collider->SetTileRect(data.TileRect);
    collider->SetMask(mask);
    collider->SetCollisionMask(collisionMask);
    const eng::Rect r = TileHelper::TileRectToRect(data.TileRect);
    const eng::Vector2 c = r.center();
    collider->SetBounds(eng::Bounds(eng::Vector3(c.x, centreY, c.y), eng::Vector3(r.width, height, r.height)));
    auto comp = std::make_unique<ClientAABBPhxColliderComp>(collider);
    // Map elements stay where they are, unlike the tank and projectile colliders, which set this
    // to false.
    comp->Static = true;
    actor.CompMgr().AddComp(std::move(comp));
}

// Starts the load after the actor has taken ownership of the loader. An empty name is passed on
// unchanged, so a builder that must not load one has to check beforehand, as CreateGoals does. The
// parameter object is a local and ends with this call.
void LoadModel(orn::Actor& actor, const std::string& name) {
    auto loader = std::make_unique<SingleGoLoader>();
    SingleGoLoader* raw = loader.get();
    actor.SetLoader(std::move(loader));
    const SingleGoLoaderParam param(name);
    raw->Load(&param);
}

std::string CampFormatted(const std::string& appearance, std::int32_t camp) {
    // An empty appearance stays empty instead of being run through the name formatting with a
    // colour.
    if (appearance.empty()) return {};
    return BattleHelper::FormatResName(appearance, BattleHelper::GetColorByCamp(camp));
}

// Fits a single actor to the list that the type table's makers return. A null actor gives an empty
// list, so callers never meet a null entry from here.
ActorList One(std::unique_ptr<orn::Actor> a) {
    ActorList list;
    if (a) list.push_back(std::move(a));
    return list;
}

// The shape shared by barriers, bases and grass: actor, box, element component, model.
template <typename MakeComp>
std::unique_ptr<orn::Actor> BoxedElement(const BattleMapElementData& data, int mask, int collisionMask, bool grass,
                                         MakeComp makeComp, const std::function<std::string()>& model) {
    ActorFactory::NameBattleLayers();
    auto row = RowOf(data);
    // Grass ignores the row and gets a box from 0 to 2. Other elements take the row's height and
    // half of it as the centre, so a height of 1.5 spans 0 to 1.5. Without a row the box is flat.
    const float height = grass ? 2.0f : (row ? row->height : 0.0f);
    const float centre = grass ? 1.0f : height * 0.5f;
    auto actor = NewElementActor(data);
    AddBoxCollider(*actor, data, mask, collisionMask, centre, height);
    // Both callables run inside this function, after the collider is on the actor, so they may
    // capture the caller's arguments by reference.
    actor->CompMgr().AddComp(makeComp());
    LoadModel(*actor, model());
    return actor;
}

std::string Appearance(const BattleMapElementData& data) {
    auto row = RowOf(data);
    return row ? row->appearance : std::string();
}

} // namespace

void ActorFactory::ResetMapElementTypesForTest() { MapElementTypes::ResetForTest(); }

// No value means the element was refused: missing row, empty or unlisted type, or a bad rectangle.
// An empty list is different: the maker ran and had nothing to build, such as a goal without an
// appearance. The type is tested before the rectangle, so only a listed type can log a bad
// rectangle.
std::optional<ActorFactory::ActorList> ActorFactory::CreateMapElementActors(const BattleMapElementData& data) {
    auto row = RowOf(data);
    if (!row || row->type.empty()) return std::nullopt;
    const auto* table = MapElementTypes::Get();
    auto it = table->find(row->type);
    if (it == table->end()) return std::nullopt;
    if (!RectWithinMap(data)) return std::nullopt;
    return it->second(data);
}

std::string ActorFactory::GetMapElementActorType(const BattleMapElementData& data) {
    auto row = RowOf(data);
    // Hit points decide here, not the row's type: a barrier row with max_hp 0 gets the immortal
    // type, and one with 1 or more the destructible type.
    return row && row->max_hp > 0 ? DESTRUCTIBLE_TYPE : IMMORTAL_TYPE;
}

// Splits the rectangle into one actor per tile. Both corners are inclusive, so LB (2, 3) and RT
// (3, 4) give four actors.
ActorFactory::ActorList ActorFactory::CreateStaticBarrierComps(const BattleMapElementData& data) {
    ActorList list;
    if (data.TileRect.IsEmpty()) return list;
    for (std::int32_t x = data.TileRect.LB.x; x <= data.TileRect.RT.x; ++x) {
        for (std::int32_t y = data.TileRect.LB.y; y <= data.TileRect.RT.y; ++y) {
            BattleMapElementData tile;
            // Each tile needs an id of its own, because the record has just one for the whole
            // rectangle. The record's ActorId is therefore not found on any of these actors.
            tile.ActorId = orn::SysUtil::CreateGUID();
            tile.TileInfo = data.TileInfo;
            // With inclusive corners a single tile has the same point twice. The record is a local
            // of this pass, so nothing may hold a reference to it afterwards.
            tile.TileRect = TileRect({x, y}, {x, y});
            list.push_back(CreateStaticBarrierComp(tile));
        }
    }
    return list;
}

std::unique_ptr<orn::Actor> ActorFactory::CreateStaticBarrierComp(const BattleMapElementData& data) {
    return BoxedElement(
        data, ClientPhxCollisionMask::STATIC_BARRIER, ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN, false,
        [&] { return std::make_unique<StaticBarrierComp>(data); }, [&] { return Appearance(data); });
}

// One actor and one box cover the whole rectangle, unlike static barriers, which are split by
// tile; the record's id therefore stays on the actor.
ActorFactory::ActorList ActorFactory::CreateDestructibleBarrierComps(const BattleMapElementData& data) {
    return One(BoxedElement(
        data, ClientPhxCollisionMask::DESTRUCTIBLE_BARRIER, ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN, false,
        [&] { return std::make_unique<DestructibleBarrierComp>(data); }, [&] { return Appearance(data); }));
}

ActorFactory::ActorList ActorFactory::CreateBaseComp(const BattleMapElementData& data) {
    // Parsed once up front, because the component takes the parameters and the model name needs
    // their camp for its colour.
    const me_base_params params = me_base_params::Parse(data.TileInfo ? data.TileInfo->Data : std::string());
    return One(BoxedElement(
        data, ClientPhxCollisionMask::BASE, ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN, false,
        [&] { return std::make_unique<BaseComp>(data, params); },
        [&] { return CampFormatted(Appearance(data), params.camp); }));
}

ActorFactory::ActorList ActorFactory::CreateGrassComp(const BattleMapElementData& data) {
    // Grass reacts to tanks, summons, explosions and both kinds of projectile. The tank and
    // projectile colliders list GRASS in their own collision masks in turn, so a change here
    // should be matched there.
    constexpr int reacts = ClientPhxCollisionMask::TANK | ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN |
                           ClientPhxCollisionMask::SKILL_SUMMON | ClientPhxCollisionMask::SKILL_ACTOR_SERVER_SYN |
                           ClientPhxCollisionMask::SKILL_EXPLODE;
    return One(BoxedElement(
        data, ClientPhxCollisionMask::GRASS, reacts, true, [&] { return std::make_unique<GrassComp>(data); },
        [&] { return Appearance(data); }));
}

ActorFactory::ActorList ActorFactory::CreateGoals(const BattleMapElementData& data) {
    const std::string appearance = Appearance(data);
    // A goal without an appearance is not built at all, and the result is an empty list rather
    // than a refusal.
    if (appearance.empty()) return {};
    NameBattleLayers();
    auto actor = NewElementActor(data);
    const me_goal_params param = me_goal_params::Parse(data.TileInfo ? data.TileInfo->Data : std::string());
    // Goals get no box collider from the factory, only their component and a model in the camp's
    // colour.
    actor->CompMgr().AddComp(std::make_unique<GoalComp>(data, param));
    LoadModel(*actor, CampFormatted(appearance, param.camp));
    return One(std::move(actor));
}

// No collider is added, and unlike a goal the respawner is built even when its appearance is
// empty, since its component is wanted either way.
ActorFactory::ActorList ActorFactory::CreateGemRespawners(const BattleMapElementData& data) {
    NameBattleLayers();
    auto actor = NewElementActor(data);
    actor->CompMgr().AddComp(std::make_unique<GemRespawnerComp>(data));
    LoadModel(*actor, Appearance(data));
    return One(std::move(actor));
}

// Serves the element types that need no component of their own: tank and ball respawners and
// decorations. They get no collider.
ActorFactory::ActorList ActorFactory::CreateCommonMapElements(const BattleMapElementData& data) {
    NameBattleLayers();
    auto actor = NewElementActor(data);
    actor->CompMgr().AddComp(std::make_unique<MapElementComp>(data));
    LoadModel(*actor, Appearance(data));
    return One(std::move(actor));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateBallComp(const BattleBallData& ballData) {
    RegisterMapElementArtComponents();
    auto actor = std::make_unique<orn::Actor>();
    // The ball's id arrives as a number and is turned into decimal text for the actor, whereas map
    // elements and gems already carry strings.
    const std::string id = std::to_string(ballData.ActorId);
    actor->SetName(id);
    actor->SetID(id);
    actor->SetType(std::string("ball"));
    actor->SetActive(true);
    std::shared_ptr<phxBody> body;
    if (phxWorld* world = BattleHelper::PhxWorld()) {
        // The configured radius is read only when a physics world exists. Without one the ball is
        // still built, around a null body.
        body = phxFactory::CreateBallBody(*world, KVConfTable::Conf()->battle_conf.football_radius);
    }
    if (body) {
        // The pose must be set before the body is moved into the entity component below.
        body->SetForward3D(phxVect3(ballData.RespawnForward));
        body->SetPosition(phxVect3(ballData.RespawnPos));
    }
    auto entity = std::make_unique<EntityComp>(std::move(body));
    entity->UseForward = false;
    actor->CompMgr().AddComp(std::move(entity));
    actor->CompMgr().AddComp(std::make_unique<BallComp>());
    LoadModel(*actor, BALL_MODEL);
    return actor;
}

namespace {
// Shared by both gem overloads, which differ only in how the component is constructed. The
// component is attached before the model load begins.
std::unique_ptr<orn::Actor> GemActor(const BattleGemData& gemData, std::unique_ptr<GemComp> comp) {
    RegisterMapElementArtComponents();
    auto actor = std::make_unique<orn::Actor>();
    actor->SetName(gemData.ActorId);
    actor->SetID(gemData.ActorId);
    actor->SetType(std::string("gem"));
    actor->SetActive(true);
    actor->CompMgr().AddComp(std::move(comp));
    LoadModel(*actor, GEM_MODEL);
    return actor;
}
} // namespace

// Passes the respawner's id on to the component; the other overload is for a gem that comes
// without one.
std::unique_ptr<orn::Actor> ActorFactory::CreateGemComp(const BattleGemData& gemData, std::int32_t respawnerId) {
    return GemActor(gemData, std::make_unique<GemComp>(gemData, respawnerId));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateGemComp(const BattleGemData& gemData) {
    return GemActor(gemData, std::make_unique<GemComp>(gemData));
}

} // namespace skarn
