#pragma once
// The turf tile model: one record per tile with the camp value the paint mesh should show (0 the local camp,
// 1 any other, 0.5 never painted). Tiles painted during play wait for their paint effect (0.4 s of engine
// frame time) before they reach the mesh; snapshot tiles reach it in the next frame.
// - Registered for "MapEvent" while alive; Destroy unregisters. Main thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
} // namespace orn

namespace skarn {

struct BattlePaintTileData;

class BattleGroundPaint {
public:
    static constexpr std::string_view TURF_MODE = "game_mode_turf";
    static constexpr float TWEENING_DURATION = 0.4f;
    static constexpr std::string_view PAINT_FX_LOCAL = "fx_p_ColorPaint_blue.prefab";
    static constexpr std::string_view PAINT_FX_OTHER = "fx_p_ColorPaint_red.prefab";

    struct GroundPaintData {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        float A = 0.5f;
        bool Dirty = false;
        bool Tweening = false;
        float Timer = 0.0f;
    };

    // Reads the current battle map's paint mesh; without one the model has no cells.
    BattleGroundPaint();
    ~BattleGroundPaint();
    BattleGroundPaint(const BattleGroundPaint&) = delete;
    BattleGroundPaint& operator=(const BattleGroundPaint&) = delete;

    void SetPaintTiles(const std::vector<BattlePaintTileData>& datas, bool tweening);
    void Update();
    void Destroy();
    // Centre of tile (x, y) in world space, from the mesh data at call time.
    eng::Vector3 GetGridPos(std::int32_t x, std::int32_t y) const;

    void OnMapEvent(const orn::Event& e);
    void OnPaintTileEvent(const orn::Event& e);
    void RegisterEventHandler();
    void UnRegisterEventHandler();
    void OnPaintInfoFetched() {}
    bool IsReady() const { return true; }

    std::int32_t x_dimension() const { return x_; }
    std::int32_t y_dimension() const { return y_; }
    // Null outside the grid.
    const GroundPaintData* Cell(std::int32_t x, std::int32_t y) const;

private:
    GroundPaintData* CellAt(std::int32_t x, std::int32_t y);

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::vector<GroundPaintData> cells_; // row by row
    // Indices of the cells with Dirty set, in the order they were set.
    std::vector<std::size_t> dirtyCells_;
    eng::Weak<OrnGroundPaintMesh> paintMesh_;
    std::vector<OrnGroundPaintMesh::OrnGroundPaintMeshColorWrap> handleList_;
    orn::HandlerSet handlers_;
};

} // namespace skarn
