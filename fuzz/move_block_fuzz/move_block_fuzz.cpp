// Hostile move blocks on hostile grids: the first 12 bytes are the grid (DWidth, DHeight and Scope as
// signed 16-bit, Dxy and Dz as 32-bit floats) and a record seed, the rest is the block. Every block gives
// exactly one status event; nothing reads past it, divides by zero or overflows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/NetOptimizeHelper.h"

namespace {
constexpr std::size_t HEADER = 12;

std::int16_t I16(const std::uint8_t* p) {
    return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}
float F32(const std::uint8_t* p) {
    std::uint32_t u =
        (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return true;
    }();
    (void)quiet;
    if (size < HEADER) return 0;
    skarn::GridInfo g;
    g.DWidth = I16(data);
    g.DHeight = I16(data + 2);
    g.Scope = I16(data + 4);
    g.Dxy = F32(data + 6);
    g.Dz = static_cast<float>(static_cast<std::int8_t>(data[10])) / 4.0f;
    skarn::NetOptimizeHelper::SetGridInfo(g);

    skarn::BattleContext ctx;
    skarn::BattleMessageController mc(ctx);
    // Records for some tanks, so offsets are followed as well as refused.
    for (int id = 1; id <= 6; ++id)
        if (data[11] & (1u << (id - 1))) mc.SetServerPosRecrod(id, {static_cast<float>(id), -2.0f * id, 0});
    const std::span<const std::uint8_t> block(data + HEADER, size - HEADER);
    mc.HandleMoveStatusBytes(block, 1.0f);
    mc.HandleMoveStatusBytes(block, 2.0f); // again, now with the first pass's records
    if (ctx.mapStatusEventQueue.size() != 2) std::abort();
    for (const auto& e : ctx.mapStatusEventQueue) {
        // Tanks, one-position and two-position projectiles: at most 6 + 255 + 255 entries.
        if (e->ActorEntityStatus.size() > 6 + 255 || e->PartActorEntityStatus.size() > 255) std::abort();
        for (const auto& [id, list] : e->PartActorEntityStatus)
            if (list.size() != 2) std::abort();
    }
    (void)skarn::NetOptimizeHelper::Translate2D(F32(data + 6), F32(data + 2));
    return 0;
}
