/*
 * Fills one protobuf log-in message step by step, with setters that write straight into it and
 * return the builder for chaining. Player and ball cells are packed into single integers as they
 * are added, using the grid held at that moment, so the grid has to be settled first. Standard
 * strings the setters together into a ready six-player match.
 */
#include "server/content/MatchBuilder.h"

namespace skarn::test {

MatchBuilder::MatchBuilder(std::string mapId, GridSpec grid) : grid_(grid) {
    msg_.mutable_matchinfo()->set_mapid(std::move(mapId));
    // Goes through the setter because the initialiser fills grid_ alone, and the message needs the
    // same sizes.
    Grid(grid);
}

// Applies to the message and to cells packed from now on; cells already packed are not recomputed.
MatchBuilder& MatchBuilder::Grid(GridSpec g) {
    grid_ = g;
    auto* gi = msg_.mutable_matchinfo()->mutable_grid();
    gi->set_dwidth(g.DWidth);
    gi->set_dheight(g.DHeight);
    gi->set_dxy(g.Dxy);
    gi->set_dz(g.Dz);
    gi->set_scope(g.Scope);
    return *this;
}

// With the default 120 x 56 grid, column 60, row 28, level 3 gives 3 * 6720 + 28 * 120 + 60 =
// 23580. A column must stay below DWidth, or the index runs into the next row.
std::int32_t MatchBuilder::Cell3D(std::int32_t col, std::int32_t row, std::int32_t level) const {
    return level * grid_.DWidth * grid_.DHeight + row * grid_.DWidth + col;
}

// Shifts each component by 127 into one byte, x highest and z lowest, so -127..127 becomes 0..254.
// The ball forward (0, 127, -127) in Standard packs as 127, 254, 0, which is 0x7FFE00.
std::int32_t MatchBuilder::Forward(std::int32_t x, std::int32_t y, std::int32_t z) {
    const auto b = [](std::int32_t v) { return static_cast<std::uint32_t>(v + 127) & 0xFFu; };
    return static_cast<std::int32_t>((b(x) << 16) | (b(y) << 8) | b(z));
}

MatchBuilder& MatchBuilder::LocalPlayer(std::int32_t actorId) {
    msg_.set_playerid(actorId);
    return *this;
}

MatchBuilder& MatchBuilder::AddPlayer(const Player& p) {
    auto* bp = msg_.mutable_matchinfo()->add_players();
    bp->set_actorid(p.actorId);
    bp->set_carid(p.carId);
    bp->set_camp(p.camp);
    bp->set_campindex(p.campIndex);
    bp->set_spawncenter(Cell3D(p.col, p.row, p.level));
    bp->set_spawnforward(Forward(p.fx, p.fy, p.fz));
    bp->set_uid(p.uid);
    for (const auto& [id, conf] : p.skills) {
        auto* s = bp->add_skills();
        s->set_skillid(id);
        s->set_skillconfid(conf);
        s->set_skilllevel(1);
    }
    bp->set_isai(p.ai);
    bp->mutable_skin()->set_skin("skin_a");
    bp->mutable_paint()->set_paint("paint_a");
    bp->set_maxhp(p.maxHp);
    return *this;
}

MatchBuilder& MatchBuilder::AddMapActor(const MapActor& a) {
    auto* ma = msg_.mutable_matchinfo()->add_mapactors();
    ma->set_actorid(a.actorId);
    for (const auto& [x, y] : a.tiles) {
        auto* t = ma->mutable_rect()->add_indexs();
        t->set_x(x);
        t->set_y(y);
    }
    ma->set_maxhp(a.maxHp);
    return *this;
}

MatchBuilder& MatchBuilder::Ball(std::int32_t actorId, std::int32_t col, std::int32_t row, std::int32_t level,
                                 std::int32_t fx, std::int32_t fy, std::int32_t fz) {
    auto* b = msg_.mutable_matchinfo()->mutable_ball();
    b->set_actorid(actorId);
    b->set_center(Cell3D(col, row, level));
    b->set_forward(Forward(fx, fy, fz));
    return *this;
}

MatchBuilder MatchBuilder::Standard() {
    MatchBuilder b;
    // All values follow from the index: i = 4 is actor 5 in camp 2 with campIndex 1, at column 50,
    // facing -100, with skill ids 51 and 52.
    for (int i = 0; i < 6; ++i) {
        Player p;
        p.actorId = i + 1;
        p.camp = i < 3 ? 1 : 2;
        p.campIndex = i % 3;
        p.col = 10 + i * 10;
        p.row = 20;
        p.level = 2;
        p.fx = i < 3 ? 100 : -100;
        p.ai = i % 3 == 2;
        p.uid = "u" + std::to_string(i + 1);
        p.carId = i % 2 ? "tank_b" : "tank_a";
        p.skills = {{(i + 1) * 10 + 1, "skill_gun"}, {(i + 1) * 10 + 2, "skill_missile"}};
        b.AddPlayer(p);
    }
    const std::vector<std::vector<std::pair<int, int>>> rects = {{{3, 5}, {4, 5}, {3, 6}},
                                                                 {{10, 2}},
                                                                 {{20, 2}, {21, 3}},
                                                                 {{0, 0}},
                                                                 {{29, 13}},
                                                                 {{4, 9}, {5, 9}},
                                                                 {{15, 7}},
                                                                 {{6, 6}}};
    // Ids count up from 100 and hit points in steps of 50, so the last of the eight is actor 107
    // with 400.
    for (std::size_t i = 0; i < rects.size(); ++i)
        b.AddMapActor(
            {static_cast<std::int32_t>(100 + i), rects[i], static_cast<std::int32_t>(50 * (i + 1))});
    b.Ball(200, 60, 28, 3, 0, 127, -127);
    b.LocalPlayer(1);
    return b;
}

} // namespace skarn::test
