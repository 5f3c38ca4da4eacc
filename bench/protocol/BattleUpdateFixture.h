/*
 * Builds one protobuf message by filling its repeated fields in fixed-count loops, then the paint
 * totals and a 200-byte status string. Values come from constants and loop indices alone, so each
 * call returns an equal, independent message, and changing a count or formula changes the workload
 * of whatever decodes it.
 */
#pragma once
// The six-tank battle update the protocol and script benchmarks decode.
#include <string>

#include "protocol/stage_update.pb.h"

namespace orn_bench {

// A deterministic update of a six-tank match.
inline proto::SCBattleUpdate MakeUpdate() {
    proto::SCBattleUpdate u;
    for (int i = 0; i < 6; ++i) {
        auto* h = u.add_hurt();
        h->set_actorid(i + 1);
        // Sources run opposite to targets, 1 from 6 up to 6 from 1, so no actor hits itself.
        h->set_srcid(6 - i);
        h->set_totalhp(1000 - 37 * i);
        auto* b = u.add_buffupdate();
        b->set_buffid(100 + i);
        b->set_inputoutput(i % 2);
        b->set_buffstate(7 + i);
        b->set_actorid(i + 1);
        b->set_casterid(6 - i);
        b->set_duration(1.5f + static_cast<float>(i));
        auto* m = u.add_manaupdate();
        m->set_actorid(i + 1);
        m->set_mana(10 * i);
    }
    for (int i = 0; i < 2; ++i) {
        auto* r = u.add_tankrespawn();
        r->set_actorid(i + 2);
        r->set_position(1200 + i);
        r->set_forward(0x7F807F);
        r->set_hp(1000);
    }
    for (int i = 0; i < 30; ++i) {
        // Ids 1000 to 1029 stay clear of tanks 1 to 6 and the map changes' 500 to 504.
        auto* s = u.add_actorspawn();
        s->set_casterid(i % 6 + 1);
        s->set_actorid(1000 + i);
        s->set_skillid(i % 4 + 1);
        s->set_center(50000 + 97 * i);
        s->set_dir(0x7F0000 + i);
        s->set_castoffsetindex(i % 3);
        s->set_length(2.5f);
        s->set_lastround(i % 5 == 0);
    }
    for (int i = 0; i < 10; ++i) {
        auto* e = u.add_effectupdate();
        e->set_effectid(300 + i);
        e->set_center(40000 + 13 * i);
    }
    for (int i = 0; i < 5; ++i) {
        auto* c = u.add_mapchange();
        c->set_actorid(500 + i);
        c->set_hp(250.0f - 10.0f * static_cast<float>(i));
        c->set_attackerid(i + 1);
    }
    auto* paint = u.mutable_paintmatch();
    // Fills a 20 by 5 grid without repeats: i = 45 gives x 5, y 2, actor 4.
    for (int i = 0; i < 100; ++i) {
        auto* t = paint->add_tiles();
        t->set_x(i % 20);
        t->set_y(i / 20);
        t->set_actor(i % 6 + 1);
    }
    paint->set_campa(52);
    paint->set_campb(48);
    std::string status(200, '\0');
    // 31 is odd, so all 200 bytes differ; i = 9 gives 286, masked to 30.
    for (int i = 0; i < 200; ++i)
        status[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    u.set_movestatus(status);
    return u;
}

} // namespace orn_bench
