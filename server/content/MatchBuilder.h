#pragma once
// Builds a match log-in (proto::SCBattleMatchLogin) from a short description, packing cells and forwards
// for the builder's grid (default: map_test's 60 x 28 world units at Dxy 0.5, Dz 1, Scope 2).
// - Cells are given as grid columns, rows and levels; forwards as the three direction components.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/stage_setup.pb.h"

namespace skarn::test {

struct GridSpec {
    std::int32_t DWidth = 120;
    std::int32_t DHeight = 56;
    float Dxy = 0.5f;
    float Dz = 1.0f;
    std::int32_t Scope = 2;
};

class MatchBuilder {
public:
    struct Player {
        std::int32_t actorId = 0;
        std::int32_t camp = 1;
        std::int32_t campIndex = 0;
        std::int32_t col = 0, row = 0, level = 0;
        std::int32_t fx = 0, fy = 0, fz = 0; // forward components
        bool ai = false;
        std::string uid;
        std::string carId = "tank_a";
        std::vector<std::pair<std::int32_t, std::string>> skills; // (skill id, conf id), level 1
        std::int32_t maxHp = 1000;
    };
    struct MapActor {
        std::int32_t actorId = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> tiles;
        std::int32_t maxHp = 0;
    };

    explicit MatchBuilder(std::string mapId = "map_test", GridSpec grid = {});

    MatchBuilder& LocalPlayer(std::int32_t actorId);
    MatchBuilder& AddPlayer(const Player& p);
    MatchBuilder& AddMapActor(const MapActor& a);
    MatchBuilder& Ball(std::int32_t actorId, std::int32_t col, std::int32_t row, std::int32_t level,
                       std::int32_t fx, std::int32_t fy, std::int32_t fz);
    MatchBuilder& Grid(GridSpec g);

    // Six players (1-3 camp 1, 4-6 camp 2; 3 and 6 AI), eight map actors on the layout tiles, a ball; the
    // local player is 1.
    static MatchBuilder Standard();

    proto::SCBattleMatchLogin Build() const { return msg_; }
    std::string Bytes() const { return msg_.SerializeAsString(); }

    std::int32_t Cell3D(std::int32_t col, std::int32_t row, std::int32_t level) const;
    static std::int32_t Forward(std::int32_t x, std::int32_t y, std::int32_t z);
    const GridSpec& GridOf() const { return grid_; }

private:
    GridSpec grid_;
    proto::SCBattleMatchLogin msg_;
};

} // namespace skarn::test
