/*
 * Takes a flat picture of the running battle: map bounds, cells, painted tiles, actors, aim
 * outline and camera outline, all as 2D ground points. Capture() finds the ground paint through
 * the stage and hands it to Capture(paint), which lets each Add function append its part to one
 * scene. Two coordinate frames meet here: objects have their ground plane in x and z, server
 * bodies in x and y. Parts that are absent or not finite are left out, so one bad value does not
 * spoil the rest.
 */
#include "game/battle/stage/BattleMapPictureSource.h"

#include <cmath>
#include <optional>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/MapElementParams.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/ground/BattleGlobalSpeEftMgr.h"
#include "game/battle/ground/BattleGroundPaint.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "game/battle/skills/AimShape.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/data/Tables.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

using Scene = BattleMapPictureScene;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

bool Finite(eng::Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Drops the height. Use it only for object-frame points; a server-frame vector has its height in z
// and takes x and y instead.
eng::Vector2 Ground(eng::Vector3 world) {
    return {world.x, world.z};
}

// Server-moved actors stand where their body is (server frame, z up); others where their object is.
std::optional<eng::Vector2> GroundPoint(orn::Actor& a) {
    // The body decides as soon as there is one. If its centre is not finite the actor has no point
    // at all; the object's position is not tried as a second choice.
    if (const EntityComp* e = a.CompMgr().GetComp<EntityComp>(); e != nullptr && e->Body() != nullptr) {
        const eng::Vector3 c = e->Center();
        const eng::Vector2 p{c.x, c.y};
        return Finite(p) ? std::optional(p) : std::nullopt;
    }
    if (eng::SceneObject* go = a.Go()) {
        const eng::Vector2 p = Ground(go->transform()->position());
        return Finite(p) ? std::optional(p) : std::nullopt;
    }
    return std::nullopt;
}

// Chooses how an element is drawn, or nothing for types that have no block. Both "barrier_hard"
// and "barrier_normal" count as static unless the factory classes the element as destructible. A
// destructible one with HP 30 is a DestructibleBarrier, and with HP 0 it yields no cell.
std::optional<Scene::Block> BlockOf(const BattleMapElementData& d, std::string_view type) {
    if (type == "barrier_static") return Scene::Block::StaticBarrier;
    if (type == "barrier_hard" || type == "barrier_normal") {
        if (ActorFactory::GetMapElementActorType(d) != ActorTypeDef::MAP_ELEMENT_DESTRUCTIBLE)
            return Scene::Block::StaticBarrier;
        if (d.HP > 0) return Scene::Block::DestructibleBarrier;
        return std::nullopt; // fallen: ground
    }
    if (type == "grass") return Scene::Block::Grass;
    if (type == "base") return Scene::Block::Base;
    if (type == "goal") return Scene::Block::Goal;
    return std::nullopt;
}

void AddCells(Scene& s, const BattleMapData& data, std::int32_t localCamp) {
    const auto& dic = map_element::dic();
    for (const BattleMapElementData& d : data.mapElementDatas) {
        // Tested first because the lines below read TileInfo and need a real rectangle.
        if (!d.TileInfo || d.TileRect.IsEmpty()) continue;
        const auto it = dic.find(d.TileInfo->TileConfId);
        if (it == dic.end() || !it->second) continue;
        const std::optional<Scene::Block> kind = BlockOf(d, it->second->type);
        if (!kind) continue;
        const eng::Rect r = TileHelper::TileRectToRect(d.TileRect);
        Scene::Cell c;
        c.kind = *kind;
        c.min = {r.xMin(), r.yMin()};
        // fabs keeps the size from going negative whatever the sign of the rectangle's width and
        // height.
        c.size = {std::fabs(r.width), std::fabs(r.height)};
        if (!Finite(c.min) || !Finite(c.size)) continue;
        // Only bases and goals carry a camp in their Data, each in its own format. Other cells
        // keep the default localCamp.
        if (*kind == Scene::Block::Base)
            c.localCamp = me_base_params::Parse(d.TileInfo->Data).camp == localCamp;
        else if (*kind == Scene::Block::Goal)
            c.localCamp = me_goal_params::Parse(d.TileInfo->Data).camp == localCamp;
        s.cells.push_back(c);
    }
}

// One tile per painted grid cell. The caller must pass a finite, positive grid, as it is not
// checked here.
void AddTiles(Scene& s, const BattleGroundPaint& paint, float grid) {
    for (std::int32_t y = 0; y < paint.y_dimension(); ++y)
        for (std::int32_t x = 0; x < paint.x_dimension(); ++x) {
            const BattleGroundPaint::GroundPaintData* c = paint.Cell(x, y);
            // Exactly 0.5 marks a cell that belongs to neither side. The rest split around it: A
            // of 0.2 gives a true flag, 0.8 a false one. Dirty cells are left out.
            if (c == nullptr || c->A == 0.5f || c->Dirty) continue;
            s.tiles.push_back({Ground(paint.GetGridPos(x, y)), grid, c->A < 0.5f});
        }
}

void AddActors(Scene& s, orn::SceneMgr& scene, std::int32_t localCamp) {
    for (orn::Actor* a : scene.GetActorsByType(ActorTypeDef::TANK)) {
        const PlayerComp* p = a->CompMgr().GetComp<PlayerComp>();
        const EntityComp* e = a->CompMgr().GetComp<EntityComp>();
        const std::optional<eng::Vector2> at = GroundPoint(*a);
        // A tank needs both a PlayerComp and a ground point. The entity is optional, since the
        // heading can come from the object.
        if (p == nullptr || !at) continue;
        Scene::Tank t;
        t.pos = *at;
        // Starts from the default heading, which stays if the tank has neither body nor object, or
        // if the heading read is not finite.
        eng::Vector2 f = t.forward;
        if (e != nullptr && e->Body() != nullptr) {
            const eng::Vector3 v = e->Forward3D();
            f = {v.x, v.y};
        } else if (const eng::SceneObject* go = a->Go()) {
            f = Ground(go->transform()->forward());
        }
        if (Finite(f)) t.forward = f;
        const float radius = p->Size();
        // A size that is zero, negative or not finite leaves the default radius.
        if (std::isfinite(radius) && radius > 0) t.radius = radius;
        t.localCamp = p->Camp() == localCamp;
        t.localPlayer = p->IsLocal();
        t.dead = p->IsDead();
        s.tanks.push_back(t);
    }
    // There is one ball slot, so with several balls the last one that has a point wins.
    for (orn::Actor* a : scene.GetActorsByType(ActorTypeDef::BALL))
        if (const auto at = GroundPoint(*a)) s.ball = *at;
    const auto points = [&](std::string_view type, std::vector<eng::Vector2>& out) {
        for (orn::Actor* a : scene.GetActorsByType(type))
            if (const auto at = GroundPoint(*a)) out.push_back(*at);
    };
    points(ActorTypeDef::GEM, s.gems);
    points(ActorTypeDef::SKILL_ACTOR, s.skillActors);
    points(ActorTypeDef::SKILL_SUMMON, s.summons);
}

// Turns the shown aim into one list of points. The first shape that applies wins: a ray with its
// optional bounce, then a rim of at least two points, then a circle. With no guide or a hidden
// shape the list stays as it was.
void AddAim(Scene& s) {
    const HeroSkillInstructorComp* guide = BattleHelper::SkillInstructor();
    if (guide == nullptr) return;
    const AimShape& a = guide->Shape();
    if (!a.shown) return;
    std::vector<eng::Vector2>& out = s.aim;
    if (a.ray.shown) {
        out = {Ground(a.ray.from), Ground(a.ray.to)};
        if (a.bounce.shown) {
            // Avoids a doubled point where the bounce starts at the end of the ray. A ray (0,0) to
            // (4,0) with a bounce (4,0) to (4,3) gives three points; a bounce starting at (4,1)
            // gives four.
            if (Ground(a.bounce.from) != out.back()) out.push_back(Ground(a.bounce.from));
            out.push_back(Ground(a.bounce.to));
        }
    } else if (a.rim.size() >= 2) {
        for (const eng::Vector3& p : a.rim)
            out.push_back(Ground(p));
    } else if (a.circle && std::isfinite(a.circleRadius) && a.circleRadius > 0) {
        constexpr int STEPS = 24;
        // The <= makes 25 points in steps of 15 degrees, so the last one returns to the first and
        // closes the circle. With radius 2 around the origin, i = 6 lands at about (0, 2).
        for (int i = 0; i <= STEPS; ++i) {
            const float t = 6.2831853f * static_cast<float>(i) / STEPS;
            out.push_back({a.circleCentre.x + a.circleRadius * std::cos(t),
                           a.circleCentre.z + a.circleRadius * std::sin(t)});
        }
    }
    // One bad point discards the whole outline, because dropping just that point would join its
    // neighbours with a line that is not part of the aim.
    for (const eng::Vector2& p : out)
        if (!Finite(p)) {
            out.clear();
            return;
        }
}

// Where the viewport's corners meet the ground plane; none when a corner looks at or above the horizon.
void AddCamera(Scene& s, const orn::GameCamera& cam) {
    if (!cam.IsCameraAlive()) return;
    std::vector<eng::Vector2> corners;
    // The corners go round the viewport in order, so the ground points form an outline that does
    // not cross itself.
    for (const eng::Vector3 v :
         {eng::Vector3(0, 0, 0), eng::Vector3(1, 0, 0), eng::Vector3(1, 1, 0), eng::Vector3(0, 1, 0)}) {
        const eng::Ray ray = cam.ViewportPointToRay(v);
        // Written as a negated "less than" so that a NaN direction is refused too.
        if (!(ray.direction.y < 0) || !std::isfinite(ray.origin.y)) return;
        // Distance along the ray to height 0: from height 10 with direction.y -0.5 it is 20.
        const eng::Vector3 hit = ray.GetPoint(-ray.origin.y / ray.direction.y);
        const eng::Vector2 g = Ground(hit);
        if (!Finite(g)) return;
        corners.push_back(g);
    }
    // Assigned only after all four corners have hit the ground, so the scene never holds part of
    // an outline.
    s.camera = std::move(corners);
}

} // namespace

// Each link may be missing, for example outside a battle stage. The paint is then null and the
// picture has no tiles, but the other parts are still captured.
BattleMapPictureScene BattleMapPictureSource::Capture() {
    orn::GameMgr* gm = Gm();
    const BattleStage* stage = gm != nullptr ? gm->SceneMgr().GetStage<BattleStage>() : nullptr;
    const BattleGlobalSpeEftMgr* fx = stage != nullptr ? stage->SpeEftMgr() : nullptr;
    return Capture(fx != nullptr ? fx->Paint() : nullptr);
}

BattleMapPictureScene BattleMapPictureSource::Capture(const BattleGroundPaint* paint) {
    Scene s;
    orn::GameMgr* gm = Gm();
    BattleModel* model = BattleHelper::Model();
    // Without a battle model or map data the default scene goes back, with nothing added.
    if (gm == nullptr || model == nullptr || !model->MapData) return s;
    const BattleMapData& data = *model->MapData;
    s.mapSize = {data.width, data.height};
    // The map is centred on the origin: 40 by 60 gives a minimum corner of (-20, -30).
    s.mapMin = {-data.width * 0.5f, -data.height * 0.5f};
    const std::int32_t localCamp = model->LocalPlayerCamp();
    if (paint != nullptr) {
        const BattleMap* map = gm->SceneMgr().GetMap<BattleMap>();
        const OrnGroundPaintMesh* mesh = map != nullptr ? map->PaintMesh() : nullptr;
        // The tile size comes from the paint mesh, so paint without a mesh or with an unusable
        // grid adds no tiles.
        if (mesh != nullptr && std::isfinite(mesh->Data.Grid) && mesh->Data.Grid > 0)
            AddTiles(s, *paint, mesh->Data.Grid);
    }
    AddCells(s, data, localCamp);
    AddActors(s, gm->SceneMgr(), localCamp);
    AddAim(s);
    AddCamera(s, gm->SceneMgr().Camera());
    return s;
}

} // namespace skarn
