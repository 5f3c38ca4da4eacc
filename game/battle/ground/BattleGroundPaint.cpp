/*
 * Keeps a grid of tile colours and feeds the changed ones to the paint mesh. Paint events and
 * snapshots both end in SetPaintTiles, which records the new value, marks the cell dirty and, for
 * events, starts a wait and spawns an effect. Update then passes on the dirty cells whose wait is
 * over. The grid size is read once from the mesh at construction, so the map must already have its
 * mesh by then.
 */
#include "game/battle/ground/BattleGroundPaint.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEvents.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

using seams::Gm;

using Handler = orn::EventMgr::EventHandler;

} // namespace

BattleGroundPaint::BattleGroundPaint() : handlers_(&seams::GameBus) {
    orn::GameMgr* gm = Gm();
    BattleMap* map = gm != nullptr ? gm->SceneMgr().GetMap<BattleMap>() : nullptr;
    OrnGroundPaintMesh* mesh = map != nullptr ? map->PaintMesh() : nullptr;
    if (mesh != nullptr) {
        paintMesh_ = mesh;
        const OrnGroundPaintMeshData& d = mesh->Data;
#ifndef NDEBUG
        // Columns and rows come from half the map size, which fits only tiles of 2 units.
        if (d.Grid != 2.0f) orn::Logger::LogWarning("turf grid is not 2:{0}", d.Grid);
#endif
        // The product is checked before anything is allocated and may be at most 2147483647 / 6 =
        // 357913941. A grid that fails leaves both dimensions 0, so CellAt returns null for every
        // coordinate and painting has no effect.
        const auto n = orn::CheckedMul<std::int64_t>(d.X, d.Y);
        if (d.X > 0 && d.Y > 0 && n && *n <= std::numeric_limits<std::int32_t>::max() / 6) {
            x_ = d.X;
            y_ = d.Y;
            cells_.resize(static_cast<std::size_t>(*n));
            for (std::int32_t r = 0; r < y_; ++r)
                for (std::int32_t c = 0; c < x_; ++c) {
                    GroundPaintData& cell = *CellAt(c, r);
                    cell.X = c;
                    cell.Y = r;
                }
        }
    }
    handleList_.reserve(cells_.size());
    dirtyCells_.reserve(cells_.size()); // a cell is listed once while dirty: frames never allocate
    RegisterEventHandler();
}

BattleGroundPaint::~BattleGroundPaint() {
    UnRegisterEventHandler();
}

BattleGroundPaint::GroundPaintData* BattleGroundPaint::CellAt(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= x_ || y < 0 || y >= y_) return nullptr;
    // In a grid 10 wide, tile (3, 2) is at index 2 * 10 + 3 = 23.
    return &cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(x_) + static_cast<std::size_t>(x)];
}

const BattleGroundPaint::GroundPaintData* BattleGroundPaint::Cell(std::int32_t x, std::int32_t y) const {
    return const_cast<BattleGroundPaint*>(this)->CellAt(x, y);
}

eng::Vector3 BattleGroundPaint::GetGridPos(std::int32_t x, std::int32_t y) const {
    const OrnGroundPaintMesh* mesh = paintMesh_.Get();
    if (mesh == nullptr) return {};
    const OrnGroundPaintMeshData& d = mesh->Data;
    const float G = d.Grid;
    // The grid is centred on the origin: with 4 columns of size 2, column 0 lies at 0 - 3 = -3 and
    // column 3 at 6 - 3 = 3.
    return {static_cast<float>(x) * G - G * 0.5f * static_cast<float>(d.X - 1), 0.0f,
            static_cast<float>(y) * G - G * 0.5f * static_cast<float>(d.Y - 1)};
}

void BattleGroundPaint::SetPaintTiles(const std::vector<BattlePaintTileData>& datas, bool tweening) {
    BattleModel* model = BattleHelper::Model();
    const std::int32_t local = model != nullptr ? model->LocalPlayerData().camp : 0;
    for (const BattlePaintTileData& d : datas) {
        // Without a model both camps are 0, so every tile counts as the local camp's.
        const std::int32_t camp = model != nullptr ? model->GetPlayerDataByActorId(d.ActorId).camp : 0;
        GroundPaintData* cell = CellAt(d.X, d.Y);
        if (cell == nullptr) continue;
        const bool mine = camp == local;
        const float target = mine ? 0.0f : 1.0f;
        // A cell already heading for this value is left alone, so repainting by the same side
        // neither restarts the wait nor spawns another effect. The initial 0.5 matches neither
        // target, so a first paint always passes.
        if (eng::Mathf::Approximately(cell->A, target)) continue;
        cell->A = target;
        // A cell repainted by the other side while waiting keeps its one list entry; only its
        // value and timer start over, and the mesh never gets the value in between.
        if (!cell->Dirty) dirtyCells_.push_back(static_cast<std::size_t>(cell - cells_.data()));
        cell->Dirty = true;
        cell->Timer = 0.0f;
        cell->Tweening = tweening;
        if (!tweening) continue;
        std::unique_ptr<orn::Actor> fx = ActorFactory::CreateCommonSfx(
            GetGridPos(d.X, d.Y), std::string(mine ? PAINT_FX_LOCAL : PAINT_FX_OTHER));
        if (orn::GameMgr* gm = Gm(); gm != nullptr && fx) gm->SceneMgr().AddActor(std::move(fx));
    }
}

void BattleGroundPaint::Update() {
    OrnGroundPaintMesh* mesh = paintMesh_.Get();
    if (mesh == nullptr) return;
    handleList_.clear();
    const float dt = eng::Time::deltaTime();
    // Only dirty cells have work (a few tiles a frame of hundreds); tweening ones stay listed.
    std::size_t kept = 0;
    // Compacts the list in place: kept never exceeds k, so no unread entry is overwritten. From
    // [5, 9, 12] with only 9 still waiting, cells 5 and 12 go to the mesh and [9] remains.
    for (std::size_t k = 0; k < dirtyCells_.size(); ++k) {
        GroundPaintData& cell = cells_[dirtyCells_[k]];
        if (cell.Tweening) {
            cell.Timer += dt;
            // At 0.25 s a frame the timer reads 0.25, then 0.5, so the cell is released in the
            // second Update and sent in that same pass.
            if (cell.Timer >= TWEENING_DURATION) {
                cell.Timer = 0.0f;
                cell.Tweening = false;
            }
        }
        if (cell.Tweening) {
            dirtyCells_[kept++] = dirtyCells_[k];
            continue;
        }
        cell.Dirty = false;
        // Field by field: a braced temporary stalls the copy on its narrower stores.
        auto& w = handleList_.emplace_back();
        w.X = cell.X;
        w.Y = cell.Y;
        w.A = cell.A;
    }
    dirtyCells_.resize(kept);
    mesh->SetGridColorWraps(handleList_);
}

void BattleGroundPaint::Destroy() {
    UnRegisterEventHandler();
    paintMesh_ = nullptr;
    cells_.clear();
    cells_.shrink_to_fit();
    dirtyCells_.clear();
    dirtyCells_.shrink_to_fit();
    handleList_.clear();
    handleList_.shrink_to_fit();
    // Zero dimensions make CellAt reject all coordinates, so a later SetPaintTiles cannot index
    // the emptied cells.
    x_ = 0;
    y_ = 0;
}

void BattleGroundPaint::OnMapEvent(const orn::Event& e) {
    const auto* me = dynamic_cast<const MapEvent*>(&e);
    if (me != nullptr && me->id == PaintTileEvent::ID) OnPaintTileEvent(e);
}

void BattleGroundPaint::OnPaintTileEvent(const orn::Event& e) {
    if (const auto* p = dynamic_cast<const PaintTileEvent*>(&e)) SetPaintTiles(p->Datas, true);
}

void BattleGroundPaint::RegisterEventHandler() {
    handlers_.Register({{MapEvent::NAME, Handler(this, &BattleGroundPaint::OnMapEvent)}});
}

void BattleGroundPaint::UnRegisterEventHandler() {
    handlers_.Unregister();
}

} // namespace skarn
